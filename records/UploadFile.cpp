// The results upload file: what the results web service takes from a test.

#include "PatientInformation.h"
#include "TestAnalysis.h"

#include "GeneralFunctions.h"
#include "SampleQuantities.h"
#include "TestFileText.h"

#include "platform/core/NumberFormat.h"
#include "platform/core/TextCodec.h"

namespace {
// The initial as one character; none (0) writes nothing, so no NUL byte reaches the service.
QString InitialText(char mi)
{
    if (mi == 0)
        return QString();
    return DecodeWindows1252Byte(mi);
}

void WriteVO2Results(TIniTextWriter &w, TPatientInformation &p)
{
    const QString zero = QStringLiteral("0");
    struct Row {
        const char *key;
        int code;
    };
    // The aerobic threshold (AeT) lines carry the ventilatory threshold.
    static const Row rows[] = {
        {"MAX_HeartRate", tvMaxHR}, {"MAX_VO2", tvMaxVO2}, {"MAX_VCO2", tvMaxVCO2}, {"MAX_Calories", tvMaxCal}, {"MAX_RER", tvMaxRER},
        {"AT_HeartRate", tvAtHR},   {"AT_VO2", tvAtVO2},   {"AT_VCO2", tvAtVCO2},   {"AT_Calories", tvAtCal},   {"AT_RER", tvAtRER},
        {"AeT_HeartRate", tvVtHR},  {"AeT_VO2", tvVtVO2},  {"AeT_VCO2", tvVtVCO2},  {"AeT_Calories", tvVtCal},  {"AeT_RER", tvVtRER},
        {"MIN_HeartRate", tvMinHR}, {"MIN_VO2", tvMinVO2}, {"MIN_VCO2", tvMinVCO2}, {"MIN_Calories", tvMinCal}, {"MIN_RER", tvMinRER},
    };
    const TPulsavoTestRecord &r = p.TestRecord;
    w.Section("VO2_TEST_RESULTS");
    for (const Row &row : rows)
        w.Text(row.key, p.ThresholdValueText(row.code, zero));
    w.Line(FormatCBytes("FitnessLevel=%d", r.FitnessLevel));
    w.Line(FormatCBytes("Rec_1_HR=%d", r.Rec_1_HR));
    w.Line(FormatCBytes("Rec_2_HR=%d", r.Rec_2_HR));
    w.EndSection();
}

void WriteHeartRateTable(TIniTextWriter &w, const TPatientInformation &p)
{
    w.Section("HR_EXTRAP_TABLE");
    int n = 0;
    for (int h = 20; h <= 220; ++h) {
        const int kcal = p.CalAtHeartRate(h);
        const float vo2 = static_cast<float>(p.VO2AtHeartRate(h)) * 0.1f;
        const float vco2 = static_cast<float>(p.VCO2AtHeartRate(h)) * 0.1f;
        const float rer = p.RERAtHeartRate(h);
        if (kcal <= 0 || vo2 <= 0.0f)
            continue;
        w.Line(FormatCBytes("Point_%d_HR=%d", n, h));
        w.Line(FormatCBytes("Point_%d_Cals=%d", n, kcal));
        w.Line(FormatCBytes("Point_%d_VO2=%0.1f", n, static_cast<double>(vo2)));
        w.Line(FormatCBytes("Point_%d_VCO2=%0.1f", n, static_cast<double>(vco2)));
        w.Line(FormatCBytes("Point_%d_RER=%0.2f", n, static_cast<double>(rer)));
        w.Line(FormatCBytes("Point_%d_PCarb=%0.2f", n, static_cast<double>(CarbPercentFromRQ(rer))));
        ++n;
    }
    w.Line(FormatCBytes("Point_Count=%d", n));
    w.EndSection();
}

void WriteSampleValues(TIniTextWriter &w, const TPatientInformation &p)
{
    const int samples = ValidSampleCount(p.TestRecord);
    w.Section("Timed_15_Second_Data");
    w.Line(FormatCBytes("Samples=%d", samples));
    const auto v = [&p](int i, int code) { return static_cast<double>(p.GetSampleValue(i, code, false)); };
    for (int i = 0; i < samples; ++i) {
        w.Line(FormatCBytes("HR_%d=%0.0f", i, v(i, sqHR)));
        w.Line(FormatCBytes("VO2_%d=%0.1f", i, v(i, sqVO2PerKg)));
        w.Line(FormatCBytes("VCO2_%d=%0.1f", i, v(i, sqVCO2PerKg)));
        w.Line(FormatCBytes("VeVO2_%d=%0.2f", i, v(i, sqVeVO2)));
        w.Line(FormatCBytes("VeVCO2_%d=%0.2f", i, v(i, sqVeVCO2)));
        w.Line(FormatCBytes("RER_%d=%0.2f", i, v(i, sqRER)));
        w.Line(FormatCBytes("VE_%d=%0.2f", i, v(i, sqVE)));
        w.Line(FormatCBytes("Mode_%d=%d", i, p.TestRecord.Timed_15_Second_Data[i].Mode));
    }
    w.EndSection();
}

void WriteRMRResults(TIniTextWriter &w, const TPatientInformation &p)
{
    const TPulsavoTestRecord &r = p.TestRecord;
    const float rq = static_cast<float>(r.RQ) * 0.01f;
    const float vo2 = static_cast<float>(r.VO2);
    w.Section("RMR_TEST_RESULTS");
    w.Line(FormatCBytes("RMR=%d", r.RMR));
    w.Line(FormatCBytes("Starvation_Cals=%d", r.Starvation_Cals));
    w.Line(FormatCBytes("Maintenance_Cals=%d", r.Maintenance_Cals));
    w.Line(FormatCBytes("Goal_Weight_Kg=%0.1f", static_cast<double>(p.GoalWeightKg())));
    w.Line(FormatCBytes("FFM_KG=%0.1f", static_cast<double>(static_cast<float>(r.FFM) * 0.1f)));
    w.Line(FormatCBytes("FM_KG=%0.1f", static_cast<double>(static_cast<float>(r.FM) * 0.1f)));
    w.Line(FormatCBytes("Body_Fat_Percent=%d", r.Body_Fat));
    w.Line(FormatCBytes("VO2=%d", r.VO2));
    w.Line(FormatCBytes("VCO2=%d", r.VCO2));
    w.Line(FormatCBytes("RER=%0.2f", static_cast<double>(rq)));
    w.Line(FormatCBytes("Carb_P=%0.1f", static_cast<double>(CarbPercentFromRQ(rq))));
    w.Line(FormatCBytes("Fat_P=%0.1f", static_cast<double>(FatPercentFromRQ(rq))));
    w.Line(FormatCBytes("Carb_G=%0.0f", static_cast<double>(CarbGramsPerDay(rq, vo2))));
    w.Line(FormatCBytes("Fat_G=%0.0f", static_cast<double>(FatGramsPerDay(rq, vo2))));
    w.EndSection();
}
}

bool TPatientInformation::WriteUploadFile(const QString &path)
{
    const TPulsavoTestRecord &r = TestRecord;
    const bool rmr = r.Test_Type == ttRMR;
    TIniTextWriter w;

    WriteVersionSection(w, *this);

    w.Section("NAMES");
    w.Text("Patient_First", Patient.First);
    w.Text("Patient_Last", Patient.Last);
    w.Text("Patient_MI", InitialText(Patient.MI));
    w.Text("Trainer_First", Trainer.First);
    w.Text("Trainer_Last", Trainer.Last);
    w.Text("Trainer_MI", InitialText(Trainer.MI));
    w.EndSection();

    w.Section("TEST_INFO");
    w.Line(FormatCBytes("Serial_Num=%d", r.Serial_Num));
    w.Line(FormatCBytes("Test_ID=%d", r.Test_ID));
    w.Line(FormatCBytes("Test_Type=%d", r.Test_Type));
    w.Line(FormatCBytes("RMR_Test=%d", rmr ? 1 : 0));
    w.Line(FormatCBytes("VO2_Test=%d", rmr ? 0 : 1));
    w.Line(FormatCBytes("CO2_Data=%d", HasCO2Data() ? 1 : 0));
    w.EndSection();

    w.Section("PATIENT_INFO");
    w.Line(FormatCBytes("Gender=%d", r.Gender));
    w.Line(FormatCBytes("Age=%d", r.Age));
    w.Line(FormatCBytes("Height_Cm=%d", r.Height_Cm));
    w.Line(FormatCBytes("Weight_Kg=%0.1f", static_cast<double>(WeightKg())));
    w.Line(FormatCBytes("Activity_Fact=%d", r.Activity_Fact));
    w.EndSection();

    if (rmr) {
        WriteRMRResults(w, *this);
    } else {
        WriteVO2Results(w, *this);
        WriteZonesSection(w, r);
        WriteHeartRateTable(w, *this);
        WriteSampleValues(w, *this);
    }
    return w.WriteTo(path);
}
