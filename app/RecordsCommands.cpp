#include "RecordsCommands.h"

#include "LiveRun.h"
#include "Main.h"
#include "OpenTest.h"
#include "TestImport.h"

#include "dialogs/DialogTimeDate.h"
#include "dialogs/ImportFileWaitDialog.h"
#include "dialogs/ManageUserDialog.h"
#include "dialogs/OpenDataBaseDialog.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Prompts.h"
#include "records/GeneralFunctions.h"
#include "records/TarvexDataModule.h"
#include "records/TestAnalysis.h"
#include "records/TestFileText.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <memory>

namespace {

const char *const kFileFilter = "Pulsavo Files (*.rz3);;Text Files (*.txt);;All Files (*)";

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

} // namespace

TRecordsCommands::TRecordsCommands(TMainForm &form, TOpenTest &openTest)
    : m_form(form)
    , m_open(openTest)
    , m_folder(ProgramFolder())
{
}

QString TRecordsCommands::ProposedTestFileName(const TPatientInformation &test, TDateTime moment)
{
    QString name = FormatPersonName(test.Patient, 0);
    if (!name.isEmpty())
        name += QLatin1Char(' ');
    name += TestTypeName(test.TestRecord.Test_Type) + FormatC(" %d ", int(test.TestRecord.Test_ID))
            + FormatFileNameStamp(moment) + QStringLiteral(".rz3");
    // The customer's name is the user's text: a slash must not turn into a folder.
    return RemoveInvalidFileNameChars(name);
}

// ---- The test in the database ----

void TRecordsCommands::SaveToDataBase()
{
    if (!m_open.Loaded()) {
        m_form.RefreshMenusExecute();
        return;
    }
    m_form.ReopenDataBase();
    TPatientInformation &test = m_open.Test();
    const QString previousStatus = m_form.StatusText(0);
    m_form.setCursor(Qt::WaitCursor);
    m_form.SetStatusText(0, QStringLiteral("Saving, Please Wait..."));
    auto restore = [&] {
        m_form.SetStatusText(0, previousStatus);
        m_form.unsetCursor();
    };

    int answer = mrOk;
    const int32_t keyBefore = test.TESTKEY;
    const int32_t patientBefore = test.P_KEY;
    const int32_t trainerBefore = test.T_KEY;
    if (test.TESTKEY < 0 && test.FindInDataBase(false) > 0)
        answer = ModalResultOf(Prompter().Ask(&m_form, PromptKind::Confirmation, QString(),
                                              OverwriteQuestion(test.TestIdKey()), PromptYes | PromptNo | PromptCancel));
    if (answer == mrCancel) {
        restore();
        return;
    }
    if (answer == mrYes)
        test.TakeStoredTestKey();
    else if (answer != mrOk)
        test.TESTKEY = -1;

    if (!test.SaveToDataBase()) {
        test.TESTKEY = keyBefore;
        test.P_KEY = patientBefore;
        test.T_KEY = trainerBefore;
        restore();
        ShowError(&m_form, QStringLiteral("Test ") + test.TestIdKey()
                               + QStringLiteral(" could not be stored in the database. It is still open and unsaved."));
        m_form.RefreshMenusExecute();
        return;
    }
    m_open.SetLoaded(true);
    m_open.SetModified(false);
    m_open.SetFileName(QString());
    m_form.SetStatusText(0, QStringLiteral("Recorded On: ") + RecordedOnDateText(test.DateTime));
    m_form.unsetCursor();
    m_form.RefreshMenusExecute();
}

void TRecordsCommands::OpenFromDataBase()
{
    if (!m_form.LiveRun().ConfirmEndRunningTest(false))
        return;
    if (m_open.Loaded() && !m_form.CloseCurrentTest(true))
        return;
    int testKey = -1;
    if (!ExecuteTestBrowser(testKey)) {
        m_form.RefreshMenusExecute();
        return;
    }
    OpenStoredTest(testKey);
}

bool TRecordsCommands::ExecuteTestBrowser(int &testKey)
{
    TdlgOpenDataBase &browser = m_form.Dialog<TdlgOpenDataBase>();
    const bool chosen = browser.Execute();
    testKey = chosen ? browser.SelectedTestKey : -1;
    return chosen;
}

void TRecordsCommands::OpenStoredTest(int testKey)
{
    TPatientInformation &test = m_open.Test();
    test.Clear();
    test.LoadFromDataBase(testKey);
    if (test.TestRecord.Test_Type == ttRMR) {
        // The calorie budget takes its exercise calories from the customer's newest
        // exercise test, prepared as the window prepares a test it shows.
        CalcRMRBudgetFromNewestExercise(test, m_form.AnalysisSettings());
    }
    m_form.SetCO2Mode(test.HasCO2Data(), false);
    m_form.ShowPlots();
    m_open.SetLoaded(true);
    m_open.SetFileName(QString());
    m_form.SetStatusText(0, m_open.FileName());
    m_form.ShowLoadedTest(false);
    m_form.SetDisplayMode(11);
    m_form.actnUpdateThumbnailsExecute();
    m_form.RefreshMenusExecute();
}

// ---- Import and export ----

int TRecordsCommands::CommitImportBatch(bool &diskFull, QString &firstLost)
{
    diskFull = false;
    firstLost.clear();
    if (!m_importBatchOpen)
        return 0;
    m_importBatchOpen = false;
    const int files = m_importBatchFiles;
    const QString first = m_importBatchFirst;
    m_importBatchFiles = 0;
    m_importBatchFirst.clear();
    if (DBase->Commit())
        return 0;
    diskFull = DBase->LastFailure() == TDBFailure::DiskFull;
    m_importLostFiles += files;
    firstLost = first;
    return files;
}

void TRecordsCommands::SettleImportBatch()
{
    bool diskFull = false;
    QString firstLost;
    const int lost = CommitImportBatch(diskFull, firstLost);
    if (lost == 0)
        return;
    if (diskFull)
        StopImportOnFullDisk(QString(), lost, firstLost);
    else
        ShowError(&m_form, LostFilesText(QString(), lost, firstLost) + QStringLiteral(" could not be stored in the database."));
}

QString TRecordsCommands::LostFilesText(const QString &path, int lostFiles, const QString &firstLost)
{
    // The first file not stored is named: the user starts the import again from it.
    if (path.isEmpty())
        return lostFiles == 1 ? firstLost : FormatC("%d imported files, the first of them ", lostFiles) + firstLost + QLatin1Char(',');
    if (lostFiles <= 0)
        return path;
    if (lostFiles == 1)
        return path + QStringLiteral(" and the one file imported before it, ") + firstLost + QLatin1Char(',');
    return path + FormatC(" and the %d files imported before it, the first of them ", lostFiles) + firstLost + QLatin1Char(',');
}

void TRecordsCommands::StopImportOnFullDisk(const QString &path, int lostFiles, const QString &firstLost)
{
    // Every later file would fail the same way: one message, and the import ends.
    m_importStopped = true;
    const bool one = (path.isEmpty() ? 0 : 1) + lostFiles == 1;
    const QString again = one ? QStringLiteral("this file and the ones after it")
                              : QStringLiteral("these files and the ones after them");
    ShowError(&m_form, LostFilesText(path, lostFiles, firstLost)
                           + QStringLiteral(" could not be stored in the database: the disk is full.\n\n"
                                            "The import stops here: make room on the disk, then import ")
                           + again + QStringLiteral(" again."));
}

int TRecordsCommands::ImportOneTestFile(const QString &path, int mode, int &outcome)
{
    const bool several = m_chosenFileCount > 1;
    const TImportResult result = ImportTestFileToDataBase(path, mode, [&](const QString &testIdKey) {
        SettleImportBatch();
        if (m_importStopped)
            return int(mrCancel);
        int buttons = PromptYes | PromptNo | PromptCancel;
        if (several)
            buttons |= PromptYesToAll | PromptNoToAll;
        return ModalResultOf(
            Prompter().Ask(&m_form, PromptKind::Confirmation, QString(), OverwriteQuestion(testIdKey), buttons));
    });
    outcome = result.Outcome;
    if (outcome == ioStored && m_importBatchOpen && m_importBatchFiles++ == 0)
        m_importBatchFirst = path;
    if (outcome == ioDiskFull) {
        // The files before it go in if the disk still takes their commit.
        bool diskFull = false;
        QString firstLost;
        const int lost = CommitImportBatch(diskFull, firstLost);
        StopImportOnFullDisk(path, lost, firstLost);
        return result.Answer;
    }
    if (outcome == ioUnknownType || outcome == ioUnreadable || outcome == ioFailed)
        SettleImportBatch();
    switch (result.Outcome) {
    case ioUnknownType:
        Prompter().Ask(&m_form, PromptKind::Error, QString(),
                       path + QStringLiteral(" cannot be opened.  Unknown file type."), PromptCancel);
        break;
    case ioUnreadable:
        ShowError(&m_form, result.Refusal);
        break;
    case ioFailed:
        ShowError(&m_form, path + QStringLiteral(" could not be stored in the database."));
        break;
    default:
        break;
    }
    return result.Answer;
}

int TRecordsCommands::ImportTestFile(const QString &path, int mode)
{
    int outcome = ioMissing;
    m_importStopped = false;
    m_form.ReopenDataBase();
    return ImportOneTestFile(path, mode, outcome);
}

void TRecordsCommands::ImportTestFiles()
{
    // Through the action: the window disables it while a test runs.
    m_form.actnImportToDataBase->trigger();
}

void TRecordsCommands::ImportFromFiles()
{
    const QStringList files = AskOpenFileNames(&m_form, QString(), QString::fromLatin1(kFileFilter), m_folder, true);
    if (files.isEmpty())
        return;
    // The import ends with no test open: unsaved changes of the open one are asked about first.
    if (m_open.Loaded() && !m_form.CloseCurrentTest(true))
        return;
    m_form.ReopenDataBase();
    m_chosenFileCount = int(files.size());
    m_form.setCursor(Qt::WaitCursor);
    QElapsedTimer elapsed;
    elapsed.start();
    TdlgImportWait &progress = m_form.Dialog<TdlgImportWait>();
    progress.ShowProgress(QStringLiteral("Importing Files, Please Wait..."), 30, int(files.size()) + 1);
    // The progress window stays on top: it would hide the import's questions and messages.
    const TWindowAsideWhileAsking aside(&progress);

    int answer = mrOk;
    int stored = 0;
    m_importLostFiles = 0;
    m_importStopped = false;
    QElapsedTimer pump;
    for (int i = 0; i < files.size() && !m_importStopped; ++i) {
        const QString text = FormatC("Importing File %d of %d ...", i + 1, int(files.size()));
        m_form.SetStatusText(0, text);
        progress.UpdateProgress(text, false);
        // The window stays responsive without a disk flush per file: the message loop runs
        // a few times a second, each time after the files so far are committed.
        if (!pump.isValid() || pump.elapsed() >= 200) {
            SettleImportBatch();
            if (m_importStopped)
                break;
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
        if (outcome == ioCancelled || outcome == ioDiskFull)
            break;
        // A refused file speaks for itself; it must not turn into a Cancel for the rest.
        if (outcome == ioUnknownType)
            answer = carried;
    }
    SettleImportBatch();
    stored -= m_importLostFiles;
    m_chosenFileCount = 0;

    m_form.ClearOpenTest();

    const QString summary = FormatC("%d Files Imported\n", stored) + QStringLiteral("Time: ") + ElapsedText(elapsed.elapsed());
    m_form.unsetCursor();
    progress.UpdateProgress(summary, true);
    m_form.RefreshMenusExecute();
}

void TRecordsCommands::ExportTestFile(const TPatientInformation &test)
{
    const QString proposed = QDir(m_folder).filePath(ProposedTestFileName(test, test.DateTime));
    const QString chosen = AskSaveFileName(&m_form, QString(), QString::fromLatin1(kFileFilter), proposed);
    if (chosen.isEmpty())
        return;
    const QString path = ReplaceFileExtension(chosen, QStringLiteral(".rz3"));
    if (!test.SaveToFile(path))
        ShowError(&m_form, path + QStringLiteral(" could not be written."));
}

// ---- Test files ----

void TRecordsCommands::OpenTestFile()
{
    // The test on screen stays until a whole test file is chosen: a cancelled choice or a
    // refused file leaves it as it was.
    const QStringList files = AskOpenFileNames(&m_form, QString(), QString::fromLatin1(kFileFilter), m_folder, false);
    if (files.isEmpty()) {
        m_form.RefreshMenusExecute();
        return;
    }
    const QString path = files.first();
    auto chosen = std::make_unique<TPatientInformation>();   // large: keep it off the stack
    if (const QString refusal = ReadTestFile(*chosen, path); !refusal.isEmpty()) {
        ShowError(&m_form, refusal);
        m_form.RefreshMenusExecute();
        return;
    }
    if (!m_form.LiveRun().ConfirmEndRunningTest(false))
        return;
    // Cancel in the save question keeps the open test, so nothing replaces it.
    if (m_open.Loaded() && !m_form.CloseCurrentTest(true))
        return;
    m_open.Test() = *chosen;
    m_form.SetCO2Mode(m_open.Test().HasCO2Data(), false);
    m_form.ShowPlots();
    m_open.SetLoaded(true);
    m_open.SetFileName(path);
    m_form.SetStatusText(0, QFileInfo(path).fileName());
    m_form.ShowLoadedTest(false);
    m_form.SetDisplayMode(11);
    m_form.actnUpdateThumbnailsExecute();
    m_form.RefreshMenusExecute();
}

void TRecordsCommands::SaveTestFile()
{
    if (m_open.Loaded()) {
        const QString fileName = m_open.FileName();
        if (fileName.isEmpty() || QFileInfo(fileName).suffix().toLower() == QLatin1String("db")) {
            SaveTestFileAs();
            return;
        }
        if (!m_open.Test().SaveToFile(fileName)) {
            ShowError(&m_form, fileName + QStringLiteral(" could not be written. The test is still unsaved."));
        } else {
            m_open.SetLoaded(true);
            m_open.SetModified(false);
        }
    }
    m_form.RefreshMenusExecute();
}

void TRecordsCommands::SaveTestFileAs()
{
    if (m_open.Loaded()) {
        TPatientInformation &test = m_open.Test();
        const QString name = m_open.FileName().isEmpty() ? ProposedTestFileName(test, Now())
                                                         : QFileInfo(m_open.FileName()).fileName();
        const QString chosen
            = AskSaveFileName(&m_form, QString(), QString::fromLatin1(kFileFilter), QDir(m_folder).filePath(name));
        if (!chosen.isEmpty()) {
            // The writer always gives a test file the ".rz3" extension; keep the path it wrote.
            const QString path = ReplaceFileExtension(SaveAsPath(chosen), QStringLiteral(".rz3"));
            if (!test.SaveToFile(path)) {
                ShowError(&m_form, path + QStringLiteral(" could not be written. The test is still unsaved."));
            } else {
                m_open.SetLoaded(true);
                m_open.SetModified(false);
                m_open.SetFileName(path);
                m_form.SetStatusText(0, QFileInfo(path).fileName() + QStringLiteral("    - Recorded On: ")
                                            + RecordedOnDateText(test.DateTime));
            }
        }
    }
    m_form.RefreshMenusExecute();
}

// ---- The open test's information and date ----

void TRecordsCommands::EditTestInformation()
{
    if (m_open.Loaded()) {
        TPatientInformation &test = m_open.Test();
        const uint16_t weightBefore = test.TestRecord.Weight_Kg;
        if (m_form.ExecuteEditTestInformation()) {
            m_open.SetModified(true);
            m_form.actnUpdateFiltersExecute();
            if (test.TestRecord.Weight_Kg != weightBefore)
                test.RecalcKeyPoints();
            if (m_form.CO2Mode)
                CalcKeyPointValues(test.TestRecord, 0, test.TestRecord.Samples);
            m_form.RefreshPatientInformationExecute();
        }
    }
    m_form.RefreshMenusExecute();
}

void TRecordsCommands::EditTestDate()
{
    if (!m_open.Loaded())
        return;
    TdlgTimeDate &dialog = m_form.Dialog<TdlgTimeDate>();
    if (!dialog.Execute(m_open.Test().DateTime))
        return;
    m_open.Test().DateTime = dialog.DateTimeValue;
    m_form.RefreshPatientInformationExecute();
    m_open.SetModified(true);
    m_form.RefreshMenusExecute();
}

// ---- Customers and trainers ----

void TRecordsCommands::ListUsers()
{
    TdlgManageUsers &users = m_form.Dialog<TdlgManageUsers>();
    users.Execute(m_form.UseMetricUnits);
    m_form.UseMetricUnits = users.MetricUnits;
    m_form.RefreshMenusExecute();
}

// ---- The records dialogs' host ----

TCompareSettings TRecordsCommands::CompareSettings() const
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
