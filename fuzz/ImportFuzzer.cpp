// Arbitrary bytes as a test file imported into a database the program made, which already
// holds two customers of the same name, one other customer, a trainer and a stored test.
// Each input is imported four times, through each answer of the overwrite question: No (a
// copy beside a stored test), Yes (overwrite), Cancel, and No to All carried from an earlier
// file.
//
// Besides crashes and sanitizer reports it checks that an import stores the test it read
// whole, with its samples, or nothing at all, that a trainer is never created, and that the
// database stays sound.
#include "FuzzSupport.h"
#include "app/TestImport.h"
#include "records/PatientInformation.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include <QFile>
#include <cstdlib>
#include <memory>

namespace {

int Count(const char *table)
{
    return DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(QLatin1String(table)), true);
}

int NewestTestKey()
{
    return DBase->Exec(QStringLiteral("SELECT MAX(TESTKEY) FROM TEST_RESULTS;"), true);
}

bool AddPerson(const char *first, const char *last, bool trainer)
{
    TPatientData p;
    p.USERKEY = -2;
    p.FNAME = QString::fromLatin1(first);
    p.LNAME = QString::fromLatin1(last);
    p.MINITIAL = ' ';
    p.ISTRAINER = trainer;
    return p.SaveToDataBase(true);
}

// The database every input starts from, made once.
QString TemplateDataBase()
{
    static const QString path = [] {
        const QString p = FuzzScratchFolder() + QStringLiteral("/template.db");
        QFile::remove(p);
        if (!DBase->Open(p) || !AddPerson("Ben", "Ek", false) || !AddPerson("Ben", "Ek", false)
            || !AddPerson("Anna", "Berg", false) || !AddPerson("Tom", "Berg", true))
            std::abort();
        TPatientInformation stored;
        stored.Clear();
        stored.Patient = {QStringLiteral("Anna"), QStringLiteral("Berg"), ' '};
        stored.TestRecord.Test_ID = 12;
        stored.TestRecord.Serial_Num = 40001;
        stored.TestRecord.Test_Type = ttCycle;
        stored.TestRecord.Samples = 2;
        if (!stored.SaveToDataBase() || !DBase->Close())
            std::abort();
        return p;
    }();
    return path;
}

bool SameSamples(const TPulsavoTestRecord &a, const TPulsavoTestRecord &b)
{
    if (a.Test_ID != b.Test_ID || a.Serial_Num != b.Serial_Num || a.Test_Type != b.Test_Type || a.Samples != b.Samples)
        return false;
    for (int i = 0; i < a.Samples; ++i) {
        const T15SecDataSample &x = a.Timed_15_Second_Data[i], &y = b.Timed_15_Second_Data[i];
        if (x.VO2 != y.VO2 || x.VCO2 != y.VCO2 || x.VeVO2 != y.VeVO2 || x.VeVCO2 != y.VeVCO2 || x.FeO2 != y.FeO2
            || x.FeCO2 != y.FeCO2 || x.VE != y.VE || x.HR != y.HR || x.Delta != y.Delta || x.Mode != y.Mode)
            return false;
    }
    return true;
}

// One import with the answer the question gets, checked against the database before it.
void Import(const QString &path, const TPatientInformation &read, int carried, int answer)
{
    const int tests = Count("TEST_RESULTS"), people = Count("USER_INFO"), trainers = DBase->Exec(
        QStringLiteral("SELECT COUNT(*) FROM USER_INFO WHERE ISTRAINER <> 0;"), true);
    const int stored = read.FindInDataBase(true);
    bool asked = false;
    const TImportResult result = ImportTestFileToDataBase(path, carried, [&](const QString &) {
        asked = true;
        return answer;
    });
    if (asked != (stored > 0 && carried != mrNoToAll && carried != mrYesToAll && result.Outcome != ioUnreadable))
        std::abort();
    switch (result.Outcome) {
    case ioStored: {
        const bool overwrite = stored > 0 && (result.Answer == mrYes || result.Answer == mrYesToAll);
        if (Count("TEST_RESULTS") != tests + (overwrite ? 0 : 1))
            std::abort();
        const int people2 = Count("USER_INFO");
        if (people2 != people && people2 != people + 1)
            std::abort();
        auto back = std::make_unique<TPatientInformation>();
        back->LoadFromDataBase(overwrite ? stored : NewestTestKey());
        if (!SameSamples(read.TestRecord, back->TestRecord))
            std::abort();
        break;
    }
    case ioCancelled:
    case ioUnreadable:
        if (Count("TEST_RESULTS") != tests || Count("USER_INFO") != people)
            std::abort();
        break;
    default:
        // A readable test file that the database refuses is a lost test.
        std::abort();
    }
    if (DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM USER_INFO WHERE ISTRAINER <> 0;"), true) != trainers)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzApp();
    const QString templateDb = TemplateDataBase();
    const QString db = FuzzScratchFolder() + QStringLiteral("/import.db");
    const QString path = FuzzScratchFolder() + QStringLiteral("/input.rz3");
    DBase->Close();
    RemoveFuzzDataBase(db);
    if (!QFile::copy(templateDb, db) || !DBase->Open(db))
        std::abort();
    WriteFuzzFile(path, QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    auto read = std::make_unique<TPatientInformation>();
    read->Clear();
    read->LoadFromFile(path);

    Import(path, *read, mrOk, mrNo);
    Import(path, *read, mrOk, mrYes);
    Import(path, *read, mrOk, mrCancel);
    Import(path, *read, mrNoToAll, mrYes);
    const bool sound = DBase->Query(QStringLiteral("PRAGMA quick_check;"))
                       && DBase->Cursor().FieldAsString(0, QString()) == QLatin1String("ok");
    DBase->CloseQuery();
    if (!sound)
        std::abort();
    DBase->Close();
    return 0;
}
