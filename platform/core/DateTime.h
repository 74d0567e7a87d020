#pragma once

#include <QString>
#include <optional>

// The date-time value of test records and files: days since 1899-12-30, the fraction being
// the time of day.
using TDateTime = double;

// Converts a calendar date; nullopt when the date does not exist.
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
// Converts a time of day; nullopt outside 0:00:00.000 .. 23:59:59.999.
std::optional<TDateTime> TryEncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDate(int year, int month, int day);              // 0 when invalid
TDateTime EncodeTime(int hour, int min, int sec, int msec);      // 0 when invalid
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec = 0);

void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec);

TDateTime DatePart(TDateTime dt);
TDateTime TimePart(TDateTime dt);

// Local date and time now.
TDateTime Now();
TDateTime Date();

// Fixed texts used by files and the database, independent of the locale.
QString FormatDateTimeISO(TDateTime dt);   // "yyyy-mm-dd hh:nn:ss"
QString FormatDateISO(TDateTime dt);       // "yyyy-mm-dd"
QString FormatFileNameStamp(TDateTime dt); // "yyyy mm dd hh nn", for names of files
// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:nn" or "yyyy-mm-dd hh:nn:ss" (also with 'T' or fractional seconds).
std::optional<TDateTime> ParseDateTimeISO(const QString &text);
// Reads a stored date-time as older databases hold it: year, month and day, white space, hour,
// minute and second, with any one character between the numbers ("2010-05-05 10.20.30").
// Missing numbers count as 0, so a date alone is midnight; nullopt when it makes no date or time.
std::optional<TDateTime> ScanDateTime(const QString &text);

// "mmmm dd, yyyy hh:nn am/pm" (shortMonth: "mmm"), the hour counting 12 to 11 with its half of
// the day after it; the empty text for the date 0, which stands for no date at all.
QString FormatLongDateTime(TDateTime dt, bool shortMonth = false);
