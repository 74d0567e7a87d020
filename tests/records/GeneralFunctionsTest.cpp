/*
 * Checks the general record helpers against fixed tables: unit and BMI conversions, interpolation,
 * big-endian reads of device memory, name, file-name, time and version texts, the 15-second sample
 * clock, fitness levels by sex and age, recovery, days to goal, readout number texts and substrate
 * figures from RQ. Most tests walk a local array of input and expected rows and tag each failure
 * with its input, so one bad row does not hide the others. The integer helpers run as one
 * parameterised suite of labelled lambdas, and the fitness limits as another with one row per age
 * group. Only the file-name shortening test needs a temporary program folder, and only the delay
 * test needs Qt timers to fire while it waits.
 */
#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"

#include "common/TempProgramFolder.h"

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One integer case: a readable label, a deferred call and the value it must return, so that all
// the integer helpers can share one parameterised test.
struct IntCase {
    const char *what;
    // Held as a callable so each helper runs inside its own test instance rather than when the
    // table is built.
    std::function<int()> call;
    int expected;
};

// Lets gtest print the label instead of raw bytes when it names or reports a case.
void PrintTo(const IntCase &c, std::ostream *os)
{
    *os << c.what;
}

class IntegerConversionTest : public ::testing::TestWithParam<IntCase> {};

// The label is streamed as well, since the lambda alone tells nothing in a failure message.
TEST_P(IntegerConversionTest, GivesStoredScaledValue)
{
    EXPECT_EQ(GetParam().call(), GetParam().expected) << GetParam().what;
}

// Worked rows: CalcBMI(754, 180) is 75.4 kg over 1.8 m squared, about 23.27, kept in tenths as
// 232. DaysToWeeks rounds up, so 8 days give 2 weeks and 32766 / 7 ≈ 4680.9 gives 4681, while
// 32767 comes back unchanged. PercentOfRange(75, 180, 150) is 150 + 75% of 30 = 172.5, given as
// 173. IntLinearInterpolate extrapolates past both ends, returns 0 when x0 equals x1, and
// truncates 1/3 of -10 to -3.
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

// VO2ToMETs divides by 3.5, so 35 gives 10; the miles and kilometre pair must undo each other.
TEST(GeneralFunctionsTest, FloatConversionsAndInterpolation)
{
    EXPECT_FLOAT_EQ(VO2ToMETs(35.0f), 10.0f);
    EXPECT_FLOAT_EQ(VO2ToMETs(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(MilesToKm(10.0f), 16.0934f);
    EXPECT_FLOAT_EQ(KmToMiles(16.0934f), 10.0f);
    EXPECT_FLOAT_EQ(KmToMiles(MilesToKm(3.5f)), 3.5f);

    EXPECT_FLOAT_EQ(LinearInterpolate(2.5f, 2.0f, 3.0f, 10.0f, 20.0f), 15.0f);
    EXPECT_FLOAT_EQ(LinearInterpolate(4.0f, 2.0f, 3.0f, 10.0f, 20.0f), 30.0f);
    // Below x0 the line is extrapolated too: 10 + (1 - 2) · 10 = 0, which matches the zero
    // returned for equal x0 and x1 only by coincidence.
    EXPECT_FLOAT_EQ(LinearInterpolate(1.0f, 2.0f, 3.0f, 10.0f, 20.0f), 0.0f);
    // Exact comparison, since the equal-ends case must give a plain zero rather than a division
    // result.
    EXPECT_EQ(LinearInterpolate(2.5f, 2.0f, 2.0f, 10.0f, 20.0f), 0.0f);
}

TEST(GeneralFunctionsTest, IsWithinPercentScalesTheFirstValue)
{
    // The test is whether a scaled by (1 + pct / 100) reaches b, so the check is one-sided and the
    // order of a and b matters.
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
    // Big-endian device words: 00 01 reads 1, and the four bytes 00 01 86 A0 read 0x000186A0 =
    // 100000.
    const uint8_t bytes[] = {0x00, 0x01, 0x86, 0xA0, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(GetBigEndianWord(bytes, 0), 1);
    EXPECT_EQ(GetBigEndianWord(bytes, 2), 0x86A0);
    // The word itself is unsigned; callers cast it to get a signed device value such as -2 from FF
    // FE.
    EXPECT_EQ(static_cast<int16_t>(GetBigEndianWord(bytes, 2)), -31072);
    EXPECT_EQ(static_cast<int16_t>(GetBigEndianWord(bytes, 6)), -2);
    // Offsets need not be even: a word can start on any byte.
    EXPECT_EQ(GetBigEndianWord(bytes, 1), 0x0186);
    EXPECT_EQ(GetBigEndianLong(bytes, 0), 100000);
    EXPECT_EQ(GetBigEndianLong(bytes, 4), -2);

    // The same reads on a QByteArray, which, unlike the raw pointer, knows its length.
    const QByteArray record(reinterpret_cast<const char *>(bytes), sizeof bytes);
    EXPECT_EQ(GetBigEndianLong(record, 0), 100000);
    EXPECT_EQ(GetBigEndianWord(record, 2), 0x86A0);
    // A cut-off record reads zeros past its end rather than foreign memory.
    EXPECT_EQ(GetBigEndianWord(record, 7), 0xFE00);
    EXPECT_EQ(GetBigEndianLong(record, 6), static_cast<int32_t>(0xFFFE0000u));
    // An offset far beyond the end reads all zeros.
    EXPECT_EQ(GetBigEndianLong(record, 60000), 0);
}

TEST(GeneralFunctionsTest, PersonNames)
{
    // fill is the character put in place of an empty part; 0 means leave the part out.
    struct Row { const char *first; char mi; const char *last; char fill; const char *expected; };
    // With no fill, an absent middle initial of 0 or a space adds no extra space, but an empty
    // last name still leaves the trailing space after the initial; with a fill, each empty part
    // becomes the fill character.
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
        {".Easy run", "Easy run"},     // never a hidden file
        {"../..hidden", "hidden"},
        {"Run 5.5 km.", "Run 5.5 km."},
    };
    for (const auto &[in, out] : rows)
        EXPECT_EQ(RemoveInvalidFileNameChars(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(GeneralFunctionsTest, ShortenFileNameForMenus)
{
    // Paths inside this folder are expected to show as bare file names, so the test needs a real
    // program folder.
    TempProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    // An 80-character name, long enough to force shortening when a folder is in front of it.
    const QString longName = QString(80, QLatin1Char('n')) + QStringLiteral(".rz3");
    const QString longFolder = QStringLiteral("/home/trainer/") + QString(70, QLatin1Char('d'));

    struct Row { QString path; QString expected; };
    // A file directly in the program folder shows by name alone, one in a subfolder keeps its full
    // path, and short absolute paths stay whole. When the path is too long, the folder part
    // becomes "..." while the root and file name stay; a long name with no folder stays whole.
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
    // Minutes are split into whole minutes and truncated seconds: 0.99 min is 59.4 s, shown as
    // 0:59, and 0.005 min is 0.3 s, shown as 0:00.
    const std::pair<float, const char *> minutes[] = {
        {2.5f, "2:30"}, {0.99f, "0:59"}, {0.0f, "0:00"}, {61.25f, "61:15"}, {0.005f, "0:00"},
        // Whole seconds in single precision come back as those seconds.
        {63 / 60.0f, "1:03"}, {125 / 60.0f, "2:05"}, {250 / 60.0f, "4:10"}, {28799 / 60.0f, "479:59"},
    };
    for (const auto &[m, text] : minutes)
        EXPECT_EQ(FormatMinutes(m), QLatin1String(text)) << m;

    // Every seconds text starts with a space, even once the minutes reach two digits.
    const std::pair<int, const char *> seconds[] = {
        {75, " 1:15"}, {5, " 0:05"}, {0, " 0:00"}, {599, " 9:59"}, {600, " 10:00"},
    };
    for (const auto &[s, text] : seconds)
        EXPECT_EQ(FormatSeconds(s), QLatin1String(text)) << s;
}

TEST(GeneralFunctionsTest, VersionNumbers)
{
    // The number is major · 10000 + minor · 100 + patch. Leading spaces are skipped, a part that
    // does not start with a digit ends the reading, and so does a space before a dot; a leading
    // letter gives 0.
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
    // Samples are 15 seconds apart, so index 240 is one hour. Indexes outside 0..2399 (ten hours)
    // give time 0.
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

    // Milliseconds are dropped before rounding to the nearest sample: 22.999 s counts as 22 s, and
    // 22 / 15 ≈ 1.47 gives 1, while 23 / 15 ≈ 1.53 gives 2. The date part is ignored, so 00:01:00
    // on any day is 60 / 15 = 4.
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

    // Every valid index must survive the round trip through a time value.
    for (int index = 0; index < 2400; ++index)
        ASSERT_EQ(TimeToSampleIndex(SampleIndexToTime(index)), index);
}

TEST(GeneralFunctionsTest, SecondsAndTimesOfDay)
{
    // Seconds of a day map to a time of day only within 0..86399; anything else gives 0.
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

    // Milliseconds are truncated rather than rounded, and the date part is ignored.
    EXPECT_EQ(TimeToSeconds(EncodeTime(1, 2, 3, 600)), 3723);
    EXPECT_EQ(TimeToSeconds(EncodeDateTime(2026, 3, 4, 1, 2, 3)), 3723);
    // A step of 997 samples the whole day without running 86400 round trips.
    for (int s = 0; s < 86400; s += 997)
        ASSERT_EQ(TimeToSeconds(SecondsToTime(s)), s);
}

TEST(GeneralFunctionsTest, DelayKeepsEventsFlowing)
{
    bool fired = false;
    // A 10 ms timer can only fire during the 60 ms delay if the delay keeps processing events.
    QTimer::singleShot(10, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    DelayWithMessages(60);
    EXPECT_TRUE(fired);
    // 55 rather than 60 leaves room for a coarse system clock.
    EXPECT_GE(clock.elapsed(), 55);
}

// Fitness level, recovery and substrate.

struct FitnessRow {
    // 1 is male and 2 female in the limit table.
    int sex;
    int age;           // an age inside the group
    // VO2 limits in tenths; level 1 lies below T0, T0 itself starts level 2, and each later limit
    // is the last value of its level.
    int limits[5];     // T0..T4
};

// The published limits, one age per group, including the group edges.
const FitnessRow kFitnessRows[] = {
    {1, 19, {350, 383, 451, 509, 559}},
    {1, 20, {330, 364, 424, 464, 524}},
    {1, 39, {315, 354, 409, 449, 494}},
    {1, 45, {302, 335, 389, 437, 480}},
    {1, 50, {261, 309, 357, 409, 453}},
    {1, 60, {205, 260, 322, 364, 442}},
    {2, 12, {250, 309, 349, 389, 419}},
    {2, 29, {236, 289, 329, 369, 410}},
    {2, 30, {228, 269, 314, 356, 400}},
    {2, 49, {210, 244, 289, 328, 369}},
    {2, 55, {202, 227, 269, 314, 357}},
    {2, 90, {175, 201, 244, 302, 314}},
};

// Runs both fitness tests once for each table row.
class FitnessTableTest : public ::testing::TestWithParam<FitnessRow> {};

TEST_P(FitnessTableTest, LevelsChangeAtTheLimits)
{
    const FitnessRow &r = GetParam();
    const int *t = r.limits;
    EXPECT_EQ(CalcFitnessLevel(r.sex, r.age, 1), 1);
    EXPECT_EQ(CalcFitnessLevel(r.sex, r.age, t[0] - 1), 1);
    EXPECT_EQ(CalcFitnessLevel(r.sex, r.age, t[0]), 2);
    // Limit Ti is still level i + 1, and one tenth above it starts level i + 2, so the six levels
    // cover every positive value.
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(CalcFitnessLevel(r.sex, r.age, t[i]), i + 1) << "T" << i;
        EXPECT_EQ(CalcFitnessLevel(r.sex, r.age, t[i] + 1), i + 2) << "T" << i;
    }
}

TEST_P(FitnessTableTest, RangeTextsFollowTheLimits)
{
    const FitnessRow &r = GetParam();
    const int *t = r.limits;
    // Formats tenths as one decimal: 330 becomes "33.0".
    const auto ml = [](int v) { return QString::number(v / 10) + QLatin1Char('.') + QString::number(v % 10); };
    EXPECT_EQ(FitnessLevelRangeText(r.sex, r.age, 1), QLatin1Char('<') + ml(t[0]));
    EXPECT_EQ(FitnessLevelRangeText(r.sex, r.age, 2), ml(t[0]) + QLatin1Char('-') + ml(t[1]));
    // From level 3 on, a range starts one tenth above the previous limit, so neighbouring ranges
    // never share a value.
    for (int level = 3; level <= 5; ++level)
        EXPECT_EQ(FitnessLevelRangeText(r.sex, r.age, level),
                  ml(t[level - 2] + 1) + QLatin1Char('-') + ml(t[level - 1]));
    EXPECT_EQ(FitnessLevelRangeText(r.sex, r.age, 6), QLatin1Char('>') + ml(t[4]));
}

INSTANTIATE_TEST_SUITE_P(Rows, FitnessTableTest, ::testing::ValuesIn(kFitnessRows));

TEST(FitnessFunctionsTest, FitnessLevelWorkedExamples)
{
    struct Row { int sex, age, vo2, level; };
    // Age 25 uses the male 20..29 limits: 329 is level 1, 330 level 2, 365 level 3 and 525, above
    // 524, level 6. A VO2 of zero or less gives level 0. For sex 0, the female limits for age 25
    // put 330 one above T2 = 329, so it is level 4.
    const Row rows[] = {
        {1, 25, 329, 1}, {1, 25, 330, 2}, {1, 25, 364, 2}, {1, 25, 365, 3}, {1, 25, 525, 6},
        {2, 65, 315, 6}, {1, 19, 350, 2}, {1, 20, 350, 2},
        {1, 25, 0, 0}, {2, 25, -5, 0},
        // Any sex other than 1 reads the female rows.
        {0, 25, 330, 4}, {-1, 25, 330, 4},
    };
    for (const Row &r : rows)
        EXPECT_EQ(CalcFitnessLevel(r.sex, r.age, r.vo2), r.level) << r.sex << " " << r.age << " " << r.vo2;
}

TEST(FitnessFunctionsTest, RangeTextWorkedExamples)
{
    // These follow the male 20..29 limits: 330, 364, 424, 464 and 524 tenths.
    const char *const expected[] = {"<33.0", "33.0-36.4", "36.5-42.4", "42.5-46.4", "46.5-52.4", ">52.4"};
    for (int level = 1; level <= 6; ++level)
        EXPECT_EQ(FitnessLevelRangeText(1, 25, level), QLatin1String(expected[level - 1]));
    // Here an unknown sex reads the male rows.
    EXPECT_EQ(FitnessLevelRangeText(0, 25, 1), QStringLiteral("<33.0"));
    EXPECT_EQ(FitnessLevelRangeText(-1, 25, 6), QStringLiteral(">52.4"));
    // Ages beyond the table use its last group and ages below it the first: 75 reads the 60+ row
    // and 3 the under-20 row.
    EXPECT_EQ(FitnessLevelRangeText(1, 75, 6), QStringLiteral(">44.2"));
    EXPECT_EQ(FitnessLevelRangeText(1, 3, 1), QStringLiteral("<35.0"));
    // No level (or a stray one) has no range.
    EXPECT_EQ(FitnessLevelRangeText(1, 25, 0), QStringLiteral("*****"));
    EXPECT_EQ(FitnessLevelRangeText(1, 25, 7), QStringLiteral("*****"));
}

TEST(FitnessFunctionsTest, NameTexts)
{
    const char *const levels[] = {"*****", "Very Low", "Low", "Fair", "Good", "Excellent", "Superior", "*****"};
    for (int level = 0; level <= 7; ++level)
        EXPECT_EQ(FitnessLevelName(level), QLatin1String(levels[level]));
    EXPECT_EQ(FitnessLevelName(-1), QStringLiteral("*****"));

    const char *const types[] = {"*****", "Step", "Treadmill", "Cycle", "RMR", "Other", "*****"};
    for (int type = 0; type <= 6; ++type)
        EXPECT_EQ(TestTypeName(type), QLatin1String(types[type]));

    EXPECT_EQ(GenderName(1), QStringLiteral("Male"));
    EXPECT_EQ(GenderName(2), QStringLiteral("Female"));
    EXPECT_EQ(GenderName(0), QStringLiteral("*****"));
    EXPECT_EQ(GenderName(-1), QStringLiteral("*****"));

    const std::pair<int, const char *> ages[] = {
        {0, "<20"}, {19, "<20"}, {20, "20-29"}, {29, "20-29"}, {45, "40-49"}, {59, "50-59"}, {60, ">60"}, {99, ">60"},
    };
    for (const auto &[age, text] : ages)
        EXPECT_EQ(AgeGroupText(age), QLatin1String(text)) << age;
}

TEST(FitnessFunctionsTest, RecoveryPercent)
{
    struct Row { int rec, max, min; float expected; };
    // Every row fits (max - rec) · 100 / (max - min) + 0.5, with an equal max and min counted as a
    // range of 1: (180 - 150) · 100 / 120 + 0.5 = 25.5. Any zero input gives 0.
    const Row rows[] = {
        {150, 180, 60, 25.5f},
        {150, 180, 180, 3000.5f},
        {0, 180, 60, 0.0f}, {150, 0, 60, 0.0f}, {150, 180, 0, 0.0f},
        {170, 180, 60, 8.833333f},   // callers truncate to 8
        {190, 180, 60, -7.833333f},  // recovery above the peak
    };
    for (const Row &r : rows)
        EXPECT_NEAR(CalcRecoveryPercent(r.rec, r.max, r.min), r.expected, 1e-4) << r.rec << " " << r.max << " " << r.min;
    // As views show it: truncated, and "*****" when no recovery heart rate was taken.
    EXPECT_EQ(RecoveryText(170, 180, 60), QStringLiteral("170 (8%)"));
    EXPECT_EQ(RecoveryText(150, 180, 180), QStringLiteral("150 (3000%)"));
    EXPECT_EQ(RecoveryText(0, 180, 60), QStringLiteral("*****"));
}

TEST(FitnessFunctionsTest, DaysToGoal)
{
    struct Row { int pounds, maintenance, floor, exercise; int days; };
    // The rows fit pounds · 3500 / (maintenance - floor + exercise), truncated: 10 · 3500 / 500 =
    // 70 and 35000 / 300 ≈ 116.7 gives 116. A zero deficit and zero pounds both give 0, and a
    // negative goal, a negative deficit or a result above 32767 all give 32767.
    const Row rows[] = {
        {10, 2000, 1500, 0, 70},
        {10, 1500, 1500, 0, 0},
        {-10, 2000, 1500, 0, 32767},
        {10, 1500, 1500, 300, 116},
        {0, 2000, 1500, 0, 0},
        {10, 1400, 1500, 0, 32767},      // below the floor the goal is never reached
        {200, 1510, 1500, 0, 32767},     // 70000 days: never, not a wrapped figure
        {93, 1510, 1500, 0, 32550},
    };
    for (const Row &r : rows)
        EXPECT_EQ(CalcDaysToGoal(r.pounds, r.maintenance, r.floor, r.exercise), r.days) << r.pounds << " " << r.maintenance;
}

TEST(FitnessFunctionsTest, ReadOutNumberTexts)
{
    struct Fixed { int value, decimals; const char *text; };
    // A zero value shows as "*****"; decimals other than 1 to 3 print the plain integer; small
    // values get leading zeros, so 7 with three decimals is "0.007".
    const Fixed fixed[] = {
        {0, 1, "*****"}, {0, 0, "*****"}, {1234, 2, "12.34"}, {1234, 1, "123.4"}, {1234, 3, "1.234"},
        {1234, 0, "1234"}, {1234, 4, "1234"}, {65535, 2, "655.35"}, {5, 2, "0.05"}, {7, 3, "0.007"},
    };
    for (const Fixed &f : fixed)
        EXPECT_EQ(FormatFixedPoint(static_cast<uint16_t>(f.value), f.decimals), QLatin1String(f.text)) << f.value;

    struct Padded { float value; int decimals, width; const char *text; };
    // A decimals count of 9 is not honoured: 3.7 prints with no decimals as "  4".
    const Padded padded[] = {
        {5.2f, 1, 3, " 5.2"}, {35.2f, 1, 3, "35.2"}, {135.2f, 1, 3, "135.2"},
        {72.0f, 0, 3, " 72"}, {7.0f, 0, 3, "  7"}, {172.0f, 0, 3, "172"},
        {35.25f, 1, 3, "35.3"},   // half away from zero, unlike printf
        {0.5f, 0, 1, "1"}, {-2.5f, 0, 3, " -3"},
        {1.2345f, 3, 3, "1.235"}, {1.5f, 2, 4, " 1.50"}, {3.7f, 9, 3, "  4"},
    };
    for (const Padded &p : padded)
        EXPECT_EQ(FormatFloatPadded(p.value, p.decimals, p.width), QLatin1String(p.text)) << p.value << " " << p.decimals;
}

TEST(FitnessFunctionsTest, SubstrateFromRQ)
{
    struct Row { float rq, carbPercent, carbGrams, fatGrams, kcal; };
    // The carb share runs from 0 at RQ 0.70 to 100 at 1.00 and above, and fat is always the rest.
    const Row rows[] = {
        {0.70f, 0.0f, 0.0f, 0.5070f, 4.6775f},
        {0.85f, 50.664f, 0.5788f, 0.2634f, 4.8623f},
        {1.00f, 99.955f, 1.2309f, 0.0002f, 5.0470f},
        {1.10f, 100.0f, 1.6914f, 0.0f, 5.1701f},
    };
    for (const Row &r : rows) {
        EXPECT_NEAR(CarbPercentFromRQ(r.rq), r.carbPercent, 1e-3) << r.rq;
        EXPECT_NEAR(FatPercentFromRQ(r.rq), 100.0f - r.carbPercent, 1e-3) << r.rq;
        EXPECT_NEAR(CarbGramsPerLiterO2(r.rq), r.carbGrams, 1e-4) << r.rq;
        EXPECT_NEAR(FatGramsPerLiterO2(r.rq), r.fatGrams, 1e-4) << r.rq;
        EXPECT_NEAR(KcalPerLiterO2(r.rq), r.kcal, 1e-4) << r.rq;
        // Daily grams are VO2 in ml/min, times 0.001 for litres, times grams per litre, times 1440
        // minutes.
        EXPECT_NEAR(FatGramsPerDay(r.rq, 250.0f), 250 * 0.001 * r.fatGrams * 1440, 0.05f) << r.rq;
        EXPECT_NEAR(CarbGramsPerDay(r.rq, 250.0f), 250 * 0.001 * r.carbGrams * 1440, 0.05) << r.rq;
    }
    // Exact checks at the ends, where the figures are clamped rather than computed.
    EXPECT_EQ(CarbPercentFromRQ(0.70f), 0.0f);
    EXPECT_EQ(CarbPercentFromRQ(1.10f), 100.0f);
    EXPECT_EQ(CarbGramsPerLiterO2(0.70f), 0.0f);
    EXPECT_EQ(FatGramsPerDay(1.10f, 300.0f), 0.0f);
}

} // namespace
