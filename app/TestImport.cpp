#include "TestImport.h"

#include "platform/core/TextCodec.h"
#include "records/PatientInformation.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include <QFileInfo>
#include <memory>

bool IsTestFileName(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("rz3");
}

QString ReadTestFile(TPatientInformation &test, const QString &path)
{
    test.Clear();
    TTestFileState state = TTestFileState::Missing;
    test.LoadFromFile(path, &state);
    if (state == TTestFileState::TooLarge)
        return FileTooLargeMessage(path);
    // A file that held no test leaves the record without identity and without samples.
    const TPulsavoTestRecord &r = test.TestRecord;
    if (state == TTestFileState::Missing || (r.Test_ID == 0 && r.Serial_Num == 0 && r.Samples == 0))
        return path + QStringLiteral(" cannot be opened.  It holds no test.");
    if (state == TTestFileState::SamplesCut)
        return path + QStringLiteral(" cannot be opened.  Its samples are missing or cut short.");
    if (state == TTestFileState::Cut)
        return path + QStringLiteral(" cannot be opened.  The file is cut short.");
    return QString();
}

TImportResult ImportTestFileToDataBase(const QString &path, int carried, const TOverwriteQuestion &ask)
{
    if (!QFileInfo::exists(path))
        return {carried, ioMissing, {}};
    if (!IsTestFileName(path))
        return {mrCancel, ioUnknownType, {}};

    auto test = std::make_unique<TPatientInformation>();   // large: keep it off the stack
    if (QString refusal = ReadTestFile(*test, path); !refusal.isEmpty())
        return {carried, ioUnreadable, refusal};

    int answer = carried;
    if (test->FindInDataBase(false) > 0 && carried != mrYesToAll && carried != mrNoToAll)
        answer = ask(test->TestIdKey());
    if (answer == mrCancel)
        return {answer, ioCancelled, {}};

    // Read before the transaction's end rolls back, so the cause is the failure's own.
    const auto failed = [&answer] {
        return TImportResult{answer, DBase->LastFailure() == TDBFailure::DiskFull ? ioDiskFull : ioFailed, {}};
    };
    TDBTransaction transaction(DBase);
    if (!transaction.Active())
        return failed();

    // The customer: the one stored person of that name, or a new one when nobody or
    // several people have it; a test without a name has no customer.
    TPatientData customer;
    customer.AssignFromTest(*test);
    const int found = customer.FindByName(QString(), QString(), QString());
    customer.USERKEY = found >= -1 ? found : -2;
    if (customer.USERKEY != -1 && !customer.SaveToDataBase(false))
        return failed();
    test->P_KEY = customer.USERKEY;

    // The trainer is only ever looked up: a file never creates or rewrites one.
    TPatientData trainer;
    trainer.FNAME = test->Trainer.First;
    trainer.LNAME = test->Trainer.Last;
    trainer.MINITIAL = test->Trainer.MI == 0 ? ' ' : test->Trainer.MI;
    const int trainerKey = trainer.FindByName(QString(), QString(), QString());
    test->T_KEY = trainerKey > 0 ? trainerKey : -1;

    if (answer == mrYes || answer == mrYesToAll)
        test->TakeStoredTestKey();
    else
        test->TESTKEY = -1;
    if (!test->SaveToDataBase() || !transaction.Commit())
        return failed();
    return {answer, ioStored, {}};
}
