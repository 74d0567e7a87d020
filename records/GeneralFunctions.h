#pragma once

#include "platform/core/DateTime.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct TNameSpace;

// Program-wide conversions, arithmetic and texts. Integer functions work on the
// records' 16-bit fields and compute in 32 bits; integer division truncates toward zero.

// Unit conversions (weights in 0.1 kg, heights in cm, as the records store them).
int16_t LbToKgTenths(int16_t lb);
int16_t LbToKgTenthsRounded(int16_t lb);
int32_t KgTenthsToLb(int16_t kgTenths);
int16_t InchToCm(int16_t inches);
int16_t CmToInch(int16_t cm);
// BMI × 10 from weight in 0.1 kg and height in cm; 0 without a height.
int16_t CalcBMI(int16_t weightKgTenths, int16_t heightCm);
int16_t VO2ToKcalPerHour(int16_t vo2MlPerMin);
float VO2ToMETs(float vo2MlPerKgMin);
float MilesToKm(float miles);
float KmToMiles(float km);

// Arithmetic.
int Median3(int a, int b, int c);
int16_t IntLinearInterpolate(int16_t x, int16_t x0, int16_t x1, int16_t y0, int16_t y1);
float LinearInterpolate(float x, float x0, float x1, float y0, float y1);
int16_t PercentOfRange(int16_t percent, int16_t top, int16_t base);
bool IsWithinPercent(float a, float b, float percent);

// Device memory: the device stores its records big-endian. The caller reads the
// word as signed or unsigned as its field is.
uint16_t GetBigEndianWord(const uint8_t *buffer, uint16_t offset);
int32_t GetBigEndianLong(const uint8_t *buffer, uint16_t offset);
// The same on a buffer that may be shorter than the record (a cut-off read):
// bytes past its end read as 0 instead of running off the buffer.
uint16_t GetBigEndianWord(const QByteArray &buffer, uint16_t offset);
int32_t GetBigEndianLong(const QByteArray &buffer, uint16_t offset);

// Texts.
QString FormatPersonName(TNameSpace name, char fill);
QString RemoveInvalidFileNameChars(const QString &text);
QString ShortenFileName(const QString &path);
QString FormatMinutes(float minutes);
QString FormatSeconds(int seconds);
// "a.b.c" as a × 10000 + b × 100 + c; missing parts count as 0.
int VersionToNumber(const QString &text);

// Times of day as date-time fractions; a sample covers 15 seconds.
TDateTime SampleIndexToTime(int index);
int TimeToSampleIndex(TDateTime time);
TDateTime SecondsToTime(int seconds);
int TimeToSeconds(TDateTime time);
// Rounded up; 32767 (never) stays 32767.
uint16_t DaysToWeeks(uint16_t days);

// Waits while the event loop keeps running; any event handler may run meanwhile.
void DelayWithMessages(int milliseconds);
