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
// A file name from user text: without the characters no file name may hold, and never a
// hidden name (no leading dots).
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

// Fitness level 1..6 from sex, age and VO2 in 0.1 ml/kg/min; 0 without a VO2.
int CalcFitnessLevel(int sex, int age, int vo2);
QString FitnessLevelName(int level);
// The VO2 range of a level in ml/kg/min, e.g. "36.5-42.4"; "*****" outside 1..6.
QString FitnessLevelRangeText(int sex, int age, int level);
QString AgeGroupText(int age);
QString GenderName(int sex);
QString TestTypeName(int testType);

// Heart-rate recovery in percent, already rounded up by 0.5 for callers that truncate.
float CalcRecoveryPercent(uint16_t recoveryHR, uint16_t maxHR, uint16_t minHR);
// The recovery percent as every view shows it: rounded once, by truncating the above.
int RecoveryPercent(int recoveryHR, int maxHR, int minHR);
// "150 (25%)": a recovery heart rate with its recovery percent.
QString RecoveryHeartRateText(int recoveryHR, int maxHR, int minHR);
// The same, or "*****" when no recovery heart rate was taken (0).
QString RecoveryText(int recoveryHR, int maxHR, int minHR);
// Days to lose the pounds at the daily deficit; 32767 means never.
uint16_t CalcDaysToGoal(int poundsToLose, int maintenanceKcal, int floorKcal, int exerciseKcal);

// Scaled integer as text with 1 to 3 decimals (other values: none); 0 shows as "*****".
QString FormatFixedPoint(uint16_t value, int decimals);
// Rounded half away from zero with 0..3 decimals, blanks in front up to width digits.
QString FormatFloatPadded(float value, int decimals, int width);

// Substrate use at a respiratory quotient (a ratio: 0.85, not 85).
float CarbPercentFromRQ(float rq);
float FatPercentFromRQ(float rq);
float CarbGramsPerLiterO2(float rq);
float FatGramsPerLiterO2(float rq);
float KcalPerLiterO2(float rq);
float FatGramsPerDay(float rq, float vo2MlPerMin);
float CarbGramsPerDay(float rq, float vo2MlPerMin);
