/*
 * Checks that Bind styles a chart flat, with margins of 3 and 4, no top axis and an 8-point title;
 * that Unbind clears Chart and Shown; and that destroying a bound plotter leaves the chart usable.
 */
#include "app/VO2Plotter.h"
#include "platform/ui/Chart.h"

#include <gtest/gtest.h>

TEST(VO2Plotter, BindsAChartFlatWithSmallMarginsAndNeverOwnsIt)
{
    TChart chart;
    chart.SetTopAxisVisible(true);
    {
        TVO2Plotter plotter;
        EXPECT_FALSE(plotter.Shown);
        EXPECT_EQ(plotter.ThumbIndex, -1);
        EXPECT_EQ(plotter.Chart, nullptr);
        plotter.Bind(&chart);
        EXPECT_TRUE(plotter.Shown);
        EXPECT_EQ(plotter.Chart, &chart);
        EXPECT_EQ(chart.Margins(), QMargins(3, 4, 3, 4));
        EXPECT_FALSE(chart.View3D());
        EXPECT_FALSE(chart.TopAxisVisible());
        EXPECT_EQ(chart.Chart()->titleFont().pointSize(), 8);
        plotter.Unbind();
        EXPECT_FALSE(plotter.Shown);
        EXPECT_EQ(plotter.Chart, nullptr);
        // Bound again so the destructor runs while the plotter is attached.
        plotter.Bind(&chart);
    }
    // The plotter is gone; the chart is still whole.
    chart.SetTitle(QStringLiteral("VO2 vs Time"));
    EXPECT_EQ(chart.Title(), QStringLiteral("VO2 vs Time"));
}
