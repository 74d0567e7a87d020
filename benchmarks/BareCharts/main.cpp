// The floor a start of the program is measured against: a bare Qt program with ten charts of
// a few series each, which says "first paint" on standard output at its first paint and ends.

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLineSeries>
#include <QValueAxis>
#include <QWidget>
#include <cstdio>

namespace {

class TFirstPaint : public QObject
{
public:
    explicit TFirstPaint(QWidget *window) : m_window(window) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            std::fputs("first paint\n", stdout);
            std::fflush(stdout);
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto *grid = new QGridLayout(&window);
    for (int c = 0; c < 10; ++c) {
        auto *chart = new QChart;
        for (int s = 0; s < 3; ++s) {
            auto *series = new QLineSeries;
            for (int i = 0; i < 100; ++i)
                series->append(i * 15.0, 500 + 20 * i + 100 * s + c);
            chart->addSeries(series);
        }
        auto *x = new QValueAxis;
        auto *y = new QValueAxis;
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        for (QAbstractSeries *series : chart->series()) {
            series->attachAxis(x);
            series->attachAxis(y);
        }
        grid->addWidget(new QChartView(chart), c / 5, c % 5);
    }
    window.resize(1280, 800);
    TFirstPaint report(&window);
    app.installEventFilter(&report);
    window.show();
    return app.exec();
}
