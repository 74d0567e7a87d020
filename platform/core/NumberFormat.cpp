#include "NumberFormat.h"

#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {
// Switches the calling thread (not the process) to the C locale for the scope.
class CLocaleScope
{
public:
    CLocaleScope()
    {
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        m_old = uselocale(cLocale);
    }
    ~CLocaleScope() { uselocale(m_old); }

private:
    locale_t m_old;
};

QByteArray vformat(const char *format, va_list args)
{
    CLocaleScope scope;
    char stackBuf[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(stackBuf, sizeof stackBuf, format, copy);
    va_end(copy);
    if (n < 0)
        return QByteArray();
    if (n < static_cast<int>(sizeof stackBuf))
        return QByteArray(stackBuf, n);
    QByteArray big(n + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    big.resize(n);
    return big;
}
}

QString FormatC(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const QByteArray out = vformat(format, args);
    va_end(args);
    return QString::fromUtf8(out);
}

QByteArray FormatCBytes(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const QByteArray out = vformat(format, args);
    va_end(args);
    return out;
}

QString FormatFloat(const QString &pattern, double value)
{
    int point = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
    const int minIntDigits = static_cast<int>(intPart.count(QLatin1Char('0')));
    const int minDecimals = static_cast<int>(fracPart.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + static_cast<int>(fracPart.count(QLatin1Char('#')));

    if (std::isnan(value) || std::isinf(value))
        return QStringLiteral("NAN");

    // The exact decimal expansion well past the kept digits, then a decimal half-away rounding.
    std::string digits;
    {
        CLocaleScope scope;
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.*f", maxDecimals + 30, std::fabs(value));
        digits = buf;
    }
    const std::size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string frac = digits.substr(dot + 1);
    const bool roundUp = frac[maxDecimals] >= '5';
    frac.resize(maxDecimals);
    std::string all = whole + frac;
    if (roundUp) {
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[i] == '9') {
            all[i] = '0';
            --i;
        }
        if (i < 0)
            all.insert(all.begin(), '1');
        else
            ++all[i];
    }
    whole = all.substr(0, all.size() - maxDecimals);
    frac = all.substr(all.size() - maxDecimals);
    while (static_cast<int>(frac.size()) > minDecimals && frac.back() == '0')
        frac.pop_back();
    // Leading zeros down to the pattern's forced digits.
    std::size_t firstNonZero = whole.find_first_not_of('0');
    if (firstNonZero == std::string::npos)
        whole.clear();
    else
        whole = whole.substr(firstNonZero);
    while (static_cast<int>(whole.size()) < minIntDigits)
        whole.insert(whole.begin(), '0');

    const bool isZero = whole.find_first_not_of('0') == std::string::npos
        && frac.find_first_not_of('0') == std::string::npos;
    std::string out = whole;
    if (!frac.empty())
        out += "." + frac;
    if (out.empty())
        out = "0";
    if (value < 0 && !isZero)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.c_str());
}

bool TryStrToInt(const QString &text, int &value)
{
    bool ok = false;
    const QString t = text.trimmed();
    int v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toInt(&ok, 16);
    else
        v = t.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

bool TryStrToFloat(const QString &text, double &value)
{
    const QByteArray t = text.trimmed().toLatin1();
    if (t.isEmpty())
        return false;
    CLocaleScope scope;
    char *end = nullptr;
    const double v = std::strtod(t.constData(), &end);
    if (end != t.constData() + t.size() || std::isnan(v) || std::isinf(v))
        return false;
    value = v;
    return true;
}

int StrToIntDef(const QString &text, int def)
{
    int v = def;
    return TryStrToInt(text, v) ? v : def;
}

double StrToFloatDef(const QString &text, double def)
{
    double v = def;
    return TryStrToFloat(text, v) ? v : def;
}
