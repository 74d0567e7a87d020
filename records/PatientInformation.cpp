/*
 * Resets and reads the in-memory test. Clear returns the record to its defaults but keeps the
 * settings and per-sample protocol steps that carry from one test to the next. The weight and
 * height accessors convert the record's 0.1 kg and cm fields. The Has…Data checks scan the timed
 * samples for any positive value of one quantity.
 */
#include "PatientInformation.h"

#include "GeneralFunctions.h"
#include "TestAnalysis.h"

#include <algorithm>
#include <utility>

TPatientInformation::TPatientInformation()
{
    Clear();
}

void TPatientInformation::Clear()
{
    // TESTKEY, T_KEY, P_KEY, T_CATEGORY and VO2_Max_Type start at -1, the value the header treats
    // as "no key"; SaveToDataBase inserts a new row for a TESTKEY of 0 or below.
    TESTKEY = -1;
    DateTime = 0.0;
    Patient = TNameSpace();
    Trainer = TNameSpace();
    Category.clear();
    T_KEY = -1;
    P_KEY = -1;
    T_CATEGORY = -1;
    WATTS_UNIT = 0;
    SPEED_UNIT = 0;
    GRADE_UNIT = 0;
    TRASHED = 0;
    T_UPLOADED = 0;
    APP_ID.clear();
    APP_PIN.clear();
    VO2_Max_Type = -1;

    // WinVer, RZVer, Activity_Fact, MetricUnits, the conditions, Rest_Index and Peak_Index
    // carry over until a loader sets them.
    TPulsavoTestRecord &r = TestRecord;
    const uint16_t activity = r.Activity_Fact;
    const uint8_t metric = r.MetricUnits;
    const uint16_t baro = r.BaroPress, hum = r.RelHum, temp = r.Temp;
    const uint16_t rest = r.Rest_Index, peak = r.Peak_Index;

    // Each sample keeps its workload's step time and text.
    int32_t times[2][kMaxSamples];
    // The descriptions are moved out and back rather than copied, since the reset in between would
    // empty them anyway.
    QString descs[2][kMaxSamples];
    T15SecDataSample *arrays[2] = {r.Timed_15_Second_Data, r.Filtered_15_Second_Data};
    for (int a = 0; a < 2; ++a)
        for (int i = 0; i < kMaxSamples; ++i) {
            times[a][i] = arrays[a][i].WorkLoad.Time;
            descs[a][i] = std::move(arrays[a][i].WorkLoad.Desc);
        }
    // Every other field goes back to its default, including each sample's Watts, Speed and Grade;
    // only the values saved above survive.
    r = TPulsavoTestRecord();
    for (int a = 0; a < 2; ++a)
        for (int i = 0; i < kMaxSamples; ++i) {
            arrays[a][i].WorkLoad.Time = times[a][i];
            arrays[a][i].WorkLoad.Desc = std::move(descs[a][i]);
        }

    r.Activity_Fact = activity;
    r.MetricUnits = metric;
    r.BaroPress = baro;
    r.RelHum = hum;
    r.Temp = temp;
    r.Rest_Index = rest;
    r.Peak_Index = peak;
}

float TPatientInformation::FilteredHR(int index) const
{
    return static_cast<float>(SampleAt(TestRecord, TSampleArray::Filtered, index).HR);
}

float TPatientInformation::WeightKg() const
{
    // Weight_Kg counts 0.1 kg, so 725 gives 72.5; 0 means no weight was entered and reads as 0.
    return TestRecord.Weight_Kg * 0.1f;
}

float TPatientInformation::WeightLb() const
{
    return static_cast<float>(KgTenthsToLb(static_cast<int16_t>(TestRecord.Weight_Kg)));
}

float TPatientInformation::GoalWeightKg() const
{
    return TestRecord.Goal_Weight_Kg * 0.1f;
}

float TPatientInformation::GoalWeightLb() const
{
    return static_cast<float>(KgTenthsToLb(static_cast<int16_t>(TestRecord.Goal_Weight_Kg)));
}

int TPatientInformation::HeightCm() const
{
    return TestRecord.Height_Cm;
}

int TPatientInformation::HeightIn() const
{
    return CmToInch(static_cast<int16_t>(TestRecord.Height_Cm));
}

namespace {
template <typename Pred>
bool anySample(const TPatientInformation &p, Pred pred)
{
    // Only the timed array is scanned, and only its valid samples. The first match ends the scan,
    // so a test without samples reports false.
    const int n = ValidSampleCount(p.TestRecord);
    for (int i = 0; i < n; ++i)
        if (pred(p.TestRecord.Timed_15_Second_Data[i]))
            return true;
    return false;
}
}

bool TPatientInformation::HasCO2Data() const
{
    return anySample(*this, [](const T15SecDataSample &s) { return s.VCO2 > 0; });
}

bool TPatientInformation::HasWattsData() const
{
    return anySample(*this, [](const T15SecDataSample &s) { return s.WorkLoad.Watts > 0; });
}

bool TPatientInformation::HasSpeedData() const
{
    return anySample(*this, [](const T15SecDataSample &s) { return s.WorkLoad.Speed > 0; });
}

bool TPatientInformation::HasGradeData() const
{
    // Only a positive grade counts, so a test run entirely at zero or negative grade reports no
    // grade data.
    return anySample(*this, [](const T15SecDataSample &s) { return s.WorkLoad.Grade > 0; });
}

void TPatientInformation::SetTestTimeNow()
{
    DateTime = Now();
}
