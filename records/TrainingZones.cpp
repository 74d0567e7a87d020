#include "TrainingZones.h"

#include "GeneralFunctions.h"
#include "PatientInformation.h"
#include "SampleQuantities.h"

#include <utility>

namespace {

// p percent of the way from base to top; the percent counts in whole units.
int16_t Percent(float p, int top, int base)
{
    return PercentOfRange(static_cast<int16_t>(static_cast<int>(p)), static_cast<int16_t>(top),
                          static_cast<int16_t>(base));
}

} // namespace

float ActivityFactor(int activityLevel, int gender)
{
    static constexpr float kMen[] = {0.2f, 0.3f, 0.4f, 0.5f, 0.7f};
    static constexpr float kWomen[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f};
    const bool male = gender == 1;
    if (activityLevel < alInactive || activityLevel > alVeryActive)
        return male ? 0.3f : 0.2f;
    return male ? kMen[activityLevel] : kWomen[activityLevel];
}

float TPatientInformation::ActivityFactor() const
{
    return ::ActivityFactor(TestRecord.Activity_Fact, TestRecord.Gender);
}

void TPatientInformation::CalcHeartRateZones(int method, float p0, float p1, float p2, float p3,
                                             float p4, bool useEstimatedMax)
{
    TPulsavoTestRecord &r = TestRecord;
    auto tv = [this](int code) { return GetThresholdValue(code); };

    if (method >= zmVO2Reserve && method <= zmHRAnaerobicThreshold) {
        const float percents[5] = {p0, p1, p2, p3, p4};
        int16_t bounds[5];
        for (int i = 0; i < 5; ++i) {
            const float p = percents[i];
            int bound = 0;
            switch (method) {
            case zmVO2Reserve:
                bound = HeartRateAtVO2(Percent(p, useEstimatedMax ? tv(tvExtVO2) : tv(tvMaxVO2),
                                               tv(tvMinVO2)));
                break;
            case zmHRReserve:
                bound = Percent(p, useEstimatedMax ? tv(tvPredMaxHR) : tv(tvMaxHR), tv(tvMinHR));
                break;
            case zmVO2Max:
                bound = HeartRateAtVO2(Percent(p, useEstimatedMax ? tv(tvExtVO2) : tv(tvMaxVO2), 0));
                break;
            case zmHRMax:
                bound = Percent(p, useEstimatedMax ? tv(tvPredMaxHR) : tv(tvMaxHR), 0);
                break;
            case zmHRAnaerobicThreshold:
                bound = Percent(p, tv(tvAtHR), 0);
                break;
            }
            bounds[i] = static_cast<int16_t>(bound);
        }
        // Neighbouring zones share their bound.
        for (int z = 0; z < kZoneCount; ++z) {
            r.HR_Zone[z].Low = bounds[z];
            r.HR_Zone[z].High = bounds[z + 1];
            r.Cal_Zone[z].Low = static_cast<int16_t>(CalAtHeartRate(bounds[z]));
            r.Cal_Zone[z].High = static_cast<int16_t>(CalAtHeartRate(bounds[z + 1]));
        }
        return;
    }

    // Low runs from rest to the VT, Moderate from the VT to the AT, High from the AT to 75 %
    // of the way to the peak, Peak from there on; calories come from their own key values.
    int hrTop = tv(tvMaxHR);
    int calTop = tv(tvMaxCal);
    if (useEstimatedMax && tv(tvPredMaxHR) > tv(tvMaxHR)) {
        hrTop = tv(tvPredMaxHR);
        calTop = tv(tvExtCal);
    }
    const int minHR = tv(tvMinHR);
    int vtHR = tv(tvVtHR), atHR = tv(tvAtHR);
    const int minCal = tv(tvMinCal);
    int vtCal = tv(tvVtCal), atCal = tv(tvAtCal);
    // An AT found below the VT (lowest VE/VO2 in recovery, a marker set low): the lower of the
    // two bounds the Low zone and the higher the High zone, so every zone reads low to high.
    if (vtHR > 0 && atHR > 0 && vtHR > atHR)
        std::swap(vtHR, atHR);
    if (vtCal > 0 && atCal > 0 && vtCal > atCal)
        std::swap(vtCal, atCal);

    r.HR_Zone[0] = {Percent(0, vtHR, minHR), Percent(100, vtHR, minHR)};
    r.HR_Zone[1] = {Percent(100, vtHR, minHR), Percent(0, hrTop, atHR)};
    r.HR_Zone[2] = {Percent(0, hrTop, atHR), Percent(75, hrTop, atHR)};
    r.HR_Zone[3] = {Percent(75, hrTop, atHR), Percent(100, hrTop, atHR)};
    r.Cal_Zone[0] = {Percent(0, vtCal, minCal), Percent(100, vtCal, minCal)};
    r.Cal_Zone[1] = {Percent(100, vtCal, minCal), Percent(0, calTop, atCal)};
    r.Cal_Zone[2] = {Percent(0, calTop, atCal), Percent(75, calTop, atCal)};
    r.Cal_Zone[3] = {Percent(75, calTop, atCal), Percent(100, calTop, atCal)};
}

bool TPatientInformation::CalcRMRBudget(const TPatientInformation *vo2Test)
{
    TPulsavoTestRecord &r = TestRecord;
    if (r.Test_Type != ttRMR)
        return false;

    // 30 minutes a day at the lower bound of the exercise test's moderate zone.
    if (vo2Test && vo2Test->TestRecord.Test_Type != ttRMR) {
        const float perMinute = static_cast<float>(vo2Test->TestRecord.Cal_Zone[1].Low) / 60.0f;
        r.Exercise_Cals = static_cast<uint16_t>(static_cast<int32_t>(perMinute * 30.0f));
    }
    // Otherwise, or when that is implausibly high: 210 minutes a week at six times the
    // resting rate, per day.
    const float rmr = static_cast<float>(r.RMR);
    if (r.Exercise_Cals == 0 || static_cast<float>(r.Exercise_Cals) > 0.75f * rmr) {
        const float perDay = rmr * 6.0f * 210.0f / 1440.0f / 7.0f;
        r.Exercise_Cals = static_cast<uint16_t>(static_cast<int32_t>(perDay));
    }

    r.Activity_Cals = static_cast<uint16_t>(static_cast<int32_t>(rmr * ActivityFactor()));
    r.Maintenance_Cals = static_cast<uint16_t>(r.RMR + r.Activity_Cals);
    r.Total_Cals = static_cast<uint16_t>(r.Maintenance_Cals + r.Exercise_Cals);

    r.Weight_To_Lose_Kg = static_cast<int16_t>(r.Weight_Kg - r.Goal_Weight_Kg);
    // Without a goal weight there is no time to a goal.
    if (r.Goal_Weight_Kg == 0) {
        r.Time_To_Goal = 0;
        r.Time_To_Goal_Ex = 0;
        return true;
    }
    const int32_t pounds = KgTenthsToLb(r.Weight_To_Lose_Kg);
    r.Time_To_Goal = static_cast<uint16_t>(
        CalcDaysToGoal(pounds, r.Maintenance_Cals, r.Starvation_Cals, 0));
    r.Time_To_Goal_Ex = static_cast<uint16_t>(
        CalcDaysToGoal(pounds, r.Maintenance_Cals, r.Starvation_Cals, r.Exercise_Cals));
    return true;
}
