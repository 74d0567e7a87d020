// The main window's records commands; the records commands object does them.

#include "Main.h"
#include "RecordsCommands.h"

void TMainForm::actnSaveDataBaseExecute()
{
    m_records->SaveToDataBase();
}

void TMainForm::actnOpenDataBaseExecute()
{
    m_records->OpenFromDataBase();
}

void TMainForm::actnCloseDataBaseExecute()
{
    // The database close asks about unsaved changes first; a cancel or failed save simply leaves
    // the test open.
    CloseCurrentTest(true);
}

void TMainForm::actnImportToDataBaseExecute()
{
    m_records->ImportFromFiles();
}

void TMainForm::actnExportFromDataBaseExecute()
{
    // Export does nothing unless a test is loaded.
    if (m_openTest.Loaded())
        m_records->ExportTestFile(m_openTest.Test());
}

void TMainForm::FileOpenExecute()
{
    m_records->OpenTestFile();
}

void TMainForm::FileCloseExecute()
{
    // File Close behaves exactly as the database close, prompt included.
    actnCloseDataBaseExecute();
}

void TMainForm::FileSaveExecute()
{
    m_records->SaveTestFile();
}

void TMainForm::FileSaveAsExecute()
{
    m_records->SaveTestFileAs();
}

void TMainForm::InfoPatientInfoExecute()
{
    m_records->EditTestInformation();
}

void TMainForm::actnEditTimeDateExecute()
{
    m_records->EditTestDate();
}

void TMainForm::actnUserListDatabaseExecute()
{
    m_records->ListUsers();
}
