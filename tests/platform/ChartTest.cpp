#include "platform/core/EventLoopWait.h"
#include "platform/ui/Chart.h"

#include <QLineSeries>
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
