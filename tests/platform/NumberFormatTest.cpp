#include "platform/core/NumberFormat.h"

#include <gtest/gtest.h>

struct FloatCase {
    const char *pattern;
    double value;
    const char *expected;
};

void PrintTo(const FloatCase &c, std::ostream *os) { *os << c.pattern << " " << c.value; }

class FormatFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatTest, RoundsHalfAwayFromZero)
{
    const FloatCase c = GetParam();
    EXPECT_EQ(FormatFloat(QString::fromLatin1(c.pattern), c.value).toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, FormatFloatTest, ::testing::Values(
    FloatCase{"0.0", 35.25, "35.3"},
    FloatCase{"0.0", -35.25, "-35.3"},
    FloatCase{"0", 2.5, "3"},
    FloatCase{"0", -2.5, "-3"},
    FloatCase{"0", 0.4, "0"},
    FloatCase{"0", -0.4, "0"},
    FloatCase{"0.00", 1.005, "1.00"},   // 1.005 is just below the tie in binary
    FloatCase{"0.00", 0.125, "0.13"},
    FloatCase{"0.000", 9.99951, "10.000"},
    FloatCase{"00", 7, "07"},
    FloatCase{"0.0", 99.96, "100.0"},
    FloatCase{"#0.0", 0.04, "0.0"},
    FloatCase{"0.##", 1.5, "1.5"}));

TEST(FormatCTest, KeepsCSemanticsAndDotSeparator)
{
    EXPECT_EQ(FormatC("%0.1f", 35.25).toStdString(), "35.2");
    EXPECT_EQ(FormatC("% 2d:%02d", 1, 5).toStdString(), " 1:05");
    EXPECT_EQ(FormatC("%d-%06d", 1234, 42).toStdString(), "1234-000042");
    EXPECT_EQ(FormatC("%.2f", 1234.5).toStdString(), "1234.50");
}

TEST(StrToNumberTest, ReadsDotDecimalsAndRejectsJunk)
{
    double d = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral(" 12.5 "), d));
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("12,5"), d));
    EXPECT_FALSE(TryStrToFloat(QString(), d));
    EXPECT_EQ(StrToIntDef(QStringLiteral("42"), -1), 42);
    EXPECT_EQ(StrToIntDef(QStringLiteral("4x2"), -1), -1);
    EXPECT_EQ(StrToIntDef(QStringLiteral("$1F"), -1), 31);
}
