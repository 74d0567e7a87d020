#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"

#include "common/TempProgramFolder.h"

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct IntCase {
    const char *what;
    std::function<int()> call;
    int expected;
};

void PrintTo(const IntCase &c, std::ostream *os)
{
    *os << c.what;
}

class IntegerConversionTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntegerConversionTest, GivesStoredScaledValue)
{
    EXPECT_EQ(GetParam().call(), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IntegerConversionTest,
    ::testing::Values(
        IntCase{"LbToKgTenths(166)", [] { return LbToKgTenths(166); }, 753},
        IntCase{"LbToKgTenths(0)", [] { return LbToKgTenths(0); }, 0},
        IntCase{"LbToKgTenthsRounded(166)", [] { return LbToKgTenthsRounded(166); }, 755},
        IntCase{"LbToKgTenthsRounded(1)", [] { return LbToKgTenthsRounded(1); }, 5},
        IntCase{"LbToKgTenthsRounded(0)", [] { return LbToKgTenthsRounded(0); }, 0},
        // The remainder takes the sign of the value, so negatives step toward zero.
        IntCase{"LbToKgTenthsRounded(-3)", [] { return LbToKgTenthsRounded(-3); }, -10},
        IntCase{"KgTenthsToLb(754)", [] { return KgTenthsToLb(754); }, 166},
        IntCase{"KgTenthsToLb(32767)", [] { return KgTenthsToLb(32767); }, 7224},
        IntCase{"InchToCm(71)", [] { return InchToCm(71); }, 180},
        IntCase{"CmToInch(180)", [] { return CmToInch(180); }, 71},
        IntCase{"CalcBMI(754, 180)", [] { return CalcBMI(754, 180); }, 232},
        IntCase{"CalcBMI(754, 0)", [] { return CalcBMI(754, 0); }, 0},
        IntCase{"CalcBMI(0, 180)", [] { return CalcBMI(0, 180); }, 0},
        IntCase{"CalcBMI(754, 1)", [] { return CalcBMI(754, 1); }, 0},
        IntCase{"VO2ToKcalPerHour(2100)", [] { return VO2ToKcalPerHour(2100); }, 629},
        IntCase{"VO2ToKcalPerHour(-100)", [] { return VO2ToKcalPerHour(-100); }, -29},
        IntCase{"Median3(5, 5, 9)", [] { return Median3(5, 5, 9); }, 5},
        IntCase{"Median3(9, 5, 5)", [] { return Median3(9, 5, 5); }, 5},
        IntCase{"Median3(9, 1, 5)", [] { return Median3(9, 1, 5); }, 5},
        IntCase{"Median3(1, 9, 5)", [] { return Median3(1, 9, 5); }, 5},
        IntCase{"Median3(5, 1, 9)", [] { return Median3(5, 1, 9); }, 5},
        IntCase{"Median3(1, 5, 9)", [] { return Median3(1, 5, 9); }, 5},
        IntCase{"Median3(-3, -3, -3)", [] { return Median3(-3, -3, -3); }, -3},
        IntCase{"IntLinearInterpolate middle", [] { return IntLinearInterpolate(5, 0, 10, 100, 200); }, 150},
        IntCase{"IntLinearInterpolate x0 = x1", [] { return IntLinearInterpolate(5, 3, 3, 100, 200); }, 0},
        IntCase{"IntLinearInterpolate beyond x1", [] { return IntLinearInterpolate(15, 0, 10, 100, 200); }, 250},
        IntCase{"IntLinearInterpolate before x0", [] { return IntLinearInterpolate(-5, 0, 10, 100, 200); }, 50},
        IntCase{"IntLinearInterpolate truncates", [] { return IntLinearInterpolate(1, 0, 3, 0, -10); }, -3},
        IntCase{"IntLinearInterpolate no 16-bit overflow inside", [] { return IntLinearInterpolate(30000, 0, 30000, 0, 30000); }, 30000},
        IntCase{"PercentOfRange(75, 180, 150)", [] { return PercentOfRange(75, 180, 150); }, 173},
        IntCase{"PercentOfRange(0, 180, 150)", [] { return PercentOfRange(0, 180, 150); }, 150},
        IntCase{"PercentOfRange(100, 180, 150)", [] { return PercentOfRange(100, 180, 150); }, 180},
        // The range wraps to 16 bits before it is scaled.
        IntCase{"PercentOfRange(50, 32767, -32768)", [] { return PercentOfRange(50, 32767, -32768); }, -32768},
        IntCase{"DaysToWeeks(0)", [] { return DaysToWeeks(0); }, 0},
        IntCase{"DaysToWeeks(1)", [] { return DaysToWeeks(1); }, 1},
        IntCase{"DaysToWeeks(7)", [] { return DaysToWeeks(7); }, 1},
        IntCase{"DaysToWeeks(8)", [] { return DaysToWeeks(8); }, 2},
        IntCase{"DaysToWeeks(32766)", [] { return DaysToWeeks(32766); }, 4681},
        IntCase{"DaysToWeeks(32767)", [] { return DaysToWeeks(32767); }, 32767},
        IntCase{"DaysToWeeks(65535)", [] { return DaysToWeeks(65535); }, 9363}));

TEST(GeneralFunctionsTest, FloatConversionsAndInterpolation)
{
    EXPECT_FLOAT_EQ(VO2ToMETs(35.0f), 10.0f);
    EXPECT_FLOAT_EQ(VO2ToMETs(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(MilesToKm(10.0f), 16.0934f);
    EXPECT_FLOAT_EQ(KmToMiles(16.0934f), 10.0f);
    EXPECT_FLOAT_EQ(KmToMiles(MilesToKm(3.5f)), 3.5f);

    EXPECT_FLOAT_EQ(LinearInterpolate(2.5f, 2.0f, 3.0f, 10.0f, 20.0f), 15.0f);
    EXPECT_FLOAT_EQ(LinearInterpolate(4.0f, 2.0f, 3.0f, 10.0f, 20.0f), 30.0f);
    EXPECT_FLOAT_EQ(LinearInterpolate(1.0f, 2.0f, 3.0f, 10.0f, 20.0f), 0.0f);
    EXPECT_EQ(LinearInterpolate(2.5f, 2.0f, 2.0f, 10.0f, 20.0f), 0.0f);
}

TEST(GeneralFunctionsTest, IsWithinPercentScalesTheFirstValue)
{
    struct Row { float a, b, pct; bool expected; };
    const Row rows[] = {
        {165, 180, 10, true},   // 181.5 reaches 180
        {160, 180, 10, false},  // 176 does not
        {180, 180, 0, true},
        {100, 110, 10, true},   // exactly at the limit
        {190, 165, -10, true},  // a negative percent shrinks the first value: 171
        {180, 165, -10, false}, // 162
    };
    for (const Row &r : rows)
        EXPECT_EQ(IsWithinPercent(r.a, r.b, r.pct), r.expected) << r.a << " " << r.b << " " << r.pct;
}

TEST(GeneralFunctionsTest, BigEndianReadsOfDeviceMemory)
{
    const uint8_t bytes[] = {0x00, 0x01, 0x86, 0xA0, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(GetBigEndianWord(bytes, 0), 1);
    EXPECT_EQ(GetBigEndianWord(bytes, 2), 0x86A0);
    EXPECT_EQ(static_cast<int16_t>(GetBigEndianWord(bytes, 2)), -31072);
    EXPECT_EQ(static_cast<int16_t>(GetBigEndianWord(bytes, 6)), -2);
    EXPECT_EQ(GetBigEndianWord(bytes, 1), 0x0186);
    EXPECT_EQ(GetBigEndianLong(bytes, 0), 100000);
    EXPECT_EQ(GetBigEndianLong(bytes, 4), -2);

    const QByteArray record(reinterpret_cast<const char *>(bytes), sizeof bytes);
    EXPECT_EQ(GetBigEndianLong(record, 0), 100000);
    EXPECT_EQ(GetBigEndianWord(record, 2), 0x86A0);
    // A cut-off record reads zeros past its end rather than foreign memory.
    EXPECT_EQ(GetBigEndianWord(record, 7), 0xFE00);
    EXPECT_EQ(GetBigEndianLong(record, 6), static_cast<int32_t>(0xFFFE0000u));
    EXPECT_EQ(GetBigEndianLong(record, 60000), 0);
}

TEST(GeneralFunctionsTest, PersonNames)
{
    struct Row { const char *first; char mi; const char *last; char fill; const char *expected; };
    const Row rows[] = {
        {"John", 'Q', "Public", 0, "John Q Public"},
        {"John", 0, "Public", 0, "John Public"},
        {"John", ' ', "Public", 0, "John Public"},
        {"John", 'Q', "", 0, "John Q "},
        {"", 'Q', "Public", 0, "Q Public"},
        {"", 0, "", 0, ""},
        {"John", 'Q', "Public", '*', "John Q Public"},
        {"", 0, "Public", '-', "- - Public"},
        {"John", 0, "", '-', "John - -"},
    };
    for (const Row &r : rows) {
        TNameSpace n;
        n.First = QString::fromUtf8(r.first);
        n.MI = r.mi;
        n.Last = QString::fromUtf8(r.last);
        EXPECT_EQ(FormatPersonName(n, r.fill), QString::fromUtf8(r.expected)) << r.expected;
    }
}

TEST(GeneralFunctionsTest, RemoveInvalidFileNameChars)
{
    const std::pair<const char *, const char *> rows[] = {
        {"a//b//", "ab"},
        {"Smith: 12/3", "Smith 123"},
        {"\\/:*?<>|", ""},
        {"a<b>c|d?e*f\\g", "abcdefg"},
        {"Müller, Ann 2026-01-02.rzx", "Müller, Ann 2026-01-02.rzx"},
        {"", ""},
    };
    for (const auto &[in, out] : rows)
        EXPECT_EQ(RemoveInvalidFileNameChars(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(GeneralFunctionsTest, ShortenFileNameForMenus)
{
    TempProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString longName = QString(80, QLatin1Char('n')) + QStringLiteral(".rz3");
    const QString longFolder = QStringLiteral("/home/trainer/") + QString(70, QLatin1Char('d'));

    struct Row { QString path; QString expected; };
    const Row rows[] = {
        {folder.filePath(QStringLiteral("Ann.rz3")), QStringLiteral("Ann.rz3")},
        {folder.filePath(longName), longName},
        {folder.path() + QStringLiteral("/sub/Ann.rz3"),
         folder.path() + QStringLiteral("/sub/Ann.rz3")},
        {QStringLiteral("/data/tests/Ann.rz3"), QStringLiteral("/data/tests/Ann.rz3")},
        {QStringLiteral("/") + QString(73, QLatin1Char('x')), QStringLiteral("/") + QString(73, QLatin1Char('x'))},
        {longFolder + QStringLiteral("/Ann.rz3"), QStringLiteral("/.../Ann.rz3")},
        {QStringLiteral("/") + longName, QStringLiteral("/") + longName},
        {QStringLiteral("tests/") + longName, QStringLiteral(".../") + longName},
        {longName, longName},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ShortenFileName(r.path), r.expected) << r.path.toStdString();
}

TEST(GeneralFunctionsTest, MinuteAndSecondTexts)
{
    const std::pair<float, const char *> minutes[] = {
        {2.5f, "2:30"}, {0.99f, "0:59"}, {0.0f, "0:00"}, {61.25f, "61:15"}, {0.01f, "0:00"},
    };
    for (const auto &[m, text] : minutes)
        EXPECT_EQ(FormatMinutes(m), QLatin1String(text)) << m;

    const std::pair<int, const char *> seconds[] = {
        {75, " 1:15"}, {5, " 0:05"}, {0, " 0:00"}, {599, " 9:59"}, {600, " 10:00"},
    };
    for (const auto &[s, text] : seconds)
        EXPECT_EQ(FormatSeconds(s), QLatin1String(text)) << s;
}

TEST(GeneralFunctionsTest, VersionNumbers)
{
    const std::pair<const char *, int> rows[] = {
        {"3.02.00", 30200}, {"3.03.10", 30310}, {"3.5", 30500}, {"3", 30000},
        {"", 0}, {"abc", 0}, {"3.x.4", 30000}, {" 3.02.01", 30201}, {"3.02.00 beta", 30200},
        {"3 .02.00", 30000}, {"V3.02", 0},
    };
    for (const auto &[text, number] : rows)
        EXPECT_EQ(VersionToNumber(QLatin1String(text)), number) << text;
}

TEST(GeneralFunctionsTest, SampleTimes)
{
    const std::pair<int, TDateTime> indexToTime[] = {
        {0, 0.0},
        {1, EncodeTime(0, 0, 15, 0)},
        {240, EncodeTime(1, 0, 0, 0)},
        {2399, EncodeTime(9, 59, 45, 0)},
        {2400, 0.0},
        {-1, 0.0},
    };
    for (const auto &[index, time] : indexToTime)
        EXPECT_DOUBLE_EQ(SampleIndexToTime(index), time) << index;

    const std::pair<TDateTime, int> timeToIndex[] = {
        {EncodeTime(0, 0, 7, 0), 0},
        {EncodeTime(0, 0, 8, 0), 1},
        {EncodeTime(0, 0, 22, 0), 1},
        {EncodeTime(0, 0, 22, 999), 1},
        {EncodeTime(0, 0, 23, 0), 2},
        {EncodeTime(9, 59, 45, 0), 2399},
        {EncodeDateTime(2026, 3, 4, 0, 1, 0), 4},
    };
    for (const auto &[time, index] : timeToIndex)
        EXPECT_EQ(TimeToSampleIndex(time), index) << time;

    for (int index = 0; index < 2400; ++index)
        ASSERT_EQ(TimeToSampleIndex(SampleIndexToTime(index)), index);
}

TEST(GeneralFunctionsTest, SecondsAndTimesOfDay)
{
    const std::pair<int, TDateTime> rows[] = {
        {0, 0.0},
        {75, EncodeTime(0, 1, 15, 0)},
        {3723, EncodeTime(1, 2, 3, 0)},
        {86399, EncodeTime(23, 59, 59, 0)},
        {86400, 0.0},
        {-1, 0.0},
    };
    for (const auto &[seconds, time] : rows)
        EXPECT_DOUBLE_EQ(SecondsToTime(seconds), time) << seconds;

    EXPECT_EQ(TimeToSeconds(EncodeTime(1, 2, 3, 600)), 3723);
    EXPECT_EQ(TimeToSeconds(EncodeDateTime(2026, 3, 4, 1, 2, 3)), 3723);
    for (int s = 0; s < 86400; s += 997)
        ASSERT_EQ(TimeToSeconds(SecondsToTime(s)), s);
}

TEST(GeneralFunctionsTest, DelayKeepsEventsFlowing)
{
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    DelayWithMessages(60);
    EXPECT_TRUE(fired);
    EXPECT_GE(clock.elapsed(), 55);
}

} // namespace
