#pragma once

#include "dialogs/RecordsHost.h"
#include "platform/core/DateTime.h"

#include <QString>

class TMainForm;
class TOpenTest;
class TPatientInformation;

// The window's records commands: the test on show in the database (save, open through the
// browser, close) and in test files (open, save, save as), importing and exporting test files,
// the test's information and date, and the list of customers and trainers. The window owns it
// and its records commands delegate to it; the records dialogs call it back as their host.
class TRecordsCommands : public TRecordsHost
{
public:
    TRecordsCommands(TMainForm &form, TOpenTest &openTest);
    TRecordsCommands(const TRecordsCommands &) = delete;
    TRecordsCommands &operator=(const TRecordsCommands &) = delete;

    // The test in the database.
    void SaveToDataBase();
    void OpenFromDataBase();
    // Opens a stored test as the test on show (an RMR test gets its calorie budget).
    void OpenStoredTest(int testKey);
    // Test files.
    void OpenTestFile();
    void SaveTestFile();
    void SaveTestFileAs();
    // Imports one test file; mode is the overwrite answer carried from the previous file
    // (a TModalResult, mrOk for the first) and the answer given here is returned.
    int ImportTestFile(const QString &path, int mode);
    // The test's customer, trainer and body values (the new-test dialog in its edit mode), and
    // its date.
    void EditTestInformation();
    void EditTestDate();
    void ListUsers();

    // The files the user chooses into the database; no test is open after.
    void ImportFromFiles();

    // The records dialogs' host: the Import command, the export of a stored test, and the
    // comparison settings.
    void ImportTestFiles() override;
    void ExportTestFile(const TPatientInformation &test) override;
    TCompareSettings CompareSettings() const override;

private:
    // The name a test file is proposed under, built from the test and the given moment.
    static QString ProposedTestFileName(const TPatientInformation &test, TDateTime moment);
    bool ExecuteTestBrowser(int &testKey);
    // One test file into the database, with its questions and messages; outcome says
    // whether the test was stored, and whether the user cancelled the import.
    int ImportOneTestFile(const QString &path, int mode, int &outcome);
    // Commits the open batch of imported files; the number of its files that were lost
    // (all of them when the commit failed), the first of them, and whether for want of room
    // on the disk.
    int CommitImportBatch(bool &diskFull, QString &firstLost);
    // Commits the open batch and says what was lost.
    void SettleImportBatch();
    // Names what was not stored: the file that failed (if any) and the files of the batch
    // before it, from the first of them.
    static QString LostFilesText(const QString &path, int lostFiles, const QString &firstLost);
    // The one message of a full disk, naming the file that did not fit (if any) and the files
    // of the batch before it that were lost; the import ends.
    void StopImportOnFullDisk(const QString &path, int lostFiles, const QString &firstLost);

    TMainForm &m_form;
    TOpenTest &m_open;
    // Where the test file dialogs start.
    QString m_folder;
    int m_chosenFileCount = 0;   // files chosen for the import in hand
    // Files of an import are committed together until the window next runs its message loop
    // or asks something; each file is still all or nothing (a savepoint of its own).
    bool m_importBatchOpen = false;
    int m_importBatchFiles = 0;   // files stored in the open batch
    QString m_importBatchFirst;   // the first of them
    int m_importLostFiles = 0;    // files of batches whose commit failed
    bool m_importStopped = false; // the disk is full: no further file is tried
};
