// The main window's records commands: the test in the database (save, open, close, import,
// export), test files (open, save, save as), the test's information and date, and the
// list of customers and trainers.

#include "Main.h"
#include "TestImport.h"
#include "WorkoutCommands.h"

#include "dialogs/DialogTimeDate.h"
#include "dialogs/ImportFileWaitDialog.h"
#include "dialogs/ManageUserDialog.h"
#include "dialogs/OpenDataBaseDialog.h"
#include "dialogs/RecordsHost.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/Prompts.h"
#include "records/GeneralFunctions.h"
#include "records/TestAnalysis.h"
#include "records/TarvexDataModule.h"
#include "records/TestFileText.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTabWidget>
#include <memory>

namespace {

const char *const kSaveChanges = "Do you want to save the changes to this file?";
const char *const kEndRunningTest = "This will terminate the current test.  Do you wish end this test, now?";
const char *const kEndTestToClose = "A test is running. End it?";

QString OverwriteQuestion(const QString &testIdKey)
{
    return QStringLiteral("Record ") + testIdKey + QStringLiteral(" alread exists. Overwrite?");
}

int ModalResultOf(int button)
{
    switch (button) {
    case PromptYes: return mrYes;
    case PromptNo: return mrNo;
    case PromptYesToAll: return mrYesToAll;
    case PromptNoToAll: return mrNoToAll;
    case PromptOk: return mrOk;
    default: return mrCancel;
    }
}

// "mmmm d, yyyy  h:nn am/pm"
QString RecordedOnDateText(TDateTime dt)
{
    int year, month, day, hour, min, sec, msec;
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    return QLocale::c().monthName(month) + FormatC(" %d, %04d  %d:%02d ", day, year, h12, min)
           + (hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

// Hours, minutes and seconds of an elapsed time, "hh:nn:ss".
QString ElapsedText(qint64 milliseconds)
{
    const qint64 s = milliseconds / 1000;
    return FormatC("%02d:%02d:%02d", int(s / 3600 % 24), int(s / 60 % 60), int(s % 60));
}

// A name chosen in the save dialog of Save As: ".rz3" is added when it has no extension
// or ".db".
QString SaveAsPath(const QString &chosen)
{
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    return suffix.isEmpty() || suffix == QLatin1String("db") ? chosen + QStringLiteral(".rz3") : chosen;
}

// The window as the records dialogs see it.
class TMainRecordsHost : public TRecordsHost
{
public:
    explicit TMainRecordsHost(TMainForm &form) : m_form(form) {}

    // Through the action: the window may have disabled it (a test is running).
    void ImportTestFiles() override { m_form.actnImportToDataBase->trigger(); }
    void ExportTestFile(const TPatientInformation &test) override { m_form.ExportTestFile(test); }
    TCompareSettings CompareSettings() const override
    {
        TCompareSettings settings;
        settings.Analysis = m_form.AnalysisSettings();
        settings.MetricUnits = m_form.UseMetricUnits;
        settings.ShowVeVCO2 = m_form.PlotOptions.ATPlotShowVeVCO2;
        std::copy(std::begin(m_form.AxisScales), std::end(m_form.AxisScales), settings.AxisScales);
        settings.OfficeFile = m_form.SignatureFile;
        settings.LogoFile = m_form.LogoFile;
        return settings;
    }

private:
    TMainForm &m_form;
};

} // namespace

void TMainForm::CreateRecordsHost()
{
    m_recordsHost = std::make_unique<TMainRecordsHost>(*this);
    SetHost<TRecordsHost>(m_recordsHost.get());
}

QString TMainForm::ProposedTestFileName(const TPatientInformation &test, TDateTime moment)
{
    QString name = FormatPersonName(test.Patient, 0);
    if (!name.isEmpty())
        name += QLatin1Char(' ');
    int year, month, day, hour, min, sec, msec;
    DecodeDate(moment, year, month, day);
    DecodeTime(moment, hour, min, sec, msec);
    name += TestTypeName(test.TestRecord.Test_Type) + FormatC(" %d ", int(test.TestRecord.Test_ID))
            + FormatC("%04d %02d %02d %02d %02d", year, month, day, hour, min) + QStringLiteral(".rz3");
    // The customer's name is the user's text: a slash must not turn into a folder.
    return RemoveInvalidFileNameChars(name);
}

bool TMainForm::ConfirmEndRunningTest(bool closing)
{
    if (!TestRunning)
        return true;
    const bool end = closing ? AskYesNo(this, QString::fromLatin1(kEndTestToClose))
                             : Prompter().Ask(this, PromptKind::Confirmation, QString(),
                                              QString::fromLatin1(kEndRunningTest), PromptOk | PromptCancel)
                                   == PromptOk;
    if (!end)
        return false;
    // The device may have ended the test while the question was open.
    if (!TestRunning)
        return true;
    // The samples received stay as the open test, for the save question that follows.
    if (!EndRunKeepingSamples(QStringLiteral("Test Ended By User, Samples Kept"))) {
        StopLiveTest();
        TestRunning = 0;
    }
    return true;
}

// ---- The test in the database ----

void TMainForm::actnSaveDataBaseExecute()
{
    if (!m_openTest.Loaded()) {
        RefreshMenusExecute();
        return;
    }
    const QString previousStatus = StatusText(0);
    setCursor(Qt::WaitCursor);
    SetStatusText(0, QStringLiteral("Saving, Please Wait..."));
    auto restore = [&] {
        SetStatusText(0, previousStatus);
        unsetCursor();
    };

    int answer = mrOk;
    const int32_t keyBefore = m_openTest.Test().TESTKEY;
    const int32_t patientBefore = m_openTest.Test().P_KEY;
    const int32_t trainerBefore = m_openTest.Test().T_KEY;
    if (m_openTest.Test().TESTKEY < 0 && m_openTest.Test().FindInDataBase(false) > 0)
        answer = ModalResultOf(Prompter().Ask(this, PromptKind::Confirmation, QString(),
                                              OverwriteQuestion(m_openTest.Test().TestIdKey()),
                                              PromptYes | PromptNo | PromptCancel));
    if (answer == mrCancel) {
        restore();
        return;
    }
    if (answer == mrYes)
        m_openTest.Test().TakeStoredTestKey();
    else if (answer != mrOk)
        m_openTest.Test().TESTKEY = -1;

    if (!m_openTest.Test().SaveToDataBase()) {
        m_openTest.Test().TESTKEY = keyBefore;
        m_openTest.Test().P_KEY = patientBefore;
        m_openTest.Test().T_KEY = trainerBefore;
        restore();
        ShowError(this, QStringLiteral("Test ") + m_openTest.Test().TestIdKey()
                            + QStringLiteral(" could not be stored in the database. It is still open and unsaved."));
        RefreshMenusExecute();
        return;
    }
    m_openTest.SetLoaded(true);
    m_openTest.SetModified(false);
    m_openTest.SetFileName(QString());
    SetStatusText(0, QStringLiteral("Recorded On: ") + RecordedOnDateText(m_openTest.Test().DateTime));
    unsetCursor();
    RefreshMenusExecute();
}

void TMainForm::actnOpenDataBaseExecute()
{
    if (!ConfirmEndRunningTest(false))
        return;
    if (m_openTest.Loaded() && !CloseCurrentTest(true))
        return;
    int testKey = -1;
    if (!ExecuteTestBrowser(testKey)) {
        RefreshMenusExecute();
        return;
    }
    OpenStoredTest(testKey);
}

bool TMainForm::ExecuteTestBrowser(int &testKey)
{
    TdlgOpenDataBase &browser = Dialog<TdlgOpenDataBase>();
    const bool chosen = browser.Execute();
    testKey = chosen ? browser.SelectedTestKey : -1;
    return chosen;
}

void TMainForm::OpenStoredTest(int testKey)
{
    m_openTest.Test().Clear();
    m_openTest.Test().LoadFromDataBase(testKey);
    if (m_openTest.Test().TestRecord.Test_Type == ttRMR) {
        // The calorie budget takes its exercise calories from the customer's newest
        // exercise test, prepared as the window prepares a test it shows.
        const int exerciseKey = m_openTest.Test().LatestTestKey(ttRMR, false);
        if (exerciseKey < 0) {
            m_openTest.Test().CalcRMRBudget(nullptr);
        } else {
            auto exercise = std::make_unique<TPatientInformation>();
            exercise->LoadFromDataBase(exerciseKey);
            TPulsavoTestRecord &r = exercise->TestRecord;
            FilterSamples(r, true, true, true);
            FindAnaerobicThreshold(r, 0, r.Samples, actnATDetectionModeRQ->isChecked() ? 2 : 1,
                                   int(ATThresholdLevel * 100.0f));
            if (CO2Mode)
                CalcKeyPointValues(r, 0, r.Samples);
            m_workouts->CalcZones(*exercise);
            m_openTest.Test().CalcRMRBudget(exercise.get());
        }
    }
    SetCO2Mode(m_openTest.Test().HasCO2Data(), false);
    PageControl1->setCurrentWidget(tsPlots);
    m_openTest.SetLoaded(true);
    m_openTest.SetFileName(QString());
    SetStatusText(0, m_openTest.FileName());
    ShowLoadedTest(false);
    SetDisplayMode(11);
    actnUpdateThumbnailsExecute();
    RefreshMenusExecute();
}

void TMainForm::actnCloseDataBaseExecute()
{
    CloseCurrentTest(true);
}

void TMainForm::SettleImportBatch()
{
    if (!m_importBatchOpen)
        return;
    m_importBatchOpen = false;
    const int files = m_importBatchFiles;
    m_importBatchFiles = 0;
    if (!DBase->Commit()) {
        m_importLostFiles += files;
        ShowError(this, FormatC("%d imported files could not be stored in the database.", files));
    }
}

int TMainForm::ImportOneTestFile(const QString &path, int mode, int &outcome)
{
    const bool several = m_chosenFileCount > 1;
    const TImportResult result = ImportTestFileToDataBase(path, mode, [&](const QString &testIdKey) {
        SettleImportBatch();
        int buttons = PromptYes | PromptNo | PromptCancel;
        if (several)
            buttons |= PromptYesToAll | PromptNoToAll;
        return ModalResultOf(
            Prompter().Ask(this, PromptKind::Confirmation, QString(), OverwriteQuestion(testIdKey), buttons));
    });
    outcome = result.Outcome;
    if (outcome == ioStored && m_importBatchOpen)
        ++m_importBatchFiles;
    if (outcome == ioUnknownType || outcome == ioUnreadable || outcome == ioFailed)
        SettleImportBatch();
    switch (result.Outcome) {
    case ioUnknownType:
        Prompter().Ask(this, PromptKind::Error, QString(), path + QStringLiteral(" cannot be opened.  Unknown file type."),
                       PromptCancel);
        break;
    case ioUnreadable:
        ShowError(this, result.Refusal);
        break;
    case ioFailed:
        ShowError(this, path + QStringLiteral(" could not be stored in the database."));
        break;
    default:
        break;
    }
    return result.Answer;
}

int TMainForm::ImportTestFile(const QString &path, int mode)
{
    int outcome = ioMissing;
    return ImportOneTestFile(path, mode, outcome);
}

void TMainForm::actnImportToDataBaseExecute()
{
    const QStringList files
        = AskOpenFileNames(this, QString(), OpenDialog1.Filter, OpenDialog1.InitialDir, OpenDialog1.MultiSelect);
    if (files.isEmpty())
        return;
    // The import ends with no test open: unsaved changes of the open one are asked about first.
    if (m_openTest.Loaded() && !CloseCurrentTest(true))
        return;
    m_chosenFileCount = int(files.size());
    setCursor(Qt::WaitCursor);
    QElapsedTimer elapsed;
    elapsed.start();
    TdlgImportWait &progress = Dialog<TdlgImportWait>();
    progress.ShowProgress(QStringLiteral("Importing Files, Please Wait..."), 30, int(files.size()) + 1);

    int answer = mrOk;
    int stored = 0;
    m_importLostFiles = 0;
    QElapsedTimer pump;
    for (int i = 0; i < files.size(); ++i) {
        const QString text = FormatC("Importing File %d of %d ...", i + 1, int(files.size()));
        SetStatusText(0, text);
        progress.UpdateProgress(text, false);
        // The window stays responsive without a disk flush per file: the message loop runs
        // a few times a second, each time after the files so far are committed.
        if (!pump.isValid() || pump.elapsed() >= 200) {
            SettleImportBatch();
            QCoreApplication::processEvents();
            pump.start();
        }
        if (!m_importBatchOpen && DBase->BeginTransaction())
            m_importBatchOpen = true;
        int outcome = ioMissing;
        const int carried = answer;
        answer = ImportOneTestFile(files.at(i), answer, outcome);
        if (outcome == ioStored)
            ++stored;
        if (outcome == ioCancelled)
            break;
        // A refused file speaks for itself; it must not turn into a Cancel for the rest.
        if (outcome == ioUnknownType)
            answer = carried;
    }
    SettleImportBatch();
    stored -= m_importLostFiles;
    m_chosenFileCount = 0;

    ClearOpenTest();

    const QString summary = FormatC("%d Files Imported\n", stored) + QStringLiteral("Time: ") + ElapsedText(elapsed.elapsed());
    unsetCursor();
    progress.UpdateProgress(summary, true);
    RefreshMenusExecute();
}

void TMainForm::ExportTestFile(TPatientInformation test)
{
    const QString proposed = QDir(SaveDialog1.InitialDir).filePath(ProposedTestFileName(test, test.DateTime));
    const QString chosen = AskSaveFileName(this, QString(), SaveDialog1.Filter, proposed);
    if (chosen.isEmpty())
        return;
    const QString path = ReplaceFileExtension(chosen, QStringLiteral(".rz3"));
    if (!test.SaveToFile(path))
        ShowError(this, path + QStringLiteral(" could not be written."));
}

void TMainForm::actnExportFromDataBaseExecute()
{
    if (m_openTest.Loaded())
        ExportTestFile(m_openTest.Test());
}

// ---- Test files ----

void TMainForm::FileOpenExecute()
{
    // The test on screen stays until a whole test file is chosen: a cancelled choice or a
    // refused file leaves it as it was.
    const QStringList files
        = AskOpenFileNames(this, QString(), OpenDialog1.Filter, OpenDialog1.InitialDir, false);
    if (files.isEmpty()) {
        RefreshMenusExecute();
        return;
    }
    const QString path = files.first();
    auto chosen = std::make_unique<TPatientInformation>();   // large: keep it off the stack
    if (const QString refusal = ReadTestFile(*chosen, path); !refusal.isEmpty()) {
        ShowError(this, refusal);
        RefreshMenusExecute();
        return;
    }
    if (!ConfirmEndRunningTest(false))
        return;
    // Cancel in the save question keeps the open test, so nothing replaces it.
    if (m_openTest.Loaded() && !CloseCurrentTest(true))
        return;
    m_openTest.Test() = *chosen;
    SetCO2Mode(m_openTest.Test().HasCO2Data(), false);
    PageControl1->setCurrentWidget(tsPlots);
    m_openTest.SetLoaded(true);
    m_openTest.SetFileName(path);
    SetStatusText(0, QFileInfo(path).fileName());
    ShowLoadedTest(false);
    SetDisplayMode(11);
    actnUpdateThumbnailsExecute();
    RefreshMenusExecute();
}

void TMainForm::FileCloseExecute()
{
    actnCloseDataBaseExecute();
}

void TMainForm::FileSaveExecute()
{
    if (m_openTest.Loaded()) {
        if (m_openTest.FileName().isEmpty() || QFileInfo(m_openTest.FileName()).suffix().toLower() == QLatin1String("db")) {
            FileSaveAsExecute();
            return;
        }
        if (!m_openTest.Test().SaveToFile(m_openTest.FileName())) {
            ShowError(this, m_openTest.FileName() + QStringLiteral(" could not be written. The test is still unsaved."));
        } else {
            m_openTest.SetLoaded(true);
            m_openTest.SetModified(false);
        }
    }
    RefreshMenusExecute();
}

void TMainForm::FileSaveAsExecute()
{
    if (m_openTest.Loaded()) {
        const QString name = m_openTest.FileName().isEmpty() ? ProposedTestFileName(m_openTest.Test(), Now())
                                                    : QFileInfo(m_openTest.FileName()).fileName();
        const QString chosen
            = AskSaveFileName(this, QString(), SaveDialog1.Filter, QDir(SaveDialog1.InitialDir).filePath(name));
        if (!chosen.isEmpty()) {
            // The writer always gives a test file the ".rz3" extension; keep the path it wrote.
            const QString path = ReplaceFileExtension(SaveAsPath(chosen), QStringLiteral(".rz3"));
            if (!m_openTest.Test().SaveToFile(path)) {
                ShowError(this, path + QStringLiteral(" could not be written. The test is still unsaved."));
            } else {
                m_openTest.SetLoaded(true);
                m_openTest.SetModified(false);
                m_openTest.SetFileName(path);
                SetStatusText(0, QFileInfo(path).fileName() + QStringLiteral("    - Recorded On: ")
                                     + RecordedOnDateText(m_openTest.Test().DateTime));
            }
        }
    }
    RefreshMenusExecute();
}

// ---- The open test's information and date ----

void TMainForm::InfoPatientInfoExecute()
{
    if (m_openTest.Loaded()) {
        DeviceRMRMode = m_openTest.Test().TestRecord.Test_Type == ttRMR;
        const uint16_t weightBefore = m_openTest.Test().TestRecord.Weight_Kg;
        if (ExecuteEditTestInformation()) {
            m_openTest.SetModified(true);
            actnUpdateFiltersExecute();
            if (m_openTest.Test().TestRecord.Weight_Kg != weightBefore)
                m_openTest.Test().RecalcKeyPoints();
            if (CO2Mode)
                CalcKeyPointValues(m_openTest.Test().TestRecord, 0, m_openTest.Test().TestRecord.Samples);
            RefreshPatientInformationExecute();
        }
    }
    RefreshMenusExecute();
}

void TMainForm::actnEditTimeDateExecute()
{
    if (!m_openTest.Loaded())
        return;
    TdlgTimeDate &dialog = Dialog<TdlgTimeDate>();
    if (!dialog.Execute(m_openTest.Test().DateTime))
        return;
    m_openTest.Test().DateTime = dialog.DateTimeValue;
    RefreshPatientInformationExecute();
    m_openTest.SetModified(true);
    RefreshMenusExecute();
}

// ---- Customers and trainers ----

void TMainForm::actnUserListDatabaseExecute()
{
    TdlgManageUsers &users = Dialog<TdlgManageUsers>();
    users.Execute(UseMetricUnits);
    UseMetricUnits = users.MetricUnits;
    RefreshMenusExecute();
}
