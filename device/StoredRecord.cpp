#include "StoredRecord.h"

#include "SerComm.h"
#include "records/GeneralFunctions.h"

#include <QByteArray>

namespace StoredRecord {

int IndexBack(int newestIndex, int recordsBack, int storedCount, int ringSize)
{
    if (recordsBack < 0 || recordsBack >= storedCount)
        recordsBack = 0;
    int index = newestIndex;
    for (int i = 0; i < recordsBack; ++i) {
        --index;
        if (index < 0)
            index = ringSize - 1;
    }
    return index;
}

namespace {

// Weights are 0.1 kg on a metric device and pounds otherwise.
uint16_t WeightField(uint16_t raw, bool metric)
{
    return metric ? raw : static_cast<uint16_t>(LbToKgTenths(static_cast<int16_t>(raw)));
}

void DecodeExercise(const uint8_t *r, TPulsavoTestRecord &t)
{
    auto w = [r](uint16_t offset) { return static_cast<int16_t>(GetBigEndianWord(r, offset)); };
    t.AT_HeartRate = w(34);
    t.AT_VO2 = w(36);
    t.AT_Calories = w(38);
    t.AT_Index = static_cast<uint16_t>(w(40));
    t.MAX_HeartRate = w(42);
    t.MAX_VO2 = w(44);
    t.FitnessLevel = static_cast<uint16_t>(w(46));
    t.VT_HeartRate = w(48);
    t.VT_VO2 = w(50);
    t.VT_Calories = w(52);
    t.Rec_1_HR = w(54);
    t.Rec_1_VO2 = w(56);
    t.Rec_2_HR = w(58);
    t.Rec_2_VO2 = w(60);
    t.MIN_HeartRate = w(62);
    t.MIN_VO2 = w(64);
    t.MIN_Calories = w(66);
    t.MAX_Calories = w(68);
    t.VT_Index = static_cast<uint16_t>(w(70));
    for (int i = 0; i < kMetabolicLevels; ++i) {
        t.Metabolic_Level_Table[i].Calories = w(static_cast<uint16_t>(80 + 2 * i));
        t.Metabolic_Level_Table[i].Heart_Rate = static_cast<int16_t>(50 + 10 * i);
    }
    for (int z = 0; z < kZoneCount; ++z) {
        t.HR_Zone[z].Low = w(static_cast<uint16_t>(130 + 4 * z));
        t.HR_Zone[z].High = w(static_cast<uint16_t>(132 + 4 * z));
        t.Cal_Zone[z].Low = w(static_cast<uint16_t>(146 + 4 * z));
        t.Cal_Zone[z].High = w(static_cast<uint16_t>(148 + 4 * z));
    }
    t.Slope = GetBigEndianLong(r, 170);
    t.Y_Intercept = GetBigEndianLong(r, 174);
}

void DecodeRMR(const uint8_t *r, Layout layout, TPulsavoTestRecord &t, bool metric)
{
    auto u = [r](uint16_t offset) { return GetBigEndianWord(r, offset); };
    t.Goal_Weight_Kg = WeightField(u(22), metric);
    t.Weight_To_Lose_Kg = static_cast<int16_t>(WeightField(u(40), metric));
    t.RMR = u(42);
    t.Pred_RMR = u(44);
    t.Percent_Pred_RMR = u(46);
    t.Total_MR = u(48);
    t.Activity_Cals = u(50);
    t.Exercise_Cals = u(52);
    t.Starvation_Cals = u(54);
    t.Maintenance_Cals = u(56);
    t.Total_Cals = u(58);
    t.FFM = u(60);
    t.FM = u(62);
    t.Body_Fat = u(64);
    t.Time_To_Goal = u(66);
    t.Time_To_Goal_Ex = u(68);
    if (layout == Layout30300) {
        t.VO2 = u(70);
        t.VCO2 = u(72);
        t.RQ = u(74);
        t.FeO2 = u(76);
        t.FeCO2 = u(78);
    }
}

void DecodeSamples(const uint8_t *r, Layout layout, TPulsavoTestRecord &t)
{
    t.ConvertVeVO2 = r[296];
    const uint16_t count = GetBigEndianWord(r, 298);
    t.Samples = count > kMaxSamples ? kMaxSamples : count;
    const int slotSize = layout == Layout30300 ? 20 : 12;
    for (int i = 0; i < kMaxSamples; ++i) {
        const uint16_t o = static_cast<uint16_t>(300 + slotSize * i);
        auto w = [r, o](int k) { return static_cast<int16_t>(GetBigEndianWord(r, static_cast<uint16_t>(o + k))); };
        T15SecDataSample &s = t.Timed_15_Second_Data[i];
        s.VO2 = w(0);
        s.HR = w(4);
        s.Mode = r[o + 8];
        s.State = r[o + 9];
        if (layout == Layout30300) {
            s.VeVO2 = w(2);
            s.Delta = s.VeVO2;
            s.FeO2 = w(6);
            s.VE = static_cast<uint16_t>(w(10));
            s.VCO2 = w(12);
            s.FeCO2 = w(14);
            s.VeVCO2 = w(16);
        } else if (t.ConvertVeVO2 == 1) {
            s.VeVO2 = w(2);
            s.Delta = s.VeVO2;
            s.FeO2 = w(6);
            s.VE = static_cast<uint16_t>(w(10));
        } else {
            // Older 3.02 records keep the reciprocal of VE/VO2.
            const int16_t raw = w(2);
            s.VeVO2 = raw <= 0 ? int16_t(10000) : static_cast<int16_t>(1000000 / raw);
            s.Delta = s.VeVO2;
            s.FeO2 = 0;
            s.VE = 0;
        }
    }
}

} // namespace

void Decode(const uint8_t *r, Layout layout, TPatientInformation &test)
{
    TPulsavoTestRecord &t = test.TestRecord;
    auto u = [r](uint16_t offset) { return GetBigEndianWord(r, offset); };
    const bool metric = r[4] == 17;
    t.Test_ID = u(0);
    t.MetricUnits = metric ? 1 : 0;
    t.Age = u(10);
    t.Gender = u(12);
    t.Height_Cm = metric ? u(14) : static_cast<uint16_t>(InchToCm(static_cast<int16_t>(u(14))));
    t.Weight_Kg = WeightField(u(16), metric);
    t.Test_Type = u(20);
    t.BMI = static_cast<float>(u(30)) * 0.1f;
    const bool rmr = t.Test_Type == ttRMR;
    if (layout == Layout30300) {
        t.BaroPress = u(24);
        t.RelHum = u(26);
        t.Temp = u(28);
    }
    if (layout == Layout30300 || !rmr)
        t.Durration = u(32);
    if (rmr)
        DecodeRMR(r, layout, t, metric);
    else
        DecodeExercise(r, t);
    DecodeSamples(r, layout, t);

    // 3.02 devices left the times to goal to the program.
    if (layout == Layout30200 && rmr && t.Goal_Weight_Kg != 0 && t.Weight_Kg != 0 && t.Goal_Weight_Kg != t.Weight_Kg
        && t.Time_To_Goal == 0) {
        const int pounds = KgTenthsToLb(t.Weight_To_Lose_Kg);
        t.Time_To_Goal = CalcDaysToGoal(pounds, t.RMR + t.Activity_Cals, t.Starvation_Cals, 0);
        t.Time_To_Goal_Ex = CalcDaysToGoal(pounds, t.RMR + t.Activity_Cals, t.Starvation_Cals, t.Exercise_Cals);
    }
}

bool Extract(TSerialCommunications &link, Layout layout, TPatientInformation &test, int recordsBack)
{
    uint16_t newest = 0, count = 0, ringSize = 0;
    int32_t ringBase = 0;
    if (!link.TryReadDeviceWord(NewestIndexAddress, newest) || !link.TryReadDeviceWord(StoredCountAddress, count)
        || !link.TryReadDeviceLong(RingBaseAddress, ringBase) || !link.TryReadDeviceWord(RingSizeAddress, ringSize))
        return false;
    const QString version = link.GetVersionText(true);
    if (version.isEmpty())
        return false;
    uint8_t serialText[10];
    if (!link.ReadDeviceMemory(70, 10, serialText))
        return false;
    const int index = IndexBack(newest, recordsBack, count, ringSize);
    QByteArray record(layout, '\0');
    const uint32_t address = static_cast<uint32_t>(ringBase) + static_cast<uint32_t>(index) * uint32_t(layout);
    if (!link.ReadDeviceBlock(address, layout, reinterpret_cast<uint8_t *>(record.data())))
        return false;
    test.RZVer = version;
    test.TestRecord.Serial_Num = static_cast<uint16_t>(SerialNumberFromText(serialText));
    test.SetTestTimeNow();
    Decode(reinterpret_cast<const uint8_t *>(record.constData()), layout, test);
    return true;
}

} // namespace StoredRecord
