#include "GeneralFunctions.h"

#include "PatientInformation.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/ProgramFolder.h"

#include <algorithm>
#include <cctype>
#include <cmath>

int16_t LbToKgTenths(int16_t lb)
{
    return static_cast<int16_t>(static_cast<int32_t>(lb) * 454 / 100);
}

int16_t LbToKgTenthsRounded(int16_t lb)
{
    if (lb == 0)
        return 0;
    const int32_t b = (static_cast<int32_t>(lb) * 454 + 250) / 100;
    return static_cast<int16_t>(b - (b % 5));
}

int32_t KgTenthsToLb(int16_t kgTenths)
{
    return (static_cast<int32_t>(kgTenths) * 22046 + 50000) / 100000;
}

int16_t InchToCm(int16_t inches)
{
    return static_cast<int16_t>((static_cast<int32_t>(inches) * 254 + 50) / 100);
}

int16_t CmToInch(int16_t cm)
{
    return static_cast<int16_t>((static_cast<int32_t>(cm) * 100 + 127) / 254);
}

int16_t CalcBMI(int16_t weightKgTenths, int16_t heightCm)
{
    if (heightCm == 0)
        return 0;
    const int32_t d = (static_cast<int32_t>(heightCm) * heightCm + 5) / 10;
    if (d == 0)
        return 0;
    return static_cast<int16_t>(static_cast<int32_t>(weightKgTenths) * 1000 / d);
}

int16_t VO2ToKcalPerHour(int16_t vo2MlPerMin)
{
    return static_cast<int16_t>(static_cast<int32_t>(vo2MlPerMin) * 5000 / 16667);
}

float VO2ToMETs(float vo2MlPerKgMin)
{
    return static_cast<float>(vo2MlPerKgMin * 0.2857142857142857);
}

float MilesToKm(float miles)
{
    return static_cast<float>(miles * 1.60934);
}

float KmToMiles(float km)
{
    return static_cast<float>(km * 0.6213727366498068);
}

int Median3(int a, int b, int c)
{
    if (a == b || a == c)
        return a;
    if (b == c)
        return b;
    if ((a < b && b < c) || (c < b && b < a))
        return b;
    if ((b < a && a < c) || (c < a && a < b))
        return a;
    return c;
}

int16_t IntLinearInterpolate(int16_t x, int16_t x0, int16_t x1, int16_t y0, int16_t y1)
{
    if (x0 == x1)
        return 0;
    const int32_t num = static_cast<int32_t>(y1) * (x - x0) + static_cast<int32_t>(y0) * (x1 - x);
    return static_cast<int16_t>(num / (static_cast<int32_t>(x1) - x0));
}

float LinearInterpolate(float x, float x0, float x1, float y0, float y1)
{
    const float span = x1 - x0;
    if (span == 0.0f)
        return 0.0f;
    const float a = y0 * (x1 - x);
    const float b = y1 * (x - x0);
    const float num = a + b;
    return num / span;
}

int16_t PercentOfRange(int16_t percent, int16_t top, int16_t base)
{
    // The range is a 16-bit value before it is scaled.
    const int16_t range = static_cast<int16_t>(top - base);
    return static_cast<int16_t>((static_cast<int32_t>(range) * percent + 50) / 100 + base);
}

bool IsWithinPercent(float a, float b, float percent)
{
    const float factor = (percent + 100.0f) * 0.01f;
    const float reach = a * factor;
    return reach >= b;
}

uint16_t GetBigEndianWord(const uint8_t *buffer, uint16_t offset)
{
    return static_cast<uint16_t>(buffer[offset] * 256 + buffer[offset + 1]);
}

int32_t GetBigEndianLong(const uint8_t *buffer, uint16_t offset)
{
    const uint32_t v = (static_cast<uint32_t>(buffer[offset]) << 24)
        | (static_cast<uint32_t>(buffer[offset + 1]) << 16)
        | (static_cast<uint32_t>(buffer[offset + 2]) << 8)
        | static_cast<uint32_t>(buffer[offset + 3]);
    return static_cast<int32_t>(v);
}

namespace {
uint8_t byteAt(const QByteArray &buffer, qsizetype index)
{
    return index < buffer.size() ? static_cast<uint8_t>(buffer.at(index)) : 0;
}
}

uint16_t GetBigEndianWord(const QByteArray &buffer, uint16_t offset)
{
    const uint8_t bytes[2] = {byteAt(buffer, offset), byteAt(buffer, offset + 1)};
    return GetBigEndianWord(bytes, 0);
}

int32_t GetBigEndianLong(const QByteArray &buffer, uint16_t offset)
{
    const uint8_t bytes[4] = {byteAt(buffer, offset), byteAt(buffer, offset + 1),
                              byteAt(buffer, offset + 2), byteAt(buffer, offset + 3)};
    return GetBigEndianLong(bytes, 0);
}

QString FormatPersonName(TNameSpace name, char fill)
{
    QString out;
    const auto putFill = [&](bool withBlank) {
        if (fill == 0)
            return;
        out += QLatin1Char(fill);
        if (withBlank)
            out += QLatin1Char(' ');
    };

    if (!name.First.isEmpty()) {
        out += name.First;
        out += QLatin1Char(' ');
    } else
        putFill(true);

    if (name.MI != 0 && name.MI != ' ') {
        out += QLatin1Char(name.MI);
        out += QLatin1Char(' ');
    }
    else
        putFill(true);

    if (!name.Last.isEmpty())
        out += name.Last;
    else
        putFill(false);
    return out;
}

QString RemoveInvalidFileNameChars(const QString &text)
{
    static const char kInvalid[] = {'\\', '/', ':', '*', '?', '<', '>', '|'};
    QString out = text;
    for (char c : kInvalid)
        out.remove(QLatin1Char(c));
    // A name starting with a dot is a hidden file, which folder listings pass over.
    qsizetype dots = 0;
    while (dots < out.size() && out[dots] == QLatin1Char('.'))
        ++dots;
    return out.mid(dots);
}

QString ShortenFileName(const QString &path)
{
    // POSIX paths have no drive: the root stands where the drive was, and a long
    // path keeps "/.../" and the file name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : path.left(slash + 1);
    const QString name = path.mid(slash + 1);

    QString programFolder = ProgramFolder();
    if (!programFolder.endsWith(QLatin1Char('/')))
        programFolder += QLatin1Char('/');
    if (folder == programFolder)
        return name;
    if (path.size() <= 74)
        return path;
    if (folder.isEmpty())
        return name;
    if (folder == QLatin1String("/"))
        return path;
    if (folder.startsWith(QLatin1Char('/')))
        return QStringLiteral("/.../") + name;
    return QStringLiteral(".../") + name;
}

QString FormatMinutes(float minutes)
{
    // The minutes are whole seconds / 60 in single precision, a hair below the true value
    // for most lengths (63 s gives 62.99998): the nearest second gives them back.
    const long long s = std::llround(double(minutes) * 60.0);
    return FormatC("%lld:%02lld", s / 60, s % 60);
}

QString FormatSeconds(int seconds)
{
    return FormatC("% 2d:%02d", seconds / 60, seconds % 60);
}

namespace {
// One "%d" conversion: blanks, an optional sign, digits. False when no digit follows.
bool scanInt(const QByteArray &text, qsizetype &pos, int64_t &value)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    qsizetype p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p])))
        return false;
    int64_t v = 0;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
        if (v < 1000000000)
            v = v * 10 + (text[p] - '0');
        ++p;
    }
    value = negative ? -v : v;
    pos = p;
    return true;
}
}

int VersionToNumber(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    int64_t parts[3] = {0, 0, 0};
    qsizetype pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= bytes.size() || bytes[pos] != '.')
                break;
            ++pos;
        }
        if (!scanInt(bytes, pos, parts[i]))
            break;
    }
    // Wraps like the 32-bit sum it is instead of overflowing on absurd texts.
    const int64_t n = parts[0] * 10000 + parts[1] * 100 + parts[2];
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(n)));
}

TDateTime SampleIndexToTime(int index)
{
    if (index < 0 || index >= 2400)
        return 0.0;
    return SecondsToTime(index * 15);
}

int TimeToSampleIndex(TDateTime time)
{
    return (TimeToSeconds(time) + 7) / 15;
}

TDateTime SecondsToTime(int seconds)
{
    if (seconds < 0)
        return 0.0;
    return EncodeTime(seconds / 3600, seconds / 60 % 60, seconds % 60, 0);
}

int TimeToSeconds(TDateTime time)
{
    int h, m, s, ms;
    DecodeTime(time, h, m, s, ms);
    return h * 3600 + m * 60 + s;
}

uint16_t DaysToWeeks(uint16_t days)
{
    if (days == 32767)
        return 32767;
    return static_cast<uint16_t>((days + 6) / 7);
}

void DelayWithMessages(int milliseconds)
{
    WaitProcessingEvents(milliseconds);
}

namespace {
// VO2 limits T0..T4 in 0.1 ml/kg/min, by sex (male, female) and age group.
const int16_t kFitnessLimits[2][6][5] = {
    {
        {350, 383, 451, 509, 559}, // up to 19
        {330, 364, 424, 464, 524}, // 20-29
        {315, 354, 409, 449, 494}, // 30-39
        {302, 335, 389, 437, 480}, // 40-49
        {261, 309, 357, 409, 453}, // 50-59
        {205, 260, 322, 364, 442}, // 60 and older
    },
    {
        {250, 309, 349, 389, 419},
        {236, 289, 329, 369, 410},
        {228, 269, 314, 356, 400},
        {210, 244, 289, 328, 369},
        {202, 227, 269, 314, 357},
        {175, 201, 244, 302, 314},
    },
};

const QString kNoValue = QStringLiteral("*****");

int fitnessAgeGroup(int age)
{
    return std::clamp(age / 10 - 1, 0, 5);
}
}

int CalcFitnessLevel(int sex, int age, int vo2)
{
    if (vo2 <= 0)
        return 0;
    const int16_t *t = kFitnessLimits[sex == 1 ? 0 : 1][fitnessAgeGroup(age)];
    if (vo2 < t[0])
        return 1;
    for (int i = 1; i < 5; ++i) {
        if (vo2 <= t[i])
            return i + 1;
    }
    return 6;
}

QString FitnessLevelName(int level)
{
    switch (level) {
    case 1: return QStringLiteral("Very Low");
    case 2: return QStringLiteral("Low");
    case 3: return QStringLiteral("Fair");
    case 4: return QStringLiteral("Good");
    case 5: return QStringLiteral("Excellent");
    case 6: return QStringLiteral("Superior");
    default: return kNoValue;
    }
}

QString FitnessLevelRangeText(int sex, int age, int level)
{
    // Here only code 2 reads the female rows; an unknown sex shows the male ranges.
    const int16_t *t = kFitnessLimits[sex == 2 ? 1 : 0][fitnessAgeGroup(age)];
    const auto ml = [&](int i) { return static_cast<float>(t[i]) * 0.1f; };
    if (level == 1)
        return FormatC("<%0.1f", ml(0));
    if (level == 2)
        return FormatC("%0.1f-%0.1f", ml(0), ml(1));
    if (level >= 3 && level <= 5)
        return FormatC("%0.1f-%0.1f", ml(level - 2) + 0.1f, ml(level - 1));
    if (level == 6)
        return FormatC(">%0.1f", ml(4));
    return kNoValue;
}

QString AgeGroupText(int age)
{
    if (age < 20)
        return QStringLiteral("<20");
    if (age < 60) {
        const int decade = age / 10 * 10;
        return FormatC("%d-%d", decade, decade + 9);
    }
    return QStringLiteral(">60");
}

QString GenderName(int sex)
{
    switch (sex) {
    case 1: return QStringLiteral("Male");
    case 2: return QStringLiteral("Female");
    default: return kNoValue;
    }
}

QString TestTypeName(int testType)
{
    switch (testType) {
    case 1: return QStringLiteral("Step");
    case 2: return QStringLiteral("Treadmill");
    case 3: return QStringLiteral("Cycle");
    case 4: return QStringLiteral("RMR");
    case 5: return QStringLiteral("Other");
    default: return kNoValue;
    }
}

int RecoveryPercent(int recoveryHR, int maxHR, int minHR)
{
    return static_cast<int>(CalcRecoveryPercent(static_cast<uint16_t>(recoveryHR), static_cast<uint16_t>(maxHR),
                                                static_cast<uint16_t>(minHR)));
}

QString RecoveryHeartRateText(int recoveryHR, int maxHR, int minHR)
{
    return FormatC("%d (%d%%)", recoveryHR, RecoveryPercent(recoveryHR, maxHR, minHR));
}

QString RecoveryText(int recoveryHR, int maxHR, int minHR)
{
    return recoveryHR == 0 ? kNoValue : RecoveryHeartRateText(recoveryHR, maxHR, minHR);
}

float CalcRecoveryPercent(uint16_t recoveryHR, uint16_t maxHR, uint16_t minHR)
{
    if (recoveryHR == 0 || maxHR == 0 || minHR == 0)
        return 0.0f;
    const int drop = (static_cast<int>(maxHR) - recoveryHR) * 100;
    if (maxHR == minHR)
        return static_cast<float>(drop) + 0.5f;
    return static_cast<float>(drop) / static_cast<float>(static_cast<int>(maxHR) - minHR) + 0.5f;
}

uint16_t CalcDaysToGoal(int poundsToLose, int maintenanceKcal, int floorKcal, int exerciseKcal)
{
    const int deficit = maintenanceKcal + exerciseKcal - floorKcal;
    if (deficit == 0)
        return 0;
    const int64_t days = static_cast<int64_t>(poundsToLose) * 3500 / deficit;
    // Negative means the goal is never reached; so does anything past 32767 days,
    // which would otherwise wrap into a short, wrong figure.
    if (days < 0 || days > 32767)
        return 32767;
    return static_cast<uint16_t>(days);
}

QString FormatFixedPoint(uint16_t value, int decimals)
{
    if (value == 0)
        return kNoValue;
    switch (decimals) {
    case 1: return FormatC("%0.1f", static_cast<float>(value) * 0.1f);
    case 2: return FormatC("%0.2f", static_cast<float>(value) * 0.01f);
    case 3: return FormatC("%0.3f", static_cast<float>(value) * 0.001f);
    default: return FormatC("%0.0f", static_cast<float>(value));
    }
}

QString FormatFloatPadded(float value, int decimals, int width)
{
    static const char *const kPatterns[] = {"0", "0.0", "0.00", "0.000"};
    const bool withDecimals = decimals >= 1 && decimals <= 3;
    QString text = FormatFloat(QLatin1String(withDecimals ? kPatterns[decimals] : kPatterns[0]), value);
    // The decimal point takes no digit place on the read-outs.
    const int point = withDecimals ? 1 : 0;
    while (text.size() - point < width)
        text.prepend(QLatin1Char(' '));
    return text;
}

float CarbPercentFromRQ(float rq)
{
    const float carb = static_cast<float>(-87.325 * rq * rq + 490.16 * rq - 302.88);
    return std::clamp(carb, 0.0f, 100.0f);
}

float FatPercentFromRQ(float rq)
{
    return 100.0f - CarbPercentFromRQ(rq);
}

float CarbGramsPerLiterO2(float rq)
{
    const float g = static_cast<float>(1.0287 * rq * rq + 2.4444 * rq - 2.2422);
    return std::max(g, 0.0f);
}

float FatGramsPerLiterO2(float rq)
{
    const float g = static_cast<float>(-0.4347 * rq * rq - 0.9505 * rq + 1.3854);
    return std::max(g, 0.0f);
}

float KcalPerLiterO2(float rq)
{
    return static_cast<float>(-0.0008 * rq * rq + 1.2331 * rq + 3.8147);
}

float FatGramsPerDay(float rq, float vo2MlPerMin)
{
    return static_cast<float>(vo2MlPerMin * 0.001 * FatGramsPerLiterO2(rq) * 1440);
}

float CarbGramsPerDay(float rq, float vo2MlPerMin)
{
    return static_cast<float>(vo2MlPerMin * 0.001 * CarbGramsPerLiterO2(rq) * 1440);
}
