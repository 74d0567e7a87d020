/*
 * Checks the chart settings helpers: first-run defaults overwrite whatever a signal colour set and
 * the axis scales already hold, each colour's settings key, field and missing-key fallback line up
 * in one table, and colour integers convert to and from QColor at the widget edge.
 */
#include "widgets/ChartSettings.h"

#include <gtest/gtest.h>

TEST(ChartSettings, FirstRunColoursAndTheirKeys)
{
    TSignalColors c;
    // Non-default values set beforehand show that SetDefaultSignalColors overwrites fields rather
    // than keeping them.
    c.VO2Color = 1;
    c.PlotBGColor = 2;
    SetDefaultSignalColors(c);
    // Each row gives a key, the colour written on first run and the one used when the key is
    // absent; "Pulse_Color", for instance, starts as 0x008000 but falls back to 0xFF00FF.
    struct Row { const char *key; TColor firstRun; TColor missing; };
    const Row rows[] = {
        {"HR_Color", 0xFF0000, 0xFF0000},      {"Pulse_Color", 0x008000, 0xFF00FF},
        {"Pulse2_Color", 0x0000FF, 0x6700CE},  {"VO2_Color", 0x008000, 0x008000},
        {"VCO2_Color", 0x0000FF, 0x0000FF},    {"VeVO2_Color", 0x008000, 0x008000},
        {"VeVCO2_Color", 0x0000FF, 0x0000FF},  {"RQ_Color", 0x4080FF, 0x4080FF},
        {"AT_Color", 0x00FF00, 0x00FF00},      {"VT_Color", 0xFF0000, 0xFF0000},
        {"VE_Color", 0x00FFFF, 0x00FFFF},      {"PlotBG_Color", 0x1FFFFFFF, 0x1FFFFFFF},
        {"Watts_Color", 0x0000FF, 0x0000FF},   {"Speed_Color", 0xFF0000, 0xFF0000},
        {"Grade_Color", 0x008000, 0x008000},
    };
    // Guards the loop, since a table of a different length would read past rows or leave entries
    // unchecked.
    ASSERT_EQ(std::size(rows), size_t(kSignalColorCount));
    for (int i = 0; i < kSignalColorCount; ++i) {
        SCOPED_TRACE(rows[i].key);
        EXPECT_STREQ(kSignalColorKeys[i].Key, rows[i].key);
        // Field is a pointer to member, so .* reads the field of c that this table row names.
        EXPECT_EQ(c.*(kSignalColorKeys[i].Field), rows[i].firstRun);
        EXPECT_EQ(kSignalColorKeys[i].Missing, rows[i].missing);
    }
    // A default-constructed set must equal the first-run set, so both ways of starting give the
    // same colours.
    EXPECT_TRUE(c == TSignalColors());
}

TEST(ChartSettings, AxisScalesFirstRunAndKeys)
{
    TAxisScale s[kAxisScaleCount];
    SetDefaultAxisScales(s);
    // Keys join the scale's name and the property with a space.
    EXPECT_EQ(AxisScaleKey(asVO2Trend, "Auto"), QStringLiteral("VO2 Trend Auto"));
    EXPECT_EQ(AxisScaleKey(asHRvVO2_VO2, "Min"), QStringLiteral("HRvVO2 VO2 Min"));
    EXPECT_TRUE(s[asRQTrend].Auto);
    EXPECT_FLOAT_EQ(s[asRQTrend].Max, 1.5f);
    EXPECT_FLOAT_EQ(s[asRQTrend].Min, 0.5f);
    EXPECT_FALSE(s[asWattsTime].Auto);
    EXPECT_FLOAT_EQ(s[asWattsTime].Max, 500.0f);
    EXPECT_FALSE(s[asMPHTime].Auto);
    EXPECT_TRUE(s[asWorkloadVO2].Auto);
    EXPECT_FLOAT_EQ(s[asHRvVO2_HR].Min, 60.0f);
    EXPECT_STREQ(kAxisScaleDefaults[asVeVO2_Ve].Name, "VeVO2_Ve");
    EXPECT_FLOAT_EQ(s[asVeVO2_Ve].Max, 6000.0f);
}

TEST(ChartSettings, ColourIntegersConvertAtTheEdge)
{
    // The integer holds red in its low byte and blue in its high byte: 0x4080FF is red 0xFF, green
    // 0x80, blue 0x40.
    EXPECT_EQ(TColorToQColor(0x4080FF), QColor(0xFF, 0x80, 0x40));
    EXPECT_EQ(QColorToTColor(QColor(0xFF, 0x80, 0x40)), 0x4080FF);
    // clNone turns into the fallback colour passed in, and an invalid QColor turns back into
    // clNone.
    EXPECT_EQ(TColorToQColor(clNone, Qt::gray), QColor(Qt::gray));
    EXPECT_EQ(QColorToTColor(QColor()), clNone);
}
