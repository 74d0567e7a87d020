#pragma once

#include "app/LiveRun.h"
#include "app/Main.h"
#include "platform/core/DateTime.h"
#include "records/PatientInformation.h"

#include <QAction>
#include <algorithm>

// Known tests built in code for the results display.
namespace ResultsFixture {

inline void Person(TPatientInformation &p)
{
    p.Patient.First = QStringLiteral("John");
    p.Patient.Last = QStringLiteral("Smith");
    p.Trainer.First = QStringLiteral("Ann");
    p.Trainer.Last = QStringLiteral("Coach");
    p.DateTime = EncodeDateTime(2016, 5, 4, 13, 22, 0);
    TPulsavoTestRecord &r = p.TestRecord;
    r.Test_ID = 12;
    r.Serial_Num = 345;
    r.Age = 40;
    r.Gender = 1;
    r.Weight_Kg = 800;   // 80.0 kg
    r.Height_Cm = 180;
}

// A treadmill test of `samples` samples, the last `recovery` of them in recovery. VO2 rises
// steadily; VE/VO2 falls to a low point at a third of the exercise and then climbs.
inline TPatientInformation Exercise(bool co2, int samples = 40, int recovery = 8)
{
    TPatientInformation p;
    Person(p);
    TPulsavoTestRecord &r = p.TestRecord;
    r.Test_Type = ttTreadmill;
    r.Samples = static_cast<uint16_t>(samples);
    const int exercise = samples - recovery;
    for (int i = 0; i < samples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        const bool rec = i >= exercise;
        const int x = rec ? std::max(exercise - 1 - 4 * (i - exercise + 1), 0) : i;
        s.VO2 = static_cast<int16_t>(600 + 90 * x);
        s.VCO2 = co2 ? static_cast<int16_t>(s.VO2 * (78 + x) / 100) : 0;
        const int low = exercise / 3;
        s.VeVO2 = static_cast<int16_t>(x < low ? 2800 - 40 * x : 2800 - 40 * low + 70 * (x - low));
        s.VeVCO2 = co2 ? static_cast<int16_t>(s.VeVO2 + 150) : 0;
        s.FeO2 = static_cast<int16_t>(1650 + 5 * x);
        s.FeCO2 = co2 ? static_cast<int16_t>(380 + 3 * x) : 0;
        s.VE = static_cast<uint16_t>(s.VO2 * s.VeVO2 / 100 / 1000 * 25);
        s.HR = static_cast<int16_t>(70 + 3 * x);
        s.Mode = rec ? 3 : 2;
        s.WorkLoad.Speed = rec ? 0.0f : 2.0f + 0.5f * (i / 4);
        s.WorkLoad.Grade = rec ? 0.0f : 1.0f * (i / 8);
    }
    // The key points the device stores with the test.
    r.VT_Index = static_cast<uint16_t>(exercise / 4);
    r.MIN_HeartRate = 70;
    r.MIN_VO2 = 75;                                           // 0.1 ml/kg/min
    r.MIN_Calories = 180;
    r.VT_HeartRate = static_cast<int16_t>(70 + 3 * (exercise / 4));
    r.VT_VO2 = static_cast<int16_t>((600 + 90 * (exercise / 4)) * 100 / r.Weight_Kg);
    r.VT_Calories = 420;
    r.MAX_HeartRate = static_cast<int16_t>(70 + 3 * (exercise - 1));
    r.MAX_VO2 = static_cast<int16_t>((600 + 90 * (exercise - 1)) * 100 / r.Weight_Kg);
    r.MAX_Calories = 1050;
    r.Rec_1_HR = 150;
    r.Rec_2_HR = 120;
    return p;
}

// A resting test: VO2 steady about 250 ml/min.
inline TPatientInformation Rmr(bool co2, int samples = 40)
{
    TPatientInformation p;
    Person(p);
    TPulsavoTestRecord &r = p.TestRecord;
    r.Test_Type = ttRMR;
    r.Samples = static_cast<uint16_t>(samples);
    r.Goal_Weight_Kg = 750;
    r.Activity_Fact = 2;
    for (int i = 0; i < samples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        s.VO2 = static_cast<int16_t>(240 + (i * 7) % 25);
        s.VCO2 = co2 ? static_cast<int16_t>(s.VO2 * 82 / 100) : 0;
        s.VeVO2 = static_cast<int16_t>(2600 + (i % 5) * 10);
        s.VeVCO2 = co2 ? 3100 : 0;
        s.FeO2 = 1710;
        s.FeCO2 = co2 ? 350 : 0;
        s.VE = static_cast<uint16_t>(160 + i % 3);
        s.HR = static_cast<int16_t>(62 + i % 4);
        s.Mode = 2;
    }
    r.RMR = 1720;
    r.Pred_RMR = 1800;
    r.Percent_Pred_RMR = 956;
    r.FFM = 640;
    r.VO2 = 248;
    r.VCO2 = co2 ? 203 : 0;
    r.RQ = co2 ? 82 : 0;
    return p;
}

// What loading a test does to the main window: the display mode by type and CO2 mode,
// then the pipeline and the menus.
inline void Show(TMainForm &form, const TPatientInformation &test, bool co2)
{
    form.OpenTest().Test() = test;
    form.OpenTest().SetLoaded(true);
    form.OpenTest().SetModified(false);
    form.LiveRun().SetRunning(false);
    form.CO2Mode = co2;
    const bool rmr = test.TestRecord.Test_Type == ttRMR;
    form.SetDisplayMode(rmr ? (co2 ? 3 : 1) : (co2 ? 4 : 2));
    form.actnUpdateFilters->trigger();
    form.RefreshMenus->trigger();
}

} // namespace ResultsFixture
