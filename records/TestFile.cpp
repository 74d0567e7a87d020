// The test file (".rz3") and the results upload file.

#include "PatientInformation.h"
#include "TestAnalysis.h"

#include "GeneralFunctions.h"
#include "Quickinireader.h"
#include "TestFileText.h"

#include "platform/core/NumberFormat.h"
#include "platform/core/TextCodec.h"

#include <algorithm>

// Finds the last separator of either kind, so mixed '/' and '\' paths work. A dot only counts when
// it lies after that separator: "a/b.txt" becomes "a/b.rz3", while "C:\data.v1\test" has its dot
// in a folder name and becomes "C:\data.v1\test.rz3". With no separator and no dot, both indices
// are -1 and the extension is appended.
QString ReplaceFileExtension(const QString &path, const QString &extension)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return path.left(dot) + extension;
    return path + extension;
}

// The writer only builds the text in Out, with "\r\n" line ends. Nothing reaches the disk until
// WriteTo.
void TIniTextWriter::Section(const char *name)
{
    Out.append('[').append(name).append("]\r\n");
}

void TIniTextWriter::EndSection()
{
    // An empty line after each section keeps sections apart in the written file.
    Out.append("\r\n");
}

// The bytes go out unchanged, so callers must not put a line end inside them. SaveToFile builds
// each "key=value" line with FormatCBytes.
void TIniTextWriter::Line(const QByteArray &line)
{
    Out.append(line).append("\r\n");
}

// Each CR and each LF becomes its own space, so "a\r\nb" is written as "a  b" with two spaces. The
// cleaning happens before EncodeText, so the encoder never sees a line end.
void TIniTextWriter::Text(const char *key, const QString &text)
{
    // A line end inside a text would start a new line of the file.
    QString clean = text;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Out.append(key).append('=').append(EncodeText(clean)).append("\r\n");
}

// The whole buffer is written in one call, and the result is only whether WriteFileReplacing
// succeeded.
bool TIniTextWriter::WriteTo(const QString &path) const
{
    return WriteFileReplacing(path, Out);
}

namespace {
// SaveToFile, LoadFromFile and CutShown all share these section names. A change here changes the
// file format for both reading and writing.
const char *const kVersion = "VERSION";
const char *const kNames = "NAMES";
const char *const kPatientInfo = "PATIENT_INFO";
const char *const kTestResults = "TEST_RESULTS";
const char *const kManualSelection = "MANUAL_SELECTION";
const char *const kSamples = "Timed_15_Second_Data";
const char *const kZones = "Heart_Rate_Zones_Table";
const char *const kLevels = "Metabolic_Level_Table";
const char *const kRMR = "RMR_Test_Data";

// The middle initial as its signed character code.
int InitialCode(char mi)
{
    // Casting through signed char gives the same number whether char is signed or not. For
    // example, byte 0xE9 is written as -23. LoadFromFile casts the read integer back to char,
    // which keeps the low 8 bits.
    return static_cast<signed char>(mi);
}
}

void WriteVersionSection(TIniTextWriter &w, const TPatientInformation &p)
{
    w.Section(kVersion);
    w.Text("WinVer", p.WinVer);
    w.Text("RZVer", p.RZVer);
    // The date goes out as ISO text, which DateTimeFromText parses back.
    w.Text("DateTime", FormatDateTimeISO(p.DateTime));
    w.EndSection();
}

void WriteZonesSection(TIniTextWriter &w, const TPulsavoTestRecord &r)
{
    w.Section(kZones);
    // Each zone writes four keys, numbered from 0. CutShown checks exactly these four keys on the
    // last zone row.
    for (int z = 0; z < kZoneCount; ++z) {
        w.Line(FormatCBytes("HR_Zone_Low_%d=%d", z, r.HR_Zone[z].Low));
        w.Line(FormatCBytes("Cal_Zone_Low_%d=%d", z, r.Cal_Zone[z].Low));
        w.Line(FormatCBytes("HR_Zone_High_%d=%d", z, r.HR_Zone[z].High));
        w.Line(FormatCBytes("Cal_Zone_High_%d=%d", z, r.Cal_Zone[z].High));
    }
    w.EndSection();
}

// Builds every section in memory in a fixed order and writes the file once at the end. The order
// matters to CutShown: the samples, zones, levels and RMR sections come last, so a cut file ends
// inside one of them. The return value is only the success of the final write.
bool TPatientInformation::SaveToFile(const QString &path) const
{
    const TPulsavoTestRecord &r = TestRecord;
    TIniTextWriter w;

    WriteVersionSection(w, *this);

    w.Section(kNames);
    w.Text("Patient_First", Patient.First);
    w.Text("Patient_Last", Patient.Last);
    // Initials are stored as numbers rather than text, so any byte survives the round trip.
    w.Line(FormatCBytes("Patient_MI=%d", InitialCode(Patient.MI)));
    w.Text("Trainer_First", Trainer.First);
    w.Text("Trainer_Last", Trainer.Last);
    w.Line(FormatCBytes("Trainer_MI=%d", InitialCode(Trainer.MI)));
    w.EndSection();

    w.Section(kPatientInfo);
    w.Line(FormatCBytes("Serial_Num=%d", r.Serial_Num));
    // Body data is always held metric; the key tells readers that the file is not imperial.
    w.Line("MetricUnits=1");
    w.Line(FormatCBytes("Test_ID=%d", r.Test_ID));
    w.Line(FormatCBytes("Test_Type=%d", r.Test_Type));
    w.Line(FormatCBytes("Gender=%d", r.Gender));
    w.Line(FormatCBytes("Age=%d", r.Age));
    w.Line(FormatCBytes("Height_Cm=%d", r.Height_Cm));
    w.Line(FormatCBytes("Weight_Kg=%d", r.Weight_Kg));
    // BMI keeps one decimal, so finer precision is lost on save.
    w.Line(FormatCBytes("BMI=%0.1f", static_cast<double>(r.BMI)));
    w.Text("CATEGORY", Category);
    // LoadFromFile reads this key as a bool, so any nonzero value comes back as 1.
    w.Line(FormatCBytes("TUPLOADED=%d", T_UPLOADED));
    w.Text("APP_ID", APP_ID);
    w.Text("APP_PIN", APP_PIN);
    w.Line(FormatCBytes("Activity_Fact=%d", r.Activity_Fact));
    w.EndSection();

    w.Section(kTestResults);
    w.Line(FormatCBytes("SPEED_UNIT=%d", SPEED_UNIT));
    w.Line(FormatCBytes("WATTS_UNIT=%d", WATTS_UNIT));
    w.Line(FormatCBytes("GRADE_UNIT=%d", GRADE_UNIT));
    // Each key name here must match the one LoadFromFile reads, spelling included.
    w.Line(FormatCBytes("Durration=%d", r.Durration));
    w.Line(FormatCBytes("BaroPress=%d", r.BaroPress));
    w.Line(FormatCBytes("RelHum=%d", r.RelHum));
    w.Line(FormatCBytes("Temp=%d", r.Temp));
    w.Line(FormatCBytes("FitnessLevel=%d", r.FitnessLevel));
    w.Line(FormatCBytes("MAX_HeartRate=%d", r.MAX_HeartRate));
    w.Line(FormatCBytes("MAX_VO2=%d", r.MAX_VO2));
    w.Line(FormatCBytes("MAX_VCO2=%d", r.MAX_VCO2));
    w.Line(FormatCBytes("MAX_Calories=%d", r.MAX_Calories));
    w.Line(FormatCBytes("AT_HeartRate=%d", r.AT_HeartRate));
    w.Line(FormatCBytes("AT_VO2=%d", r.AT_VO2));
    w.Line(FormatCBytes("AT_VCO2=%d", r.AT_VCO2));
    w.Line(FormatCBytes("AT_Calories=%d", r.AT_Calories));
    w.Line(FormatCBytes("VT_HeartRate=%d", r.VT_HeartRate));
    w.Line(FormatCBytes("VT_VO2=%d", r.VT_VO2));
    w.Line(FormatCBytes("VT_VCO2=%d", r.VT_VCO2));
    w.Line(FormatCBytes("VT_Calories=%d", r.VT_Calories));
    w.Line(FormatCBytes("MIN_HeartRate=%d", r.MIN_HeartRate));
    w.Line(FormatCBytes("MIN_VO2=%d", r.MIN_VO2));
    w.Line(FormatCBytes("MIN_VCO2=%d", r.MIN_VCO2));
    w.Line(FormatCBytes("MIN_Calories=%d", r.MIN_Calories));
    w.Line(FormatCBytes("Rec_1_HR=%d", r.Rec_1_HR));
    w.Line(FormatCBytes("Rec_1_VO2=%d", r.Rec_1_VO2));
    w.Line(FormatCBytes("Rec_2_HR=%d", r.Rec_2_HR));
    w.Line(FormatCBytes("Rec_2_VO2=%d", r.Rec_2_VO2));
    w.Line(FormatCBytes("AT_Index=%d", r.AT_Index));
    w.Line(FormatCBytes("VT_Index=%d", r.VT_Index));
    w.Line(FormatCBytes("Slope=%d", r.Slope));
    w.Line(FormatCBytes("Y_Intercept=%d", r.Y_Intercept));
    w.Line(FormatCBytes("WasPrinted=%d", r.WasPrinted));
    w.Line(FormatCBytes("ConvertVeVO2=%d", r.ConvertVeVO2));
    w.Line(FormatCBytes("VO2_Max_Type=%d", VO2_Max_Type));
    w.EndSection();

    w.Section(kManualSelection);
    // These reuse the key names AT_Index and VT_Index from TEST_RESULTS, but in their own section.
    // Readers must name the section to tell the two apart.
    w.Line(FormatCBytes("AT_Index=%d", r.Usr_AT_Index));
    w.Line(FormatCBytes("VT_Index=%d", r.Usr_VT_Index));
    w.Line(FormatCBytes("Peak_Index=%d", r.Usr_Peak_Index));
    w.EndSection();

    // Never more samples than the record holds, whatever the count claims.
    const int samples = ValidSampleCount(TestRecord);
    w.Section(kSamples);
    // The count line comes before the rows. CutShown treats a missing or empty count as a cut
    // file.
    w.Line(FormatCBytes("Samples=%d", samples));
    // Every row writes all fifteen keys. CutShown compares these keys on the row numbered
    // samples-1.
    for (int i = 0; i < samples; ++i) {
        const T15SecDataSample &s = r.Timed_15_Second_Data[i];
        w.Line(FormatCBytes("VO2_%d=%d", i, s.VO2));
        w.Line(FormatCBytes("HR_%d=%d", i, s.HR));
        w.Line(FormatCBytes("Delta_%d=%d", i, s.Delta));
        w.Line(FormatCBytes("VeVO2_%d=%d", i, s.VeVO2));
        w.Line(FormatCBytes("VE_%d=%d", i, s.VE));
        w.Line(FormatCBytes("FeO2_%d=%d", i, s.FeO2));
        w.Line(FormatCBytes("Mode_%d=%d", i, s.Mode));
        w.Line(FormatCBytes("State_%d=%d", i, s.State));
        w.Line(FormatCBytes("Error_%d=%d", i, s.Error));
        w.Line(FormatCBytes("VCO2_%d=%d", i, s.VCO2));
        w.Line(FormatCBytes("FeCO2_%d=%d", i, s.FeCO2));
        w.Line(FormatCBytes("VeVCO2_%d=%d", i, s.VeVCO2));
        // Workload floats keep two decimals, so a speed of 3.456 is saved as 3.46.
        w.Line(FormatCBytes("Watts_%d=%0.2f", i, static_cast<double>(s.WorkLoad.Watts)));
        w.Line(FormatCBytes("Speed_%d=%0.2f", i, static_cast<double>(s.WorkLoad.Speed)));
        w.Line(FormatCBytes("Grade_%d=%0.2f", i, static_cast<double>(s.WorkLoad.Grade)));
    }
    w.EndSection();

    WriteZonesSection(w, r);

    w.Section(kLevels);
    // kMetabolicLevels rows of three keys each, checked the same way as the zone rows.
    for (int l = 0; l < kMetabolicLevels; ++l) {
        const TMetabolicLevel &m = r.Metabolic_Level_Table[l];
        w.Line(FormatCBytes("Heart_Rate_%d=%d", l, m.Heart_Rate));
        w.Line(FormatCBytes("Calories_%d=%d", l, m.Calories));
        w.Line(FormatCBytes("pCarbs_%d=%d", l, m.pCarbs));
    }
    w.EndSection();

    // RMR data is the final section. CutShown uses its Body_Fat key as the sign that the budget
    // part is complete.
    w.Section(kRMR);
    w.Line(FormatCBytes("RMR=%d", r.RMR));
    w.Line(FormatCBytes("Pred_RMR=%d", r.Pred_RMR));
    w.Line(FormatCBytes("Percent_Pred_RMR=%d", r.Percent_Pred_RMR));
    w.Line(FormatCBytes("Total_MR=%d", r.Total_MR));
    w.Line(FormatCBytes("Activity_Cals=%d", r.Activity_Cals));
    w.Line(FormatCBytes("Exercise_Cals=%d", r.Exercise_Cals));
    w.Line(FormatCBytes("Starvation_Cals=%d", r.Starvation_Cals));
    w.Line(FormatCBytes("Maintenance_Cals=%d", r.Maintenance_Cals));
    w.Line(FormatCBytes("Total_Cals=%d", r.Total_Cals));
    w.Line(FormatCBytes("Goal_Weight_Kg=%d", r.Goal_Weight_Kg));
    w.Line(FormatCBytes("Weight_To_Lose_Kg=%d", r.Weight_To_Lose_Kg));
    w.Line(FormatCBytes("Time_To_Goal=%d", r.Time_To_Goal));
    w.Line(FormatCBytes("Time_To_Goal_Ex=%d", r.Time_To_Goal_Ex));
    w.Line(FormatCBytes("FFM=%d", r.FFM));
    w.Line(FormatCBytes("FM=%d", r.FM));
    w.Line(FormatCBytes("Body_Fat=%d", r.Body_Fat));
    w.Line(FormatCBytes("VO2=%d", r.VO2));
    w.Line(FormatCBytes("VCO2=%d", r.VCO2));
    w.Line(FormatCBytes("RQ=%d", r.RQ));
    w.Line(FormatCBytes("FeO2=%d", r.FeO2));
    w.Line(FormatCBytes("FeCO2=%d", r.FeCO2));
    w.EndSection();

    // The saved file always has the .rz3 extension, whatever extension the caller passed.
    return w.WriteTo(ReplaceFileExtension(path, QStringLiteral(".rz3")));
}

namespace {
// Whether the last of a section's rows is whole: it holds some key of its row, and every key
// the first row holds. Rows of old files may lack keys (samples without their workload), but
// all rows of one file are alike.
bool LastRowWhole(TQuickIniReader &ini, const char *section, std::initializer_list<const char *> keys, int rows)
{
    // With no rows expected there is nothing to check, so the section counts as whole.
    if (rows <= 0)
        return true;
    const QString name = QLatin1String(section);
    bool any = false;
    for (const char *k : keys) {
        // Compares the last row with row 0, key by key. A key present in row 0 but absent from the
        // last row means the file stopped partway through that row. A key absent from both, like
        // workload keys in old files, is not held against the file. For example, with rows = 3 and
        // keys VO2 and Watts in a file with VO2_0 and VO2_2 but no Watts keys at all, the result
        // is whole.
        const bool last = ini.HasKey(name, FormatC(k, rows - 1));
        if (!last && ini.HasKey(name, FormatC(k, 0)))
            return false;
        // The last row must still hold at least one of the keys. A section that ends before its
        // last row begins returns false.
        any = any || last;
    }
    return any;
}

// A test file is whole unless it shows where it was cut: sections and keys it lacks take
// their defaults, as they always have. It shows a cut when
// - it has no sample section, or the section no "Samples" count or an empty one (every writer
//   writes the section and its count);
// - it ends inside a section before that section's rows are whole (fewer samples than
//   "Samples", fewer than the 4 zone rows or the 21 level rows);
// - it ends inside [RMR_Test_Data] before "Body_Fat", the end of the budget; the gas values
//   after it may be missing, as a device without them leaves them;
// - its last line has no line end and no "=": it stops inside a key. A last key line with its
//   "=" counts as whole: a cut value cannot be told from a whole one, unless it is the empty
//   count, which would read as a test without samples.
TTestFileState CutShown(TQuickIniReader &ini, int samples)
{
    // Builds "[name]" for comparison with the final header the reader reports.
    const auto header = [](const char *section) { return QLatin1Char('[') + QLatin1String(section) + QLatin1Char(']'); };
    // HasValue rejects both a missing count and an empty one. An empty count would otherwise read
    // as 0 and look like a test without samples.
    if (!ini.HasValue(QLatin1String(kSamples), QStringLiteral("Samples")))
        return TTestFileState::SamplesCut;
    const QString last = ini.FinalHeader();
    const QString unended = ini.UnendedLastLine();
    // A last line with no line end, some non-blank text and no '=' stops inside a key name. A cut
    // value after its '=' cannot be detected here.
    const bool insideKey = !unended.trimmed().isEmpty() && !unended.contains(QLatin1Char('='));
    // When the sample section is last, a cut gives SamplesCut rather than Cut. The count checked
    // is the one LoadFromFile has already clamped to the record's room.
    if (last == header(kSamples)) {
        const bool whole = LastRowWhole(ini, kSamples,
                                        {"VO2_%d", "HR_%d", "Delta_%d", "VeVO2_%d", "VE_%d", "FeO2_%d", "Mode_%d",
                                         "State_%d", "Error_%d", "VCO2_%d", "FeCO2_%d", "VeVCO2_%d", "Watts_%d",
                                         "Speed_%d", "Grade_%d"},
                                        samples);
        return whole && !insideKey ? TTestFileState::Read : TTestFileState::SamplesCut;
    }
    // Any other final section, such as TEST_RESULTS, passes unless the file ends inside a key.
    bool whole = true;
    if (last == header(kZones))
        whole = LastRowWhole(ini, kZones, {"HR_Zone_Low_%d", "Cal_Zone_Low_%d", "HR_Zone_High_%d", "Cal_Zone_High_%d"},
                             kZoneCount);
    else if (last == header(kLevels))
        whole = LastRowWhole(ini, kLevels, {"Heart_Rate_%d", "Calories_%d", "pCarbs_%d"}, kMetabolicLevels);
    else if (last == header(kRMR))
        whole = ini.HasKey(QLatin1String(kRMR), QStringLiteral("Body_Fat"));
    return whole && !insideKey ? TTestFileState::Read : TTestFileState::Cut;
}
} // namespace

TDateTime TPatientInformation::DateTimeFromText(const QString &text)
{
    // Only a truly empty text gives 0.0. LoadFromFile's default is a single space, so a missing
    // DateTime key does not take this branch.
    if (text.isEmpty())
        return 0.0;
    if (const auto dt = ParseDateTimeISO(text))
        return *dt;
    // Text that does not parse as ISO takes the current time rather than failing the load.
    return Now();
}

// Any key or section missing from the file takes its default, so the record is always fully
// overwritten. The return value is true only when some sample has VCO2 above 0, while *state
// reports separately whether the file was found, too large, read or cut.
bool TPatientInformation::LoadFromFile(const QString &path, TTestFileState *state)
{
    const auto tell = [&](TTestFileState s) {
        if (state)
            *state = s;
    };
    // Missing is set first, so every early return leaves Missing in *state, except the TooLarge
    // case.
    tell(TTestFileState::Missing);
    TQuickIniReader ini(path);
    if (!ini.IsFileLoaded()) {
        if (ini.ReadResult() == TFileRead::TooLarge)
            tell(TTestFileState::TooLarge);
        return false;
    }

    // Integers are read as 32-bit values and keep the low bits the field holds.
    const auto i32 = [&ini](const char *section, const QString &key, int32_t def = 0) {
        return ini.ReadIniInteger(QLatin1String(section), key, def);
    };
    const auto u16 = [&](const char *section, const QString &key, int32_t def = 0) {
        return static_cast<uint16_t>(i32(section, key, def));
    };
    const auto s16 = [&](const char *section, const QString &key, int32_t def = 0) {
        return static_cast<int16_t>(i32(section, key, def));
    };
    const auto u8 = [&](const char *section, const QString &key, int32_t def = 0) {
        return static_cast<uint8_t>(i32(section, key, def));
    };
    const auto str = [&ini](const char *section, const char *key, const QString &def) {
        return ini.ReadIniString(QLatin1String(section), QLatin1String(key), def);
    };
    const auto key = [](const char *k) { return QLatin1String(k); };
    const QString blank = QStringLiteral(" ");

    TPulsavoTestRecord &r = TestRecord;
    // These three keys are set to -1 whatever the file holds, since the file does not carry them.
    TESTKEY = -1;
    T_KEY = -1;
    P_KEY = -1;

    WinVer = str(kVersion, "WinVer", QString());
    // An absent RZVer reads as "9999", unlike WinVer, which reads as empty.
    RZVer = str(kVersion, "RZVer", QStringLiteral("9999"));
    DateTime = DateTimeFromText(str(kVersion, "DateTime", blank));

    Patient.First = str(kNames, "Patient_First", blank);
    Patient.Last = str(kNames, "Patient_Last", blank);
    // The default 32 is the code of a space, matching the space default of the name fields.
    Patient.MI = static_cast<char>(i32(kNames, key("Patient_MI"), 32));
    Trainer.First = str(kNames, "Trainer_First", blank);
    Trainer.Last = str(kNames, "Trainer_Last", blank);
    Trainer.MI = static_cast<char>(i32(kNames, key("Trainer_MI"), 32));

    // A file without MetricUnits, or with it false, takes the inch and pound branch here and again
    // for the goal weight.
    const bool metric = ini.ReadIniBool(QLatin1String(kPatientInfo), key("MetricUnits"), false);
    r.MetricUnits = metric ? 1 : 0;
    r.Serial_Num = u16(kPatientInfo, key("Serial_Num"));
    r.Test_ID = u16(kPatientInfo, key("Test_ID"));
    r.Test_Type = u16(kPatientInfo, key("Test_Type"));
    r.Gender = u16(kPatientInfo, key("Gender"));
    r.Age = u16(kPatientInfo, key("Age"));
    if (metric) {
        r.Height_Cm = u16(kPatientInfo, key("Height_Cm"));
        r.Weight_Kg = u16(kPatientInfo, key("Weight_Kg"));
    } else {
        // Older files keep body data in whole inches and pounds.
        r.Height_Cm = static_cast<uint16_t>(InchToCm(s16(kPatientInfo, key("Height_In"))));
        r.Weight_Kg = static_cast<uint16_t>(LbToKgTenthsRounded(s16(kPatientInfo, key("Weight_Lbs"))));
    }
    r.BMI = ini.ReadIniFloat(QLatin1String(kPatientInfo), key("BMI"), 0.0f);
    // Activity_Fact defaults to 1, unlike the other fields, which default to 0.
    r.Activity_Fact = u16(kPatientInfo, key("Activity_Fact"), 1);
    Category = str(kPatientInfo, "CATEGORY", QString());
    T_UPLOADED = ini.ReadIniBool(QLatin1String(kPatientInfo), key("TUPLOADED"), false) ? 1 : 0;
    APP_ID = str(kPatientInfo, "APP_ID", QString());
    APP_PIN = str(kPatientInfo, "APP_PIN", QString());

    SPEED_UNIT = i32(kTestResults, key("SPEED_UNIT"));
    WATTS_UNIT = i32(kTestResults, key("WATTS_UNIT"));
    GRADE_UNIT = i32(kTestResults, key("GRADE_UNIT"));
    r.Durration = u16(kTestResults, key("Durration"));
    r.BaroPress = u16(kTestResults, key("BaroPress"));
    r.RelHum = u16(kTestResults, key("RelHum"));
    r.Temp = u16(kTestResults, key("Temp"));
    r.FitnessLevel = u16(kTestResults, key("FitnessLevel"));
    r.MAX_HeartRate = s16(kTestResults, key("MAX_HeartRate"));
    r.MAX_VO2 = s16(kTestResults, key("MAX_VO2"));
    r.MAX_VCO2 = s16(kTestResults, key("MAX_VCO2"));
    r.MAX_Calories = s16(kTestResults, key("MAX_Calories"));
    r.AT_HeartRate = s16(kTestResults, key("AT_HeartRate"));
    r.AT_VO2 = s16(kTestResults, key("AT_VO2"));
    r.AT_VCO2 = s16(kTestResults, key("AT_VCO2"));
    r.AT_Calories = s16(kTestResults, key("AT_Calories"));
    r.VT_HeartRate = s16(kTestResults, key("VT_HeartRate"));
    r.VT_VO2 = s16(kTestResults, key("VT_VO2"));
    r.VT_VCO2 = s16(kTestResults, key("VT_VCO2"));
    r.VT_Calories = s16(kTestResults, key("VT_Calories"));
    r.MIN_HeartRate = s16(kTestResults, key("MIN_HeartRate"));
    r.MIN_VO2 = s16(kTestResults, key("MIN_VO2"));
    r.MIN_VCO2 = s16(kTestResults, key("MIN_VCO2"));
    r.MIN_Calories = s16(kTestResults, key("MIN_Calories"));
    r.Rec_1_HR = s16(kTestResults, key("Rec_1_HR"));
    r.Rec_1_VO2 = s16(kTestResults, key("Rec_1_VO2"));
    r.Rec_2_HR = s16(kTestResults, key("Rec_2_HR"));
    r.Rec_2_VO2 = s16(kTestResults, key("Rec_2_VO2"));
    r.AT_Index = u16(kTestResults, key("AT_Index"));
    r.VT_Index = u16(kTestResults, key("VT_Index"));
    r.Slope = i32(kTestResults, key("Slope"));
    r.Y_Intercept = i32(kTestResults, key("Y_Intercept"));
    r.WasPrinted = u16(kTestResults, key("WasPrinted"));
    r.ConvertVeVO2 = u8(kTestResults, key("ConvertVeVO2"));

    r.Usr_AT_Index = u16(kManualSelection, key("AT_Index"));
    r.Usr_VT_Index = u16(kManualSelection, key("VT_Index"));
    r.Usr_Peak_Index = u16(kManualSelection, key("Peak_Index"));
    // VO2_Max_Type is set to -1 here whatever value the file holds.
    VO2_Max_Type = -1;

    // A count beyond the record's room reads the samples that fit.
    r.Samples = std::min<uint16_t>(u16(kSamples, key("Samples")), kMaxSamples);
    // maxVCO2 starts at 0, so negative VCO2 values never make the load succeed.
    int16_t maxVCO2 = 0;
    // Workload keys missing from old files read as 0.0.
    const auto fl = [&ini](const QString &k) { return ini.ReadIniFloat(QLatin1String(kSamples), k, 0.0f); };
    for (int i = 0; i < r.Samples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        s.VO2 = s16(kSamples, FormatC("VO2_%d", i));
        s.HR = s16(kSamples, FormatC("HR_%d", i));
        s.Delta = s16(kSamples, FormatC("Delta_%d", i));
        s.VeVO2 = s16(kSamples, FormatC("VeVO2_%d", i));
        s.VE = u16(kSamples, FormatC("VE_%d", i));
        s.FeO2 = s16(kSamples, FormatC("FeO2_%d", i));
        s.Mode = u8(kSamples, FormatC("Mode_%d", i));
        s.State = u8(kSamples, FormatC("State_%d", i));
        s.Error = u8(kSamples, FormatC("Error_%d", i));
        s.VCO2 = s16(kSamples, FormatC("VCO2_%d", i));
        s.FeCO2 = s16(kSamples, FormatC("FeCO2_%d", i));
        s.VeVCO2 = s16(kSamples, FormatC("VeVCO2_%d", i));
        s.WorkLoad.Watts = fl(FormatC("Watts_%d", i));
        s.WorkLoad.Speed = fl(FormatC("Speed_%d", i));
        s.WorkLoad.Grade = fl(FormatC("Grade_%d", i));
        maxVCO2 = std::max(maxVCO2, s.VCO2);
    }

    // Zone and level rows are always read in full. Missing keys leave zeros, and CutShown judges
    // whether that means a cut.
    for (int z = 0; z < kZoneCount; ++z) {
        r.HR_Zone[z].Low = s16(kZones, FormatC("HR_Zone_Low_%d", z));
        r.Cal_Zone[z].Low = s16(kZones, FormatC("Cal_Zone_Low_%d", z));
        r.HR_Zone[z].High = s16(kZones, FormatC("HR_Zone_High_%d", z));
        r.Cal_Zone[z].High = s16(kZones, FormatC("Cal_Zone_High_%d", z));
    }

    for (int l = 0; l < kMetabolicLevels; ++l) {
        TMetabolicLevel &m = r.Metabolic_Level_Table[l];
        m.Heart_Rate = s16(kLevels, FormatC("Heart_Rate_%d", l));
        m.Calories = s16(kLevels, FormatC("Calories_%d", l));
        m.pCarbs = s16(kLevels, FormatC("pCarbs_%d", l));
    }

    r.RMR = u16(kRMR, key("RMR"));
    r.Pred_RMR = u16(kRMR, key("Pred_RMR"));
    r.Percent_Pred_RMR = u16(kRMR, key("Percent_Pred_RMR"));
    r.Total_MR = u16(kRMR, key("Total_MR"));
    r.Activity_Cals = u16(kRMR, key("Activity_Cals"));
    r.Exercise_Cals = u16(kRMR, key("Exercise_Cals"));
    r.Starvation_Cals = u16(kRMR, key("Starvation_Cals"));
    r.Maintenance_Cals = u16(kRMR, key("Maintenance_Cals"));
    r.Total_Cals = u16(kRMR, key("Total_Cals"));
    if (metric) {
        r.Goal_Weight_Kg = u16(kRMR, key("Goal_Weight_Kg"));
        r.Weight_To_Lose_Kg = s16(kRMR, key("Weight_To_Lose_Kg"));
    } else {
        r.Goal_Weight_Kg = static_cast<uint16_t>(LbToKgTenthsRounded(s16(kRMR, key("Goal_Weight"))));
        // The imperial file uses different keys, Goal_Weight and Pounds_To_Lose. Only the goal
        // weight is rounded.
        r.Weight_To_Lose_Kg = LbToKgTenths(s16(kRMR, key("Pounds_To_Lose")));
    }
    r.Time_To_Goal = u16(kRMR, key("Time_To_Goal"));
    r.Time_To_Goal_Ex = u16(kRMR, key("Time_To_Goal_Ex"));
    r.FFM = u16(kRMR, key("FFM"));
    r.FM = u16(kRMR, key("FM"));
    r.Body_Fat = u16(kRMR, key("Body_Fat"));
    r.VO2 = u16(kRMR, key("VO2"));
    r.VCO2 = u16(kRMR, key("VCO2"));
    r.RQ = u16(kRMR, key("RQ"));
    r.FeO2 = u16(kRMR, key("FeO2"));
    r.FeCO2 = u16(kRMR, key("FeCO2"));

    // The cut check runs after every field is filled, so even a cut file leaves a complete record
    // with defaults where data was missing.
    tell(CutShown(ini, r.Samples));
    // A file with no positive VCO2 still fills the record and reports its state, but returns
    // false.
    return maxVCO2 > 0;
}
