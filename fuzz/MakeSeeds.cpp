// Writes the fuzzer's seed corpus with the program's own writer:
//   make-seeds <folder>

#include "records/PatientInformation.h"

#include <QDir>
#include <cstdio>

namespace {
void fillSamples(TPatientInformation &p, int count, bool co2)
{
    TPulsavoTestRecord &r = p.TestRecord;
    r.Samples = static_cast<uint16_t>(count);
    for (int i = 0; i < count; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        s.VO2 = static_cast<int16_t>(300 + 25 * i);
        s.VCO2 = co2 ? static_cast<int16_t>(250 + 27 * i) : 0;
        s.VeVO2 = static_cast<int16_t>(2500 + i);
        s.VeVCO2 = co2 ? static_cast<int16_t>(2800 - i) : 0;
        s.FeO2 = static_cast<int16_t>(1700 - i);
        s.FeCO2 = co2 ? static_cast<int16_t>(350 + i) : 0;
        s.VE = static_cast<uint16_t>(200 + 10 * i);
        s.HR = static_cast<int16_t>(70 + i);
        s.Delta = static_cast<int16_t>(i % 2 ? -i : i);
        s.Mode = static_cast<uint8_t>(i < count * 4 / 5 ? 2 : 3);
        s.WorkLoad.Watts = 25.0f * static_cast<float>(i / 8);
        s.WorkLoad.Speed = 60.0f + 0.25f * static_cast<float>(i);
        s.WorkLoad.Grade = 1.5f;
    }
}
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-seeds <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(dir.path());

    TPatientInformation exercise;
    exercise.WinVer = QStringLiteral("3.05.36");
    exercise.RZVer = QStringLiteral("3.03.00");
    exercise.DateTime = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    exercise.Patient = {QStringLiteral("Anna"), QStringLiteral("M\u00fcller [Jr]"), 'K'};
    exercise.Trainer = {QStringLiteral("Tom"), QStringLiteral("Berg"), 0};
    exercise.Category = QStringLiteral("Club A");
    TPulsavoTestRecord &e = exercise.TestRecord;
    e.Test_ID = 12, e.Serial_Num = 40001, e.Test_Type = ttCycle, e.Age = 42, e.Gender = gdFemale;
    e.Weight_Kg = 754, e.Height_Cm = 180, e.Activity_Fact = 2, e.MetricUnits = 1, e.BMI = 23.3f;
    e.Temp = 65531, e.MAX_HeartRate = 187, e.MAX_VO2 = 452, e.AT_VO2 = 380, e.Rec_1_VO2 = -120;
    e.Usr_AT_Index = 31;
    for (int z = 0; z < kZoneCount; ++z)
        e.HR_Zone[z] = {static_cast<int16_t>(100 + 20 * z), static_cast<int16_t>(119 + 20 * z)};
    for (int l = 0; l < kMetabolicLevels; ++l)
        e.Metabolic_Level_Table[l] = {static_cast<int16_t>(90 + 5 * l), static_cast<int16_t>(200 + 40 * l), 50};
    fillSamples(exercise, 12, true);

    TPatientInformation rmr;
    rmr.DateTime = EncodeDateTime(2023, 11, 30, 7, 45, 0);
    rmr.Patient = {QStringLiteral("Ben"), QStringLiteral("Ek"), ' '};
    TPulsavoTestRecord &m = rmr.TestRecord;
    m.Test_Type = ttRMR, m.Weight_Kg = 912, m.Goal_Weight_Kg = 850, m.Weight_To_Lose_Kg = 62;
    m.RMR = 1840, m.Pred_RMR = 1790, m.Time_To_Goal = 32767, m.RQ = 83, m.VO2 = 265;
    fillSamples(rmr, 6, false);

    TPatientInformation empty;

    bool ok = exercise.SaveToFile(dir.filePath(QStringLiteral("exercise.rz3")))
        && rmr.SaveToFile(dir.filePath(QStringLiteral("rmr.rz3")))
        && empty.SaveToFile(dir.filePath(QStringLiteral("empty.rz3")));
    return ok ? 0 : 1;
}
