#pragma once

#include "records/PatientInformation.h"

#include <QString>
#include <cstdint>

// What the device link and the stored-test download need of the main window: its device
// read-outs, its flags and current test, its commands, the user's answers and the test storage.
// The main window implements it; tests drive the link with a host of their own.
class TDeviceLinkHost
{
public:
    virtual ~TDeviceLinkHost() = default;

    // Live device events.
    virtual void OnLiveSample(const T15SecDataSample &sample, int index) = 0;
    virtual void OnDeviceScreenChanged(uint8_t screen, uint8_t mode) = 0;
    virtual void OnElapsedTime(int seconds) = 0;
    virtual void OnHeartRateReading(int tenths) = 0;
    virtual void OnExerciseModeEnded() = 0;
    // The device stopped answering during the live test or before its stored test was read
    // (unplugged, switched off): the run ends and the samples received are kept.
    virtual void OnLiveRunLost() = 0;
    // A version reply came after a connection check.
    virtual void OnDeviceConnected() = 0;
    virtual void SetCO2Mode(bool on, bool store) = 0;
    virtual bool CO2Mode() const = 0;
    virtual void LogEvent(const QString &text) = 0;
    // Status bar panel 0, 1 or 2.
    virtual void SetStatusText(int panel, const QString &text) = 0;
    // The End Current Mode command; an empty hint leaves the hint as it is.
    virtual void SetEndCurrentModeEnabled(bool enabled, const QString &hint) = 0;

    // Stored-test loading as the main window offers it (the download object does the work).
    virtual int LoadDownloadedTest(int recordsBack) = 0;
    virtual void ShowLoadedTest(bool modified) = 0;
    // The main window's save action on the current test.
    virtual void ExecuteSaveDataBase() = 0;

    // Main-window state and commands.
    virtual TPatientInformation &CurrentTest() = 0;
    virtual bool TestRunning() const = 0;
    virtual void SetTestRunning(bool running) = 0;
    virtual bool TestLoaded() const = 0;
    virtual void SetTestLoaded(bool loaded) = 0;
    virtual void SetModified(bool modified) = 0;
    virtual void SetOpenFileName(const QString &fileName) = 0;
    virtual void SetDisplayMode(int mode) = 0;
    virtual void ExecuteRefreshMenus() = 0;
    virtual void ExecuteFileClose() = 0;
    virtual void ExecuteCloseDataBase() = 0;

    // The user.
    virtual void ShowError(const QString &text) = 0;
    virtual void ShowInformation(const QString &text) = 0;
    // OK/Cancel question; true for OK.
    virtual bool ConfirmOkCancel(const QString &text) = 0;
    enum OverwriteAnswer { AnswerNone, AnswerYes, AnswerNo, AnswerYesToAll, AnswerNoToAll, AnswerCancel };
    // Yes/No/Cancel, with No to All and Yes to All when several records are downloaded.
    virtual OverwriteAnswer AskOverwrite(const QString &text, bool severalRecords) = 0;
    // The "Select Test" dialog: records back from the newest, or -1 when cancelled.
    virtual int SelectRecordNumber(int topId, int count) = 0;

    // Test storage.
    virtual QString TestIdKey(const TPatientInformation &test) = 0;
    // wantKey: key of the last stored test with the same TESTIDKEY (-1 none); else how many.
    virtual int FindInDataBase(const TPatientInformation &test, bool wantKey) = 0;
    // Before overwriting: the test takes the key of the newest stored test of its identity
    // and, where it names nobody, that test's customer and trainer, so the overwrite keeps them.
    virtual void TakeStoredTestKey(TPatientInformation &test) = 0;
    virtual bool SaveToDataBase(TPatientInformation &test) = 0;
    // Activity factor of the stored customer (1 for key -1 or an unknown customer).
    virtual uint16_t CustomerActivityFactor(int32_t customerKey) = 0;
};
