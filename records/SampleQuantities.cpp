#include "SampleQuantities.h"

#include "GeneralFunctions.h"
#include "PatientInformation.h"
#include "TestAnalysis.h"
#include "platform/core/NumberFormat.h"

#include <algorithm>

namespace {

const T15SecDataSample &Filtered(const TPatientInformation &p, int index)
{
    return SampleAt(p.TestRecord, TSampleArray::Filtered, index);
}

// RER × 100 of two key values (VO2 and VCO2 in the same unit).
int RERTimes100(int vo2, int vco2)
{
    const float a = static_cast<float>(vo2);
    if (a <= 0.0f)
        return 0;
    const float ratio = static_cast<float>(vco2) / a;
    const float percent = ratio * 100.0f;
    return static_cast<int>(percent);
}

// METs × 10 of a VO2 in ml/kg/min.
int METsTimes10(float vo2PerKg)
{
    const float mets = VO2ToMETs(vo2PerKg);
    return static_cast<int>(mets * 10.0f);
}

// METs × 10 of a VO2 in 0.1 ml/kg/min.
int METsTimes10OfTenths(int vo2Tenths)
{
    return METsTimes10(static_cast<float>(vo2Tenths) * 0.1f);
}

// Codes 0..15: the four key points of VO2, VCO2, heart rate and calories. A threshold the
// user set with a marker reads the filtered sample there instead of the stored value.
int KeyPointValue(const TPatientInformation &p, int code)
{
    const TPulsavoTestRecord &r = p.TestRecord;
    const bool manualVT = r.Usr_VT_Index != 0;
    const bool manualAT = r.Usr_AT_Index != 0;
    // The filtered per-kg values fall back to the plain VO2 and VCO2 when no weight is set.
    auto perKg = [](float value) { return static_cast<int>(value * 10.0f); };

    switch (code) {
    case tvMinVO2: return r.MIN_VO2;
    case tvVtVO2: return manualVT ? perKg(p.FilteredVO2PerKg(r.Usr_VT_Index)) : r.VT_VO2;
    case tvAtVO2: return manualAT ? perKg(p.FilteredVO2PerKg(r.Usr_AT_Index)) : r.AT_VO2;
    case tvMaxVO2: return r.MAX_VO2;
    case tvMinVCO2: return r.MIN_VCO2;
    case tvVtVCO2: return manualVT ? perKg(p.FilteredVCO2PerKg(r.Usr_VT_Index)) : r.VT_VCO2;
    case tvAtVCO2: return manualAT ? perKg(p.FilteredVCO2PerKg(r.Usr_AT_Index)) : r.AT_VCO2;
    case tvMaxVCO2: return r.MAX_VCO2;
    case tvMinHR: return r.MIN_HeartRate;
    case tvVtHR: return manualVT ? static_cast<int>(p.FilteredHR(r.Usr_VT_Index)) : r.VT_HeartRate;
    case tvAtHR: return manualAT ? static_cast<int>(p.FilteredHR(r.Usr_AT_Index)) : r.AT_HeartRate;
    case tvMaxHR: return r.MAX_HeartRate;
    case tvMinCal: return r.MIN_Calories;
    case tvVtCal: return manualVT ? static_cast<int>(p.FilteredCal(r.Usr_VT_Index)) : r.VT_Calories;
    case tvAtCal: return manualAT ? static_cast<int>(p.FilteredCal(r.Usr_AT_Index)) : r.AT_Calories;
    case tvMaxCal: return r.MAX_Calories;
    default: return 0;
    }
}

// Key points 0 rest, 1 VT, 2 AT, 3 peak of one quantity (first code of its four).
struct TKeyPoints {
    int Value[4];
};

TKeyPoints KeyPoints(const TPatientInformation &p, int firstCode)
{
    TKeyPoints k;
    for (int i = 0; i < 4; ++i)
        k.Value[i] = KeyPointValue(p, firstCode + i);
    return k;
}

// The pair of key points whose line serves the value v, given as indices 0..3.
// When the AT lies within 10 % of the peak heart rate the AT point is skipped.
struct TSegment {
    int Lower;
    int Upper;
};

TSegment ChooseSegment(const TKeyPoints &x, float v, bool nearPeak)
{
    if (v >= static_cast<float>(x.Value[2]))
        return {nearPeak ? 1 : 2, 3};
    if (v < static_cast<float>(x.Value[1]))
        return {0, 1};
    return {1, nearPeak ? 3 : 2};
}

bool ATNearPeak(const TKeyPoints &hr)
{
    return IsWithinPercent(static_cast<float>(hr.Value[2]), static_cast<float>(hr.Value[3]), 10.0f);
}

int QuantityAtHeartRate(const TPatientInformation &p, int heartRate, int firstCode)
{
    const TKeyPoints hr = KeyPoints(p, tvMinHR);
    const TKeyPoints q = KeyPoints(p, firstCode);
    const float h = static_cast<float>(heartRate);
    const TSegment s = ChooseSegment(hr, h, ATNearPeak(hr));
    return static_cast<int>(LinearInterpolate(h,
                                              static_cast<float>(hr.Value[s.Lower]),
                                              static_cast<float>(hr.Value[s.Upper]),
                                              static_cast<float>(q.Value[s.Lower]),
                                              static_cast<float>(q.Value[s.Upper])));
}

} // namespace

float TPatientInformation::CalcSampleQuantity(const T15SecDataSample &s, int quantity) const
{
    const float weight = WeightKg();
    switch (quantity) {
    case sqVO2: return static_cast<float>(s.VO2);
    case sqVCO2: return static_cast<float>(s.VCO2);
    case sqVeVO2: return static_cast<float>(s.VeVO2) * 0.01f;
    case sqVeVCO2: return static_cast<float>(s.VeVCO2) * 0.01f;
    case sqFeO2: return static_cast<float>(s.FeO2) * 0.01f;
    case sqFeCO2: return static_cast<float>(s.FeCO2) * 0.01f;
    case sqVE: return static_cast<float>(s.VE) * 4.0f * 0.01f;   // stored in 0.04 L/min
    case sqHR: return static_cast<float>(s.HR);
    case sqDelta: return static_cast<float>(s.Delta);
    case sqVO2PerKg: return weight > 0.0f ? static_cast<float>(s.VO2) / weight : 0.0f;
    case sqVCO2PerKg: return weight > 0.0f ? static_cast<float>(s.VCO2) / weight : 0.0f;
    case sqRER: return s.VO2 > 0 ? static_cast<float>(s.VCO2) / static_cast<float>(s.VO2) : 0.0f;
    case sqVO2PerHR: return s.HR > 0 ? static_cast<float>(s.VO2) / static_cast<float>(s.HR) : 0.0f;
    case sqVCO2PerHR: return s.HR > 0 ? static_cast<float>(s.VCO2) / static_cast<float>(s.HR) : 0.0f;
    case sqWatts: return s.WorkLoad.Watts;
    case sqSpeed: return s.WorkLoad.Speed;
    case sqGrade: return s.WorkLoad.Grade;
    default: return 0.0f;   // the running averages need their neighbours
    }
}

float TPatientInformation::GetSampleValue(int index, int quantity, bool filtered) const
{
    if (index < 0 || index >= ValidSampleCount(TestRecord))
        return 0.0f;

    // The running averages always read the measured samples, up to four ending at index.
    auto average = [&](int16_t T15SecDataSample::*field) {
        const int first = std::max(0, index - 3);
        int sum = 0;
        for (int i = first; i <= index; ++i)
            sum += TestRecord.Timed_15_Second_Data[i].*field;
        return static_cast<float>(sum) / static_cast<float>(index - first + 1);
    };
    switch (quantity) {
    case sqVO2Avg4:
        return average(&T15SecDataSample::VO2);
    case sqVCO2Avg4:
        return average(&T15SecDataSample::VCO2);
    case sqRERAvg4: {
        const float vo2 = average(&T15SecDataSample::VO2);
        return vo2 > 0.0f ? average(&T15SecDataSample::VCO2) / vo2 : 0.0f;
    }
    default:
        break;
    }
    const T15SecDataSample &s = filtered ? TestRecord.Filtered_15_Second_Data[index]
                                         : TestRecord.Timed_15_Second_Data[index];
    return CalcSampleQuantity(s, quantity);
}

namespace {

// The extreme of a quantity over the test, or over its exercise part only (up to the
// first later sample in recovery). Sample 0 always counts.
template <typename Better>
float SampleExtreme(const TPatientInformation &p, int quantity, bool filtered, bool wholeTest,
                    Better better)
{
    const int n = ValidSampleCount(p.TestRecord);
    if (n == 0)
        return 0.0f;
    const T15SecDataSample *a = filtered ? p.TestRecord.Filtered_15_Second_Data
                                         : p.TestRecord.Timed_15_Second_Data;
    float result = p.CalcSampleQuantity(a[0], quantity);
    for (int i = 1; i < n; ++i) {
        if (!wholeTest && a[i].Mode >= 3)
            break;
        const float v = p.CalcSampleQuantity(a[i], quantity);
        if (better(v, result))
            result = v;
    }
    return result;
}

} // namespace

float TPatientInformation::SampleMaximum(int quantity, bool filtered, bool wholeTest) const
{
    return SampleExtreme(*this, quantity, filtered, wholeTest,
                         [](float v, float best) { return v > best; });
}

float TPatientInformation::SampleMinimum(int quantity, bool filtered, bool wholeTest) const
{
    return SampleExtreme(*this, quantity, filtered, wholeTest,
                         [](float v, float best) { return v < best; });
}

float TPatientInformation::FilteredVO2PerKg(int index) const
{
    const float vo2 = static_cast<float>(Filtered(*this, index).VO2);
    if (TestRecord.Weight_Kg == 0)
        return vo2;
    return vo2 * 10.0f / static_cast<float>(TestRecord.Weight_Kg);
}

float TPatientInformation::FilteredVCO2PerKg(int index) const
{
    const float vco2 = static_cast<float>(Filtered(*this, index).VCO2);
    if (TestRecord.Weight_Kg == 0)
        return vco2;
    return vco2 * 10.0f / static_cast<float>(TestRecord.Weight_Kg);
}

float TPatientInformation::FilteredCal(int index) const
{
    return static_cast<float>(VO2ToKcalPerHour(Filtered(*this, index).VO2));
}

int TPatientInformation::GetThresholdValue(int code)
{
    const TPulsavoTestRecord &r = TestRecord;
    if (code >= tvMinVO2 && code <= tvMaxCal)
        return KeyPointValue(*this, code);

    const int predictedMax = 220 - r.Age;
    switch (code) {
    case tvRec1HR: return r.Rec_1_HR;
    case tvRec2HR: return r.Rec_2_HR;
    case tvRec1VO2: return r.Rec_1_VO2;
    case tvRec2VO2: return r.Rec_2_VO2;
    case tvRec1Pct:
    case tvRec1HRPct:
        return r.Rec_1_HR == 0 ? 0 : RecoveryPercent(r.Rec_1_HR, r.MAX_HeartRate, r.MIN_HeartRate);
    case tvRec2Pct:
    case tvRec2HRPct:
        return r.Rec_2_HR == 0 ? 0 : RecoveryPercent(r.Rec_2_HR, r.MAX_HeartRate, r.MIN_HeartRate);
    case tvFitnessLevel: {
        const int level = CalcFitnessLevel(r.Gender, r.Age, r.MAX_VO2);
        TestRecord.FitnessLevel = static_cast<uint16_t>(level);
        return level;
    }
    case tvMinRER:
    case tvVtRER:
    case tvAtRER:
    case tvMaxRER: {
        const int point = code - tvMinRER;
        return RERTimes100(KeyPointValue(*this, tvMinVO2 + point),
                           KeyPointValue(*this, tvMinVCO2 + point));
    }
    case tvPredMaxHR: return predictedMax;
    case tvExtVO2: return VO2AtHeartRate(predictedMax);
    case tvExtVCO2: return VCO2AtHeartRate(predictedMax);
    case tvExtCal: return CalAtHeartRate(predictedMax);
    case tvExtRER: return RERTimes100(VO2AtHeartRate(predictedMax), VCO2AtHeartRate(predictedMax));
    case tvExtFitnessLevel:
        // A test that reached 85 % of the predicted maximum is rated on the extrapolated VO2.
        if (static_cast<float>(r.MAX_HeartRate) >= 0.85f * static_cast<float>(predictedMax))
            return CalcFitnessLevel(r.Gender, r.Age, VO2AtHeartRate(predictedMax));
        return GetThresholdValue(tvFitnessLevel);
    case tvExtMETs:
        if (r.MAX_VO2 <= 0)
            return 0;
        return METsTimes10OfTenths(VO2AtHeartRate(predictedMax));
    case tvMaxMETs:
        if (r.MAX_VO2 <= 0)
            return 0;
        return METsTimes10OfTenths(r.MAX_VO2);
    case tvAtMETs:
        if (r.Usr_AT_Index != 0)
            return METsTimes10(FilteredVO2PerKg(r.Usr_AT_Index));
        return METsTimes10OfTenths(r.AT_VO2);
    case tvVtMETs:
        if (r.Usr_VT_Index != 0)
            return METsTimes10(FilteredVO2PerKg(r.Usr_VT_Index));
        return METsTimes10OfTenths(r.VT_VO2);
    case tvMinMETs:
        if (r.MIN_VO2 <= 0)
            return 0;
        return METsTimes10OfTenths(r.MIN_VO2);
    default:
        return 0;
    }
}

QString TPatientInformation::ThresholdValueText(int code, const QString &fallback)
{
    const int value = GetThresholdValue(code);
    if (value == 0 || code > tvMaxRER)
        return fallback;
    switch (code) {
    case tvMinVO2: case tvVtVO2: case tvAtVO2: case tvMaxVO2:
    case tvMinVCO2: case tvVtVCO2: case tvAtVCO2: case tvMaxVCO2:
    case tvRec1VO2: case tvRec2VO2:
        return FormatFloat(QStringLiteral("0.0"), value * 0.1);
    case tvRec1HRPct:
        return RecoveryHeartRateText(TestRecord.Rec_1_HR, TestRecord.MAX_HeartRate, TestRecord.MIN_HeartRate);
    case tvRec2HRPct:
        return RecoveryHeartRateText(TestRecord.Rec_2_HR, TestRecord.MAX_HeartRate, TestRecord.MIN_HeartRate);
    case tvFitnessLevel:
        return FitnessLevelName(TestRecord.FitnessLevel);
    case tvMinRER: case tvVtRER: case tvAtRER: case tvMaxRER:
        return FormatFloat(QStringLiteral("0.00"), value * 0.01);
    default:
        return FormatFloat(QStringLiteral("0"), value);
    }
}

int TPatientInformation::VO2AtHeartRate(int heartRate) const
{
    return QuantityAtHeartRate(*this, heartRate, tvMinVO2);
}

int TPatientInformation::VCO2AtHeartRate(int heartRate) const
{
    return QuantityAtHeartRate(*this, heartRate, tvMinVCO2);
}

int TPatientInformation::CalAtHeartRate(int heartRate) const
{
    return QuantityAtHeartRate(*this, heartRate, tvMinCal);
}

float TPatientInformation::RERAtHeartRate(int heartRate) const
{
    const TKeyPoints hr = KeyPoints(*this, tvMinHR);
    const TKeyPoints vo2 = KeyPoints(*this, tvMinVO2);
    const TKeyPoints vco2 = KeyPoints(*this, tvMinVCO2);
    const float h = static_cast<float>(heartRate);
    const TSegment s = ChooseSegment(hr, h, ATNearPeak(hr));
    auto rer = [&](int point) {
        if (vo2.Value[point] <= 0)
            return 0.0f;
        return static_cast<float>(vco2.Value[point]) / static_cast<float>(vo2.Value[point]);
    };
    float r0 = rer(s.Lower);
    const float r1 = rer(s.Upper);
    // Below the VT the RER is not allowed to fall as the effort rises: the lower end is
    // brought under the upper one.
    if (heartRate < TestRecord.VT_HeartRate) {
        if (r0 > r1)
            r0 = 0.85f;
        if (r0 > r1)
            r0 = r1 - 0.05f;
    }
    return LinearInterpolate(h, static_cast<float>(hr.Value[s.Lower]),
                             static_cast<float>(hr.Value[s.Upper]), r0, r1);
}

int TPatientInformation::HeartRateAtVO2(int vo2) const
{
    const TKeyPoints hr = KeyPoints(*this, tvMinHR);
    const TKeyPoints v = KeyPoints(*this, tvMinVO2);
    const float x = static_cast<float>(vo2);
    const TSegment s = ChooseSegment(v, x, ATNearPeak(hr));
    return static_cast<int>(LinearInterpolate(x,
                                              static_cast<float>(v.Value[s.Lower]),
                                              static_cast<float>(v.Value[s.Upper]),
                                              static_cast<float>(hr.Value[s.Lower]),
                                              static_cast<float>(hr.Value[s.Upper])));
}

void TPatientInformation::RecalcKeyPoints()
{
    TPulsavoTestRecord &r = TestRecord;
    const int count = r.Samples;
    const int lowest = FindLowestVeVO2Index(r, count, TSampleArray::Measured);
    r.Peak_Index = static_cast<uint16_t>(FindPeakIndex(r, lowest, count, TSampleArray::Measured));
    r.Rest_Index = static_cast<uint16_t>(FindRestIndex(r, 0, count, TSampleArray::Measured));

    if (r.Weight_Kg == 0)
        return;
    auto perKg = [&](TSampleArray which, int index) {
        const float vo2 = static_cast<float>(SampleAt(r, which, index).VO2);
        return static_cast<int16_t>(static_cast<int32_t>(
            vo2 * 100.0f / static_cast<float>(r.Weight_Kg) + 0.5f));
    };
    r.MIN_VO2 = perKg(TSampleArray::Filtered, r.Rest_Index);
    r.MAX_VO2 = perKg(TSampleArray::Measured, r.Peak_Index);
    r.VT_VO2 = perKg(TSampleArray::Filtered, r.VT_Index);
    r.AT_VO2 = perKg(TSampleArray::Filtered, r.AT_Index);
}
