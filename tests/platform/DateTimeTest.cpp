#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

TEST(DateTimeTest, CountsDaysFromToolkitEpoch)
{
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeDate(2023, 2, 30), 0.0);   // no such day
    EXPECT_DOUBLE_EQ(EncodeTime(24, 0, 0, 0), 0.0);
}

TEST(DateTimeTest, FixedTextsRoundTrip)
{
    const TDateTime dt = EncodeDateTime(2024, 3, 7, 9, 5, 59);
    EXPECT_EQ(FormatDateTimeISO(dt).toStdString(), "2024-03-07 09:05:59");
    EXPECT_EQ(FormatDateISO(dt).toStdString(), "2024-03-07");
    EXPECT_EQ(FormatFileNameStamp(dt).toStdString(), "2024 03 07 09 05");
    const auto back = ParseDateTimeISO(QStringLiteral("2024-03-07 09:05:59"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(FormatDateTimeISO(*back), FormatDateTimeISO(dt));
    int h, n, s, ms;
    DecodeTime(*back, h, n, s, ms);
    EXPECT_EQ(s, 59);
}

TEST(DateTimeTest, RejectsTextsThatAreNoDate)
{
    for (const char *bad : {"", "2024-13-01", "2024-02-30 10:00:00", "yesterday", "2024-01-01 25:00:00"})
        EXPECT_FALSE(ParseDateTimeISO(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_TRUE(ParseDateTimeISO(QStringLiteral("1975-06-01")).has_value());
}

TEST(DateTimeTest, StoredDateTimesReadWithAnySeparator)
{
    const struct { const char *text; const char *expected; } cases[] = {
        {"2010-05-05 10:20:30", "2010-05-05 10:20:30"},
        {"2010-05-05 10.20.30", "2010-05-05 10:20:30"},
        {"2010/05/05 10.20.30", "2010-05-05 10:20:30"},
        {"05.05.2010", nullptr},                       // day first makes no date
        {"2010-05-05  7:05", "2010-05-05 07:05:00"},
        {"2010-05-05", "2010-05-05 00:00:00"},
        {"2010-05-05 10:20:30.750", "2010-05-05 10:20:30"},
        {"2010-02-30 10:20:30", nullptr},
        {"2010-05-05 24:00:00", nullptr},
        {"yesterday", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        const auto dt = ScanDateTime(QString::fromLatin1(c.text));
        EXPECT_EQ(dt ? FormatDateTimeISO(*dt).toStdString() : std::string("none"),
                  c.expected ? c.expected : "none") << c.text;
    }
}
