// Writes seed inputs with the program's own writers and the device tests' record encoder:
//   make-seeds <test file folder> [<download folder> <database folder>]

#include "DownloadImage.h"
#include "app/LastFiles.h"
#include "common/DeviceEmulator.h"
#include "common/TestRecords.h"
#include "records/PatientInformation.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
// Fills the first count samples with values that change with the index, so no two samples are the
// same. With co2 false the three CO2 fields stay zero. For count 12, Mode is 2 for samples 0 to 8
// (12*4/5 = 9) and 3 for samples 9 to 11. Watts climbs 25 every eight samples (samples 8 to 15
// read 25). Delta flips sign on odd samples, so sample 3 reads -3. count must fit the sample
// array, since nothing checks it.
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

// False when the file cannot be opened or takes fewer bytes than given, so a partly written seed
// counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Big-endian, as the ring header and test ID are read: 0x1234 gives 0x12 then 0x34.
QByteArray word(uint16_t v)
{
    return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xFF));
}

// A ring of two records at 100000, the newest at index 1; records in ring order.
QByteArray ringHeader(uint16_t ringSize, uint16_t newest, uint16_t count)
{
    // The 16 bytes are the four-byte base, ring size, six zero bytes, newest index and count. That
    // matches the image's header size, and ByteAt reads the first four bytes as the big-endian
    // base that record memory is placed at.
    QByteArray h("\x00\x01\x86\xA0", 4);   // ring base 100000
    h += word(ringSize) + QByteArray(6, '\0') + word(newest) + word(count);
    return h;
}

// Memory images of stored tests in both layouts, through each way into the download.
bool writeDownloadSeeds(const QDir &dir)
{
    // Each record is changed from its defaults in different fields, so the seeds reach different
    // parts of the decoder.
    TEmuRecord exercise = StoredTestRecord(12, 2, true);
    exercise.maxHr = 187;
    exercise.zoneHr[0] = 100;
    TEmuRecord rmr = StoredTestRecord(11, 4, false);
    rmr.goalWeight = 750;
    rmr.loseWeight = 50;
    rmr.rmr = 1800;
    TEmuRecord imperial = StoredTestRecord(13, 3, false);
    imperial.metric = false;
    imperial.weight = 176;
    imperial.height = 70;
    imperial.formatFlag = 0;

    // The second version is one byte short of the five-byte payload. BuildDownloadImage pads it
    // with a zero and writes a length byte of 0, so the whole padded payload is replied.
    const QByteArray v303("\x03\x03\x00HC", 5), v302("\x03\x02\x05H", 4);
    struct Seed {
        const char *name;
        uint8_t entry, back;
        QByteArray version;
        int size;
        TEmuRecord older, newer;
    };
    // The entry byte holds the entry in bits 0-1 and the reply shape in bits 3-5. For example, 1 |
    // 4 << 3 = 33 means Retrieve Test with each reply in pieces. The size is the byte length each
    // record is encoded to for that layout.
    const Seed seeds[] = {
        {"load_3300", 0, 0, v303, 2500, rmr, exercise},
        {"retrieve_3300", 1, 1, v303, 2500, exercise, rmr},
        {"all_3300", 2, 0, v303, 2500, rmr, exercise},
        {"load_3200", 0, 1, v302, 1500, rmr, imperial},
        {"retrieve_3200", 1, 0, v302, 1500, exercise, imperial},
        {"all_3200", 2, 0, v302, 1500, imperial, rmr},
        {"end_3300", 3, 0, v303, 2500, rmr, exercise},
        {"noise_3300", 0 | 3 << 3, 0, v303, 2500, exercise, rmr},
        {"pieces_3200", 1 | 4 << 3, 1, v302, 1500, rmr, exercise},
        {"short_3300", 2 | 2 << 3, 0, v303, 2500, exercise, rmr},
    };
    bool ok = true;
    for (const Seed &s : seeds) {
        // Older then newer puts the newest record at ring index 1, which is what ringHeader(2, 1,
        // 2) declares. The newest test ID written is the newer record's.
        const QByteArray records = EncodeEmuRecord(s.older, s.size) + EncodeEmuRecord(s.newer, s.size);
        // Once ok is false, the && skips the remaining writes, so the first failure stops the
        // seeding.
        ok = ok && writeFile(dir.filePath(QString::fromLatin1(s.name)),
                             BuildDownloadImage(s.entry, s.back, s.version, ringHeader(2, 1, 2), "4711", s.newer.testId, records));
    }
    return ok;
}

// Gives back the key that SaveToDataBase set, or -1 when saving fails. The birthday is a leap day.
int newPerson(const QString &first, const QString &last, bool trainer, int category)
{
    TPatientData p;
    p.USERKEY = -2;
    p.FNAME = first;
    p.LNAME = last;
    p.MINITIAL = 'Q';
    p.BIRTHDAY = EncodeDateTime(1980, 2, 29, 0, 0, 0);
    p.WEIGHT_KG = 812;
    p.HEIGHT_CM = 181;
    p.GENDER = 1;
    p.ISTRAINER = trainer;
    p.P_ACTIVITY_FACTOR = 3;
    p.P_CATEGORY = category;
    p.APP_ID = QStringLiteral("a@b.example");
    return p.SaveToDataBase(true) ? p.USERKEY : -1;
}

// Small pages keep the seed files small, so the fuzzer's changes land on what is read.
bool compact()
{
    // SQLite applies a new page size to an existing file only when VACUUM rebuilds it. The
    // database is closed whether or not this worked, so callers must open it again before further
    // use.
    const bool ok = DBase->Exec(QStringLiteral("PRAGMA page_size=512;")) >= 0 && DBase->Exec(QStringLiteral("VACUUM;")) >= 0;
    DBase->Close();
    return ok;
}

// A database as the program leaves it: settings, recent files, people, a category, an
// exercise test and an RMR test; and a new empty one.
bool writeDatabaseSeeds(const QDir &dir)
{
    // Both files are removed first, so each run starts from a file the program creates. The empty
    // one is compacted right after Open, with nothing added.
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    const QString full = dir.filePath(QStringLiteral("tests.db"));
    QFile::remove(empty);
    QFile::remove(full);
    if (!DBase->Open(empty) || !compact())
        return false;
    if (!DBase->Open(full))
        return false;
    // One setting of each stored kind: bool, float, integer and string.
    bool ok = DBase->WriteSettingBool(QStringLiteral("Settings"), QStringLiteral("CO2_Mode"), true)
              && DBase->WriteSettingFloat(QStringLiteral("Settings"), QStringLiteral("AT_Threshold_Level"), 2.25)
              && DBase->WriteSettingInteger(QStringLiteral("Form"), QStringLiteral("Top"), 40)
              && DBase->WriteSettingString(QStringLiteral("Communications"), QStringLiteral("Port"), QStringLiteral("/dev/ttyUSB0"));
    TLastFiles recent;
    recent.AddFile(QStringLiteral("/tmp"), QStringLiteral("Temp"));
    recent.AddFile(QStringLiteral("/dev/null"), QString());
    recent.Save(QStringLiteral("Workout_List"));
    // The category key links both the customer and the exercise test. The trainer gets -1 instead.
    const int category = DBase->StoreCategory(-1, QStringLiteral("Club A"));
    const int customer = newPerson(QStringLiteral("Anna"), QStringLiteral("M\u00fcller"), false, category);
    const int trainer = newPerson(QStringLiteral("Tom"), QStringLiteral("Berg"), true, -1);

    TPatientInformation exercise;
    FillRampTest(exercise, 24, true);
    exercise.P_KEY = customer;
    exercise.T_KEY = trainer;
    exercise.T_CATEGORY = category;
    exercise.RZVer = QStringLiteral("3.03.00");
    exercise.DateTime = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    exercise.TestRecord.Usr_AT_Index = 12;
    TPatientInformation rmr;
    rmr.P_KEY = customer;
    rmr.DateTime = EncodeDateTime(2024, 3, 6, 7, 45, 0);
    TPulsavoTestRecord &m = rmr.TestRecord;
    m.Test_ID = 2, m.Serial_Num = 4711, m.Test_Type = ttRMR, m.Weight_Kg = 912, m.Goal_Weight_Kg = 850;
    m.RMR = 1840, m.Pred_RMR = 1790, m.RQ = 83, m.VO2 = 265;
    fillSamples(rmr, 6, false);
    // The saves run only if the settings were written and both people got keys.
    ok = ok && customer >= 0 && trainer >= 0 && exercise.SaveToDataBase() && rmr.SaveToDataBase();
    // compact() is called first, so the database is closed even when ok is already false.
    return compact() && ok;
}
}

// With one folder argument only the test files are written. With three, the download and database
// seeds are written first. Exit code 2 means bad usage, 1 means a failed write and 0 means
// success.
int main(int argc, char **argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: make-seeds <test file folder> [<download folder> <database folder>]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(dir.path());
    if (argc == 4) {
        const QDir download(QString::fromLocal8Bit(argv[2])), database(QString::fromLocal8Bit(argv[3]));
        QDir().mkpath(download.path());
        QDir().mkpath(database.path());
        if (!writeDownloadSeeds(download) || !writeDatabaseSeeds(database))
            return 1;
    }

    TPatientInformation exercise;
    exercise.WinVer = QStringLiteral("3.05.36");
    exercise.RZVer = QStringLiteral("3.03.00");
    exercise.DateTime = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    // The last name mixes a non-ASCII letter with brackets, and the trainer's middle initial is 0
    // rather than a blank.
    exercise.Patient = {QStringLiteral("Anna"), QStringLiteral("M\u00fcller [Jr]"), 'K'};
    exercise.Trainer = {QStringLiteral("Tom"), QStringLiteral("Berg"), 0};
    exercise.Category = QStringLiteral("Club A");
    TPulsavoTestRecord &e = exercise.TestRecord;
    e.Test_ID = 12, e.Serial_Num = 40001, e.Test_Type = ttCycle, e.Age = 42, e.Gender = gdFemale;
    e.Weight_Kg = 754, e.Height_Cm = 180, e.Activity_Fact = 2, e.MetricUnits = 1, e.BMI = 23.3f;
    e.Temp = 65531, e.MAX_HeartRate = 187, e.MAX_VO2 = 452, e.AT_VO2 = 380, e.Rec_1_VO2 = -120;
    e.Usr_AT_Index = 31;
    // Each zone spans 20 beats, running 100-119, 120-139 and so on.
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

    // A record left as constructed is saved too, so the reader also gets a file of defaults.
    TPatientInformation empty;

    // The && chain stops at the first file that fails to save and leaves the later files
    // unwritten.
    bool ok = exercise.SaveToFile(dir.filePath(QStringLiteral("exercise.rz3")))
        && rmr.SaveToFile(dir.filePath(QStringLiteral("rmr.rz3")))
        && empty.SaveToFile(dir.filePath(QStringLiteral("empty.rz3")));
    return ok ? 0 : 1;
}
