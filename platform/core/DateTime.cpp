#include "DateTime.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <cstdio>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// Milliseconds of the time of day, to the nearest one.
qint64 timeMs(TDateTime dt)
{
    double frac = std::fabs(dt - std::trunc(dt));
    qint64 ms = static_cast<qint64>(frac * kMsPerDay + 0.5);
    if (ms >= 86400000)
        ms = 86399999;
    return ms;
}
}

std::optional<TDateTime> TryEncodeDate(int year, int month, int day)
{
    if (!QDate::isValid(year, month, day) || year < 1 || year > 9999)
        return std::nullopt;
    return static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
}

std::optional<TDateTime> TryEncodeTime(int hour, int min, int sec, int msec)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return std::nullopt;
    return (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / kMsPerDay;
}

TDateTime EncodeDate(int year, int month, int day)
{
    return TryEncodeDate(year, month, day).value_or(0.0);
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    return TryEncodeTime(hour, min, sec, msec).value_or(0.0);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    const double d = EncodeDate(year, month, day);
    const double t = EncodeTime(hour, min, sec, msec);
    return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime dt, int &year, int &month, int &day)
{
    const QDate d = kEpoch.addDays(static_cast<qint64>(std::trunc(dt)));
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec)
{
    qint64 ms = timeMs(dt);
    hour = static_cast<int>(ms / 3600000);
    ms %= 3600000;
    min = static_cast<int>(ms / 60000);
    ms %= 60000;
    sec = static_cast<int>(ms / 1000);
    msec = static_cast<int>(ms % 1000);
}

TDateTime DatePart(TDateTime dt)
{
    return std::trunc(dt);
}

TDateTime TimePart(TDateTime dt)
{
    return std::fabs(dt - std::trunc(dt));
}

TDateTime Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    return EncodeDate(now.date().year(), now.date().month(), now.date().day())
        + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime Date()
{
    return std::trunc(Now());
}

QString FormatDateTimeISO(TDateTime dt)
{
    int y, m, d, h, n, s, ms;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, n, s, ms);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
    return QString::fromLatin1(buf);
}

QString FormatDateISO(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return QString::fromLatin1(buf);
}

QString FormatFileNameStamp(TDateTime dt)
{
    int y, m, d, h, n, s, ms;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, n, s, ms);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d %02d %02d %02d %02d", y, m, d, h, n);
    return QString::fromLatin1(buf);
}

std::optional<TDateTime> ParseDateTimeISO(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3})\\d*)?)?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto date = TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date)
        return std::nullopt;
    if (m.captured(4).isEmpty())
        return *date;
    QString msText = m.captured(7);
    while (!msText.isEmpty() && msText.size() < 3)
        msText += QLatin1Char('0');
    const auto time = TryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                    m.captured(6).isEmpty() ? 0 : m.captured(6).toInt(),
                                    msText.isEmpty() ? 0 : msText.toInt());
    if (!time)
        return std::nullopt;
    return *date >= 0 ? *date + *time : *date - *time;
}

std::optional<TDateTime> ScanDateTime(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // A decimal number after optional white space and sign, as a scanf "%d" reads it.
    auto number = [&](int &out) {
        while (i < n && text[i].isSpace())
            ++i;
        qsizetype j = i;
        const bool negative = j < n && text[j] == QLatin1Char('-');
        if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+')))
            ++j;
        const qsizetype digits = j;
        long long value = 0;
        while (j < n && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9')) {
            if (value < 100000000)
                value = value * 10 + (text[j].unicode() - '0');
            ++j;
        }
        if (j == digits)
            return false;
        i = j;
        out = static_cast<int>(negative ? -value : value);
        return true;
    };
    auto anyChar = [&] {
        if (i >= n)
            return false;
        ++i;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // Each step only runs when the one before it read something, as a scan stops at its first miss.
    (void)(number(y) && anyChar() && number(mo) && anyChar() && number(d) && number(h) && anyChar()
           && number(mi) && anyChar() && number(s));
    const auto date = TryEncodeDate(y, mo, d);
    const auto time = TryEncodeTime(h, mi, s, 0);
    if (!date || !time)
        return std::nullopt;
    return *date >= 0 ? *date + *time : *date - *time;
}

QString FormatLongDateTime(TDateTime dt, bool shortMonth)
{
    static const char *const names[12] = {"January", "February", "March", "April", "May", "June", "July",
                                          "August", "September", "October", "November", "December"};
    if (dt == 0.0)
        return QString();
    int year, month, day, hour, min, sec, msec;
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
    QString name = month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
    if (shortMonth)
        name = name.left(3);
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, " %02d, %04d %02d:%02d ", day, year, h12, min);
    return name + QString::fromLatin1(text) + (hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}
