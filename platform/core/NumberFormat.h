#pragma once

#include <QString>

// printf-style formatting with C semantics and '.' as the decimal separator,
// whatever locale the process runs in.
QString FormatC(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
QByteArray FormatCBytes(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Numbers of the results, reports and files by digit patterns "0", "00", "0.0", "0.00",
// "#0.0", ...: '0' is a forced digit, '#' an optional one; the value is rounded half away
// from zero, as the results have always been shown.
QString FormatFloat(const QString &pattern, double value);

// Text to number the way the program's files and edits read them: '.' decimal separator,
// surrounding blanks allowed; false when the text is not a number.
bool TryStrToInt(const QString &text, int &value);
bool TryStrToFloat(const QString &text, double &value);
int StrToIntDef(const QString &text, int def);
double StrToFloatDef(const QString &text, double def);
