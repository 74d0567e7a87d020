#include "common/WaitUntil.h"
#include "platform/core/EventLoopWait.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartFrame.h"

#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QLineSeries>
#include <QScreen>
#include <QWindow>
#include <QValueAxis>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::unique_ptr<TChart> ChartWithALine()
{
    auto chart = std::make_unique<TChart>();
    chart->setAttribute(Qt::WA_DontShowOnScreen);
    chart->resize(400, 300);
    chart->SetTitle(QStringLiteral("VO2 vs Time"));
    TChart::SetAxisRange(chart->LeftAxis(), 0, 50);
    TChart::SetAxisRange(chart->BottomAxis(), 0, 10);
    auto *line = new QLineSeries;
    line->append(1, 10);
    line->append(8, 40);
    chart->Chart()->addSeries(line);
    line->attachAxis(chart->BottomAxis());
    line->attachAxis(chart->LeftAxis());
    return chart;
}

// Changes that make the chart lay itself out again: new ranges and wider axis titles.
void Change(TChart &chart, double top)
{
    TChart::SetAxisRange(chart.LeftAxis(), 0, top);
    TChart::SetAxisRange(chart.BottomAxis(), 2, top / 8);
    chart.LeftAxis()->setTitleText(top > 500 ? QStringLiteral("VO2 ml/min") : QStringLiteral("VO2 ml/kg/min"));
    chart.RightAxis()->setTitleText(QStringLiteral("Heart Rate beats/min"));
    TChart::SetAxisRange(chart.RightAxis(), 60, 200);
}

} // namespace

// A chart changed while out of sight is laid out when shown again, even at the size it had,
// and when read through its axes before that: positions and its picture are those of a
// chart changed in view.
TEST(ChartLayer, ChangedWhileHiddenIsLaidOutWhenShownOrRead)
{
    auto inView = ChartWithALine();
    auto hidden = ChartWithALine();
    for (TChart *c : {inView.get(), hidden.get()})
        c->show();
    ProcessPendingEvents();
    QAbstractSeries *through = inView->Chart()->series()[0];
    QAbstractSeries *hiddenThrough = hidden->Chart()->series()[0];

    hidden->hide();
    Change(*inView, 200);
    Change(*hidden, 200);
    ProcessPendingEvents();
    hidden->show();
    ProcessPendingEvents();
    EXPECT_EQ(hidden->Chart()->plotArea(), inView->Chart()->plotArea());
    for (double x : {2.0, 12.0, 25.0})
        EXPECT_EQ(hidden->XValueToScreen(x, hiddenThrough), inView->XValueToScreen(x, through)) << x;
    EXPECT_TRUE(hidden->ToImage() == inView->ToImage());

    hidden->hide();
    Change(*inView, 900);
    Change(*hidden, 900);
    ProcessPendingEvents();
    EXPECT_EQ(hidden->XValueToScreen(12, hiddenThrough), inView->XValueToScreen(12, through));
    EXPECT_TRUE(hidden->ToImage() == inView->ToImage());
}

// The ticks the frame draws for an axis: round steps from the anchor within the range, in
// the axis' label format; a fixed count spread over the range; time-axis labels at their
// values, those outside the range left out.
TEST(ChartLayer, AxisTicksFollowRangeStepAndFormat)
{
    QValueAxis axis;
    struct Case { double min, max, step; const char *format; QStringList labels; };
    const Case cases[] = {
        {0, 500, 100, "%.0f", {"0", "100", "200", "300", "400", "500"}},
        {-5, 240, 50, "%.0f", {"0", "50", "100", "150", "200"}},
        {0.5, 1.5, 0.25, "%.2f", {"0.50", "0.75", "1.00", "1.25", "1.50"}},
        {10, 60, 10, "%.1f", {"10.0", "20.0", "30.0", "40.0", "50.0", "60.0"}},
    };
    for (const Case &c : cases) {
        axis.setRange(c.min, c.max);
        axis.setTickType(QValueAxis::TicksDynamic);
        axis.setTickAnchor(0);
        axis.setTickInterval(c.step);
        axis.setLabelFormat(QString::fromLatin1(c.format));
        const TAxisTicks t = AxisTicks(&axis);
        EXPECT_EQ(t.labels, c.labels) << c.min << ".." << c.max;
        EXPECT_EQ(t.grid, t.values);
    }
    axis.setTickType(QValueAxis::TicksFixed);
    axis.setTickCount(3);
    axis.setRange(0, 10);
    axis.setLabelFormat(QStringLiteral("%.0f"));
    EXPECT_EQ(AxisTicks(&axis).labels, (QStringList{"0", "5", "10"}));

    QCategoryAxis time;
    time.setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    time.setRange(0, 2.5);
    time.setStartValue(0);
    for (int m = 0; m <= 3; ++m)
        time.append(QStringLiteral("%1:00").arg(m), m);
    const TAxisTicks t = AxisTicks(&time);
    EXPECT_EQ(t.labels, (QStringList{"0:00", "1:00", "2:00"}));
    EXPECT_EQ(t.values, (QList<double>{0, 1, 2}));
}

// The plot area leaves the room the shown axes, title and legend take and no more: a
// hidden axis gives its room back, wider labels take more, and a new range whose labels
// are as wide leaves the plot where it was.
TEST(ChartLayer, PlotAreaLeavesTheRoomOfShownAxesTitleAndLegend)
{
    auto chart = ChartWithALine();
    chart->Chart()->series()[0]->setName(QStringLiteral("VO2"));
    chart->LeftAxis()->setTitleText(QStringLiteral("VO2 ml/kg/min"));
    chart->LeftAxis()->setTickType(QValueAxis::TicksDynamic);
    chart->LeftAxis()->setTickInterval(10);
    chart->show();
    ProcessPendingEvents();
    const QRectF shown = chart->Chart()->plotArea();
    EXPECT_GT(shown.left(), 30.0);

    TChart::SetAxisRange(chart->LeftAxis(), 0, 60);
    ProcessPendingEvents();
    EXPECT_EQ(chart->Chart()->plotArea(), shown);

    TChart::SetAxisRange(chart->LeftAxis(), 0, 5000);
    chart->LeftAxis()->setTickInterval(1000);
    ProcessPendingEvents();
    EXPECT_GT(chart->Chart()->plotArea().left(), shown.left());

    const qreal wide = chart->Chart()->plotArea().left();
    TChart::SetAxisShown(chart->LeftAxis(), false);
    ProcessPendingEvents();
    EXPECT_LT(chart->Chart()->plotArea().left(), wide - 30.0);

    const qreal withLegend = chart->Chart()->plotArea().bottom();
    chart->SetLegendVisible(false);
    ProcessPendingEvents();
    EXPECT_GT(chart->Chart()->plotArea().bottom(), withLegend);

    const qreal withTitle = chart->Chart()->plotArea().top();
    chart->SetTitle(QString());
    ProcessPendingEvents();
    EXPECT_LT(chart->Chart()->plotArea().top(), withTitle);
}

// Making the bottom axis a time axis keeps the title and looks it was given before.
TEST(ChartLayer, TimeAxisKeepsTheBottomAxisTitle)
{
    TChart chart;
    QFont bold = chart.BottomAxis()->titleFont();
    bold.setBold(true);
    chart.BottomAxis()->setTitleText(QStringLiteral("Time"));
    chart.BottomAxis()->setTitleFont(bold);
    chart.SetBottomAxisTime();
    ASSERT_TRUE(chart.BottomAxisIsTime());
    EXPECT_EQ(chart.BottomAxis()->titleText(), QStringLiteral("Time"));
    EXPECT_TRUE(chart.BottomAxis()->titleFont().bold());
    EXPECT_TRUE(TChart::AxisShown(chart.BottomAxis()));
}

// The chart's title stands centred or at the left; a hidden title takes no room.
TEST(ChartLayer, TitleStandsWhereAskedOrTakesNoRoom)
{
    auto chart = ChartWithALine();
    chart->show();
    ProcessPendingEvents();
    // The first column with ink above the plot, clear of the top label of the left axis.
    auto titleStart = [&]() {
        const QImage image = chart->ToImage();
        const int band = int(chart->Chart()->plotArea().top()) - 10;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < band; ++y)
                if (qGray(image.pixel(x, y)) < 160)
                    return x;
        return -1;
    };
    EXPECT_GT(titleStart(), 120);
    chart->SetTitleAlignment(Qt::AlignLeft);
    ProcessPendingEvents();
    EXPECT_GE(titleStart(), 0);
    EXPECT_LT(titleStart(), chart->Chart()->plotArea().left());

    const qreal withTitle = chart->Chart()->plotArea().top();
    chart->SetTitleVisible(false);
    ProcessPendingEvents();
    const qreal hidden = chart->Chart()->plotArea().top();
    EXPECT_LT(hidden, withTitle);
    EXPECT_EQ(chart->Title(), QStringLiteral("VO2 vs Time"));
    chart->SetTitle(QString());
    chart->SetTitleVisible(true);
    ProcessPendingEvents();
    EXPECT_EQ(chart->Chart()->plotArea().top(), hidden);
}

// After a change that moves the plot area, the screen shows the chart as drawn afresh: the
// labels of the old layout gone and the new ones whole, also when a repaint came before the
// chart had laid itself out again.
TEST(ChartLayer, ScreenShowsTheNewLayoutWholeAfterThePlotAreaMoves)
{
    auto chart = ChartWithALine();
    chart->setAttribute(Qt::WA_DontShowOnScreen, false);
    chart->LeftAxis()->setTitleText(QStringLiteral("VO2 ml/kg/min"));
    chart->show();
    ASSERT_TRUE(WaitUntil([&] { return chart->windowHandle() && chart->windowHandle()->isExposed(); }, 10000));
    ProcessPendingEvents();
    for (double top : {5000.0, 40.0}) {
        TChart::SetAxisRange(chart->LeftAxis(), 0, top);
        // A repaint before the chart has taken its new margins.
        chart->viewport()->repaint();
        for (int i = 0; i < 20; ++i)
            ProcessPendingEvents();
        const QImage onScreen = chart->screen()->grabWindow(chart->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(onScreen == fresh) << top;
    }
}

// The labels at the ends of a bottom axis, value or time, stand whole inside the chart.
TEST(ChartLayer, EndLabelsOfTheBottomAxisStayInsideTheChart)
{
    for (const bool time : {false, true}) {
        TChart chart;
        chart.setAttribute(Qt::WA_DontShowOnScreen);
        chart.resize(300, 200);
        chart.SetMargins(0, 0, 0, 0);
        if (time)
            chart.SetBottomAxisTime();
        TChart::SetAxisRange(chart.LeftAxis(), 0, 5);
        TChart::SetAxisRange(chart.BottomAxis(), 0, time ? 10.0 / 1440.0 : 10000.0);
        chart.show();
        ProcessPendingEvents();
        const TAxisTicks ticks = AxisTicks(chart.BottomAxis());
        ASSERT_FALSE(ticks.labels.isEmpty());
        const QFontMetricsF metrics(chart.BottomAxis()->labelsFont());
        const QRectF plot = chart.Chart()->plotArea();
        EXPECT_GE(plot.left() - metrics.horizontalAdvance(ticks.labels.first()) / 2, 0.0) << time;
        EXPECT_LE(plot.right() + metrics.horizontalAdvance(ticks.labels.last()) / 2, chart.width()) << time;
    }
}
