#include "TestRecords.h"

#include <algorithm>

void SetKeyPoints(TPulsavoTestRecord &r)
{
    r.MIN_HeartRate = 60;
    r.VT_HeartRate = 120;
    r.AT_HeartRate = 150;
    r.MAX_HeartRate = 190;
    r.MIN_VO2 = 50;
    r.VT_VO2 = 200;
    r.AT_VO2 = 300;
    r.MAX_VO2 = 450;
    r.MIN_Calories = 100;
    r.VT_Calories = 400;
    r.AT_Calories = 600;
    r.MAX_Calories = 900;
}

void FillRampTest(TPatientInformation &p, int samples, bool co2, bool restAndDropOuts)
{
    TPulsavoTestRecord &r = p.TestRecord;
    r.Samples = static_cast<uint16_t>(samples);
    r.Weight_Kg = 750;
    r.Test_Type = ttTreadmill;
    r.Age = 40;
    r.Gender = gdMale;
    for (int i = 0; i < samples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        const bool recovery = i >= 80;
        const int x = std::max(recovery ? 79 - 3 * (i - 79) : i, 0);
        const bool rest = restAndDropOuts && i < 4;
        const bool dropOut = restAndDropOuts && i % 17 == 5;
        s.VO2 = static_cast<int16_t>(400 + 40 * x + (i % 3) * 15);
        s.VCO2 = co2 ? static_cast<int16_t>(s.VO2 * (80 + x * 2 / 5) / 100) : 0;
        s.VeVO2 = static_cast<int16_t>(rest ? 3500 : 2600 - 15 * std::min(x, 30) + 25 * std::max(x - 30, 0));
        s.VeVCO2 = static_cast<int16_t>(s.VeVO2 - 100);
        s.HR = static_cast<int16_t>(dropOut ? 0 : 70 + x * 13 / 10);
        s.Mode = recovery ? 3 : 2;
    }
}
