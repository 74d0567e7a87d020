// Arbitrary bytes as the program's database file: opened with its table check, its settings
// and recent files read, its customers and tests loaded and a loaded test analysed and
// written out as the program does after loading one.
//
// An input that starts with "--sql" is a script instead: it runs on a new database the
// program made, so the file then holds well-formed pages with hostile rows, types and schema.
#include "FuzzSupport.h"
#include "app/LastFiles.h"
#include "records/Patientdetails.h"
#include "records/PatientInformation.h"
#include "records/ResultsText.h"
#include "records/SampleQuantities.h"
#include "records/TarvexDataModule.h"
#include "records/TestAnalysis.h"

#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

namespace {

// Rows looked at per table, so each run stays quick whatever the file holds.
constexpr int kRowLimit = 8;

QList<int> Keys(const QString &sql)
{
    QList<int> keys;
    if (DBase->Query(sql)) {
        while (!DBase->Eof() && keys.size() < kRowLimit) {
            keys.append(DBase->Cursor().FieldAsInteger(0, -1));
            DBase->Next();
        }
    }
    DBase->CloseQuery();
    return keys;
}

void ReadSettings()
{
    (void)DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM INI_SETTINGS;"), true);
    // Every stored setting, in each of its forms, and the program's own keys.
    QList<QPair<QString, QString>> settings = {
        {QStringLiteral("Form"), QStringLiteral("Top")},
        {QStringLiteral("Settings"), QStringLiteral("AT_Threshold_Level")},
        {QStringLiteral("Settings"), QStringLiteral("CO2_Mode")},
        {QStringLiteral("Communications"), QStringLiteral("Port")},
        {QStringLiteral("Plot_Settings"), QStringLiteral("Axis0_Max")},
        {QStringLiteral("Workout_Zone_Settings"), QStringLiteral("Zone_Method")},
    };
    if (DBase->Query(QStringLiteral("SELECT FID FROM INI_SETTINGS;"))) {
        for (int n = 0; !DBase->Eof() && n < kRowLimit; ++n, DBase->Next()) {
            const QString id = DBase->Cursor().FieldAsString(0, QString());
            const qsizetype dot = id.indexOf(QLatin1Char('-'));
            settings.append({id.left(dot), dot < 0 ? QString() : id.mid(dot + 1)});
        }
    }
    DBase->CloseQuery();
    for (const auto &[section, key] : settings) {
        (void)DBase->ReadSettingString(section, key, QStringLiteral("d"));
        (void)DBase->ReadSettingFloat(section, key, 1.5);
        (void)DBase->ReadSettingInteger(section, key, 7);
        (void)DBase->ReadSettingBool(section, key, true);
    }
}

void LoadCustomers()
{
    for (int key : Keys(QStringLiteral("SELECT USERKEY FROM USER_INFO;"))) {
        TPatientData person;
        person.LoadFromDataBase(key);
        (void)person.DisplayName(true);
        (void)person.Age();
        (void)person.FindByName(QString(), QString(), QString());
    }
    QStringList list;
    DBase->ListColumnValues(QStringLiteral("USER_INFO"), QStringLiteral("LNAME"), list);
    for (int key : Keys(QStringLiteral("SELECT FID FROM CATEGORY_VALUES;")))
        (void)DBase->CategoryName(key, QString());
}

void LoadTests()
{
    for (int key : Keys(QStringLiteral("SELECT TESTKEY FROM TEST_RESULTS;"))) {
        TPatientInformation test;
        test.LoadFromDataBase(key);
        TPulsavoTestRecord &r = test.TestRecord;
        if (r.Samples > kMaxSamples)
            std::abort();
        (void)test.FindInDataBase(true);
        (void)test.LatestTestKey(r.Test_Type, true);
        // What showing a loaded test computes.
        FilterSamples(r, true, true, true);
        if (r.Test_Type == ttRMR) {
            test.CalcRMRBudget(nullptr);
        } else {
            FindAnaerobicThreshold(r, 0, r.Samples, 0, 200);
            CalcKeyPointValues(r, 0, r.Samples);
            test.CalcHeartRateZones(0, 50, 60, 70, 80, 90, true);
        }
        // Key values, also at thresholds set by hand, and each sample's quantities.
        for (int code = tvMinVO2; code <= tvMinMETs; ++code)
            (void)test.GetThresholdValue(code);
        for (int i = 0; i < r.Samples; ++i)
            for (int q = sqVO2; q <= sqGrade; ++q)
                (void)test.GetSampleValue(i, q, (i & 1) != 0);
        for (int mode = 1; mode <= 4; ++mode) {
            for (int i = 0; i < r.Samples; ++i)
                (void)ResultsTableRow(test, mode, i);
            (void)TrendExportText(test, mode);
        }
        (void)TrendExportFileName(test);
        (void)test.WriteUploadFile(FuzzScratchFolder() + QStringLiteral("/tempfile.rza"));
    }
}

// Runs each statement of the script that the library accepts; the rest are skipped. Only
// this file is touched, and no statement runs long.
bool WriteScriptDatabase(const QString &path, const QByteArray &script)
{
    const QByteArray upper = script.toUpper();
    if (upper.contains("ATTACH") || upper.contains("VACUUM"))
        return false;
    if (!DBase->Open(path))
        return false;
    DBase->Close();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    int steps = 0;
    sqlite3_progress_handler(db, 1000, [](void *n) { return ++*static_cast<int *>(n) > 200 ? 1 : 0; }, &steps);
    const char *sql = script.constData();
    const char *end = sql + script.size();
    while (sql < end) {
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(db, sql, int(end - sql), &stmt, &tail) != SQLITE_OK || !tail || tail <= sql) {
            // Skip past the next semicolon and go on.
            sqlite3_finalize(stmt);
            const char *semi = static_cast<const char *>(std::memchr(sql, ';', size_t(end - sql)));
            sql = semi ? semi + 1 : end;
            continue;
        }
        for (int rows = 0; stmt && rows < 1000 && sqlite3_step(stmt) == SQLITE_ROW; ++rows) {
        }
        sqlite3_finalize(stmt);
        sql = tail;
    }
    sqlite3_close(db);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzApp();
    const QString path = FuzzScratchFolder() + QStringLiteral("/fuzz.db");
    RemoveFuzzDataBase(path);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.startsWith("--sql")) {
        if (!WriteScriptDatabase(path, bytes))
            return 0;
    } else {
        WriteFuzzFile(path, bytes);
    }
    if (DBase->Open(path)) {
        ReadSettings();
        TLastFiles recent;
        recent.Load(QStringLiteral("Workout_List"));
        if (recent.Count() > TLastFiles::kMaxActions)
            std::abort();
        LoadCustomers();
        LoadTests();
    }
    DBase->Close();
    return 0;
}
