#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <cstdint>

// The workload of a sample or a protocol step, and the equipment's set-point and reading.
struct TWorkLoad {
    float Watts = 0.0f;
    float Speed = 0.0f;   // the ergometers keep cadence in rpm here
    float Grade = 0.0f;
    int32_t Time = 0;     // seconds of a protocol step
    QString Desc;
};

// One 15-second sample; sample i starts at i × 15 s.
struct T15SecDataSample {
    int16_t VO2 = 0;      // ml/min
    int16_t VCO2 = 0;     // ml/min; 0 throughout without CO2
    int16_t VeVO2 = 0;    // 0.01
    int16_t VeVCO2 = 0;   // 0.01
    int16_t FeO2 = 0;     // 0.01 %
    int16_t FeCO2 = 0;    // 0.01 %
    uint16_t VE = 0;      // 0.04 L/min
    int16_t HR = 0;       // bpm
    int16_t Delta = 0;
    uint8_t Mode = 0;     // 2 exercise, 3 recovery; 3 and above end the exercise part
    uint8_t State = 0;
    uint8_t Error = 0;
    TWorkLoad WorkLoad;
};

struct TNameSpace {
    QString First;
    QString Last;
    char MI = 0;          // middle initial; 0 or a blank means none
};

enum TestTypeCode : uint16_t {
    ttNone = 0,
    ttStep = 1,
    ttTreadmill = 2,
    ttCycle = 3,
    ttRMR = 4,
    ttOther = 5,
};

enum GenderCode : int16_t {
    gdNone = 0,
    gdMale = 1,
    gdFemale = 2,
};

struct TZoneBounds {
    int16_t Low = 0;
    int16_t High = 0;
};

struct TMetabolicLevel {
    int16_t Heart_Rate = 0;
    int16_t Calories = 0;   // kcal per hour
    int16_t pCarbs = 0;     // percent of energy from carbohydrate
};

constexpr int kMaxSamples = 100;
constexpr int kZoneCount = 4;
constexpr int kMetabolicLevels = 21;

// The values of one test as the device stores them.
struct TPulsavoTestRecord {
    uint16_t Test_ID = 0;
    uint16_t Serial_Num = 0;
    uint16_t Test_Type = 0;
    uint16_t Age = 0;
    uint16_t Gender = 0;
    uint16_t Weight_Kg = 0;        // 0.1 kg; 0 = no weight entered
    uint16_t Height_Cm = 0;
    uint16_t Activity_Fact = 0;
    uint8_t MetricUnits = 0;
    float BMI = 0.0f;
    uint16_t Durration = 0;
    uint16_t BaroPress = 0;
    uint16_t RelHum = 0;
    uint16_t Temp = 0;
    uint16_t FitnessLevel = 0;
    uint16_t AT_Index = 0;
    uint16_t VT_Index = 0;
    uint16_t Rest_Index = 0;
    uint16_t Peak_Index = 0;
    int16_t AT_HeartRate = 0, AT_VO2 = 0, AT_VCO2 = 0, AT_Calories = 0;
    int16_t MAX_HeartRate = 0, MAX_VO2 = 0, MAX_VCO2 = 0, MAX_Calories = 0;
    int16_t MIN_HeartRate = 0, MIN_VO2 = 0, MIN_VCO2 = 0, MIN_Calories = 0;
    int16_t VT_HeartRate = 0, VT_VO2 = 0, VT_VCO2 = 0, VT_Calories = 0;
    int16_t Rec_1_HR = 0, Rec_1_VO2 = 0, Rec_2_HR = 0, Rec_2_VO2 = 0;
    TZoneBounds HR_Zone[kZoneCount];
    TZoneBounds Cal_Zone[kZoneCount];
    TMetabolicLevel Metabolic_Level_Table[kMetabolicLevels];
    int32_t Slope = 0;
    int32_t Y_Intercept = 0;
    uint16_t Usr_AT_Index = 0;     // 0 = not set
    uint16_t Usr_VT_Index = 0;     // 0 = not set
    uint16_t Usr_Peak_Index = 0;   // 0 = not set
    uint16_t Goal_Weight_Kg = 0;
    int16_t Weight_To_Lose_Kg = 0;
    uint16_t RMR = 0;
    uint16_t Pred_RMR = 0;
    uint16_t Percent_Pred_RMR = 0;
    uint16_t Total_MR = 0;
    uint16_t Activity_Cals = 0;
    uint16_t Exercise_Cals = 0;
    uint16_t Starvation_Cals = 0;
    uint16_t Maintenance_Cals = 0;
    uint16_t Total_Cals = 0;
    uint16_t Time_To_Goal = 0;      // days; 32767 = never
    uint16_t Time_To_Goal_Ex = 0;   // days; 32767 = never
    uint16_t FFM = 0;
    uint16_t FM = 0;
    uint16_t Body_Fat = 0;
    uint16_t VO2 = 0;
    uint16_t VCO2 = 0;
    uint16_t RQ = 0;
    uint16_t FeO2 = 0;
    uint16_t FeCO2 = 0;
    uint16_t Samples = 0;           // valid entries in both arrays, 0..100
    uint16_t WasPrinted = 0;
    uint8_t ConvertVeVO2 = 0;
    T15SecDataSample Timed_15_Second_Data[kMaxSamples];
    T15SecDataSample Filtered_15_Second_Data[kMaxSamples];
};

// One test in memory: who, by whom, when, with which device, and the device's record.
// Copied by value wherever a copy is passed.
// What reading a test file found.
enum class TTestFileState {
    Read,          // read to its end
    Missing,       // no such file, or it cannot be read
    TooLarge,      // far beyond any real test file: not read
    SamplesCut,    // its sample section or count is missing, or it ends inside its samples
    Cut,           // it ends inside a later section before that section is whole, or inside a key
};

class TPatientInformation
{
public:
    TPatientInformation();

    void Clear();

    float FilteredHR(int index) const;
    float WeightKg() const;
    float WeightLb() const;
    float GoalWeightKg() const;
    float GoalWeightLb() const;
    int HeightCm() const;
    int HeightIn() const;
    bool HasCO2Data() const;
    bool HasWattsData() const;
    bool HasSpeedData() const;
    bool HasGradeData() const;
    void SetTestTimeNow();

    // Training zones and RMR budget.
    // Sample quantities (SampleQuantityCode) and key values (ThresholdValueCode), in
    // SampleQuantities.cpp; zone methods and activity levels in TrainingZones.h.
    float CalcSampleQuantity(const T15SecDataSample &sample, int quantity) const;
    float GetSampleValue(int index, int quantity, bool filtered) const;
    float SampleMaximum(int quantity, bool filtered, bool wholeTest) const;
    float SampleMinimum(int quantity, bool filtered, bool wholeTest) const;
    float FilteredVO2PerKg(int index) const;
    float FilteredVCO2PerKg(int index) const;
    float FilteredCal(int index) const;
    int GetThresholdValue(int code);   // codes 24 and 35 store FitnessLevel
    QString ThresholdValueText(int code, const QString &fallback);
    int VO2AtHeartRate(int heartRate) const;
    int VCO2AtHeartRate(int heartRate) const;
    int CalAtHeartRate(int heartRate) const;
    float RERAtHeartRate(int heartRate) const;
    int HeartRateAtVO2(int vo2) const;
    void RecalcKeyPoints();
    void CalcHeartRateZones(int method, float p0, float p1, float p2, float p3, float p4,
                            bool useEstimatedMax);
    bool CalcRMRBudget(const TPatientInformation *vo2Test);
    float ActivityFactor() const;


    // Test files and the results upload file.
    // Writes the test file at the path with its extension changed to ".rz3"; false when it
    // could not be written completely (an existing file is then left as it was).
    bool SaveToFile(const QString &path) const;
    // Reads a test file into a cleared record. False when the file is missing, unreadable or
    // too large (the record is then untouched); otherwise whether some sample carries CO2
    // data. state, when given, tells what the reading found.
    bool LoadFromFile(const QString &path, TTestFileState *state = nullptr);
    // The date text of a test file; 0 for the empty text, now for a text that is no date.
    static TDateTime DateTimeFromText(const QString &text);
    // Writes the results upload file at exactly that path; false when it could not be written
    // completely. Not const: the key-value texts go through ThresholdValueText.
    bool WriteUploadFile(const QString &path);

    // Storage in the database.
    // The test's identity across devices and files: serial number and test id, "%d-%06d".
    QString TestIdKey() const;
    // Whether the test carries the device's serial number or test id. Samples kept from a run
    // that ended before the download carry neither ("0-000000"): such a test is nobody's
    // duplicate, so it is never counted, found or overwritten by its identity.
    bool HasDeviceIdentity() const { return TestRecord.Serial_Num != 0 || TestRecord.Test_ID != 0; }
    // The stored copies of this very test: stored tests of its identity with its date and time
    // to the second, or with its measurement (type and samples; a download dates a test by
    // the download). A stored test of the same identity, another date and other samples is
    // another test: the device's test ids start again after a memory reset. wantKey: the
    // newest stored copy's key, -1 when none; otherwise the number of stored copies. A test
    // without device identity finds none.
    int FindInDataBase(bool wantKey) const;
    // Takes the key of the newest stored copy of this test (-1 when none), so that
    // saving overwrites it. A customer or trainer this test has no key for (-1) takes the
    // stored test's: a test from a file or the device carries no keys, and overwriting must
    // not cut the stored test from its people. A trashed person stays -1 here, as loading
    // shows it; saving keeps that link too.
    void TakeStoredTestKey();
    // Stores the test with its samples and metabolic levels in one transaction: a new row
    // when TESTKEY is 0 or below, else the stored row rewritten where it differs. False
    // (and the database and TESTKEY as before) when any statement fails.
    bool SaveToDataBase();
    void LoadFromDataBase(int testKey);
    bool SetTrashed(bool trashed);
    bool DeleteFromDataBase(int testKey);
    // Purges every trashed test with its sample and level rows.
    bool EmptyTrash();
    // Key of this customer's newest test whose type is (or, sameType false, is not)
    // testType; -1 when there is none or the test has no customer.
    int LatestTestKey(int testType, bool sameType) const;



    int32_t TESTKEY = -1;
    QString WinVer;
    QString RZVer;
    TDateTime DateTime = 0.0;
    TNameSpace Patient;
    TNameSpace Trainer;
    QString Category;
    int32_t T_KEY = -1;
    int32_t P_KEY = -1;
    int32_t T_CATEGORY = -1;
    int32_t WATTS_UNIT = 0;
    int32_t SPEED_UNIT = 0;
    int32_t GRADE_UNIT = 0;
    uint8_t TRASHED = 0;
    uint8_t T_UPLOADED = 0;
    QString APP_ID;
    QString APP_PIN;
    int32_t VO2_Max_Type = -1;
    TPulsavoTestRecord TestRecord;
};
