/*
 * Stands in for the device link's host by recording each notification as a text line in calls (or
 * in log, errors, information and questions), answering prompts from public fields and optional
 * std::function hooks, and keeping saved tests in the stored list. Tests set the answer fields and
 * hooks before driving the link, then read back the recorded lists and flags. Saves take keys from
 * nextKey, replace an entry whose TESTKEY matches, and can be made to fail after a set number of
 * successes. Lookups match tests by the serial-and-id text of TestIdKey.
 */
#pragma once

#include "device/DeviceLinkHost.h"

#include <QList>
#include <QStringList>
#include <functional>

// A main window stand-in for the device link: records what the link asks of it, answers
// questions from a script and keeps stored tests in memory.
class TTestHost : public TDeviceLinkHost
{
public:
    // Sample and index go into parallel lists, so samples[i] arrived with sampleIndexes[i].
    void OnLiveSample(const T15SecDataSample &sample, int index) override
    {
        samples.append(sample);
        sampleIndexes.append(index);
        calls << QStringLiteral("OnLiveSample %1").arg(index);
    }
    void OnDeviceScreenChanged(uint8_t screen, uint8_t mode) override
    {
        calls << QStringLiteral("OnDeviceScreenChanged %1 %2").arg(screen).arg(mode);
    }
    void OnElapsedTime(int seconds) override { calls << QStringLiteral("OnElapsedTime %1").arg(seconds); }
    void OnHeartRateReading(int tenths) override { calls << QStringLiteral("OnHeartRateReading %1").arg(tenths); }
    void OnExerciseModeEnded() override { calls << QStringLiteral("OnExerciseModeEnded"); }
    void OnLiveRunLost() override { calls << QStringLiteral("OnLiveRunLost"); }
    // The call is recorded before the hook runs, so a hook sees "OnDeviceConnected" as the last
    // entry of calls.
    void OnDeviceConnected() override
    {
        calls << QStringLiteral("OnDeviceConnected");
        if (onConnected)
            onConnected();
    }
    // The store flag is only recorded; CO2Mode answers from co2 alone.
    void SetCO2Mode(bool on, bool store) override
    {
        co2 = on;
        calls << QStringLiteral("SetCO2Mode %1 %2").arg(on).arg(store);
    }
    bool CO2Mode() const override { return co2; }
    void LogEvent(const QString &text) override { log << text; }
    // status has three panels, so panel must be 0, 1 or 2.
    void SetStatusText(int panel, const QString &text) override { status[panel] = text; }
    void SetEndCurrentModeEnabled(bool enabled, const QString &hint) override
    {
        calls << QStringLiteral("EndCurrentMode %1 %2").arg(enabled).arg(hint);
    }
    // With no hook set, every load reports 1.
    int LoadDownloadedTest(int recordsBack) override
    {
        calls << QStringLiteral("LoadDownloadedTest %1").arg(recordsBack);
        return loadDownloadedTest ? loadDownloadedTest(recordsBack) : 1;
    }
    // The flags are set before the hook runs, so the hook sees the test as loaded with the given
    // modified flag.
    void ShowLoadedTest(bool modified) override
    {
        calls << QStringLiteral("ShowLoadedTest %1").arg(modified);
        // The window's flags as showing the test sets them.
        loaded = true;
        this->modified = modified;
        if (showLoadedTest)
            showLoadedTest(modified);
    }
    // Goes through SaveToDataBase, so the failure countdown and overwrite rules apply and test
    // takes the key it was stored under; the result is not passed back.
    void ExecuteSaveDataBase() override
    {
        calls << QStringLiteral("SaveDataBase");
        SaveToDataBase(test);
    }
    TPatientInformation &CurrentTest() override { return test; }
    bool TestRunning() const override { return running; }
    void SetTestRunning(bool on) override { running = on; }
    bool TestLoaded() const override { return loaded; }
    void SetTestLoaded(bool on) override { loaded = on; }
    void SetModified(bool on) override { modified = on; }
    void SetOpenFileName(const QString &name) override { fileName = name; }
    void SetDisplayMode(int mode) override { calls << QStringLiteral("SetDisplayMode %1").arg(mode); }
    void ExecuteRefreshMenus() override { calls << QStringLiteral("RefreshMenus"); }
    // loaded stays true only when it was already true and keepOpenTest is set;
    // ExecuteCloseDataBase follows the same rule.
    void ExecuteFileClose() override
    {
        calls << QStringLiteral("FileClose");
        loaded = loaded && keepOpenTest;
    }
    void ExecuteCloseDataBase() override
    {
        calls << QStringLiteral("CloseDataBase");
        loaded = loaded && keepOpenTest;
    }
    void ShowError(const QString &text) override { errors << text; }
    void ShowInformation(const QString &text) override
    {
        information << text;
        if (onInformation)
            onInformation(text);
    }
    bool ConfirmOkCancel(const QString &text) override
    {
        questions << text;
        return confirmAnswer;
    }
    // Scripted answers are used once each, in order, and AnswerCancel comes back once none are
    // left; overwriteSeveral gets one entry per call to this method.
    OverwriteAnswer AskOverwrite(const QString &text, bool several) override
    {
        questions << text;
        overwriteSeveral.append(several);
        return overwriteAnswers.isEmpty() ? AnswerCancel : overwriteAnswers.takeFirst();
    }
    // Records the arguments but always answers selectedRecord.
    int SelectRecordNumber(int topId, int count) override
    {
        calls << QStringLiteral("SelectRecordNumber %1 %2").arg(topId).arg(count);
        return selectedRecord;
    }
    QString TestIdKey(const TPatientInformation &t) override
    {
        // Serial 7 with test id 11 gives "7-000011".
        return QString::asprintf("%d-%06d", int(t.TestRecord.Serial_Num), int(t.TestRecord.Test_ID));
    }
    // Compares by TestIdKey, not by TESTKEY; with wantKey it returns the TESTKEY of the last
    // match, or -1 when nothing matches, and otherwise the number of matches.
    int FindInDataBase(const TPatientInformation &t, bool wantKey) override
    {
        int count = 0, key = -1;
        for (int i = 0; i < stored.size(); ++i)
            if (TestIdKey(stored[i]) == TestIdKey(t)) {
                ++count;
                key = stored[i].TESTKEY;
            }
        return wantKey ? key : count;
    }
    // A test with no stored match gets TESTKEY -1, which SaveToDataBase then treats as new.
    void TakeStoredTestKey(TPatientInformation &t) override { t.TESTKEY = FindInDataBase(t, true); }
    // savesBeforeFailure counts the successes left: 0 refuses without changing anything, a
    // positive value counts down, and -1 never reaches 0. Starting at 2, two saves succeed and the
    // third and later ones fail.
    bool SaveToDataBase(TPatientInformation &t) override
    {
        if (savesBeforeFailure == 0)
            return false;
        if (savesBeforeFailure > 0)
            --savesBeforeFailure;
        // A key that matches no stored entry falls through and is stored as a new entry under a
        // fresh key.
        if (t.TESTKEY >= 0) {
            for (TPatientInformation &s : stored)
                if (s.TESTKEY == t.TESTKEY) {
                    s = t;
                    ++overwrites;
                    return true;
                }
        }
        t.TESTKEY = nextKey++;
        stored.append(t);
        return true;
    }
    // Key -1 answers 1; any other key answers customerActivity.
    uint16_t CustomerActivityFactor(int32_t key) override { return key == -1 ? 1 : customerActivity; }

    TPatientInformation test;
    // Host-side flags, set by the Set... methods and by ShowLoadedTest and read back by the link
    // and by tests.
    bool co2 = false, running = false, loaded = false, modified = false;
    QString fileName;
    QStringList calls, log, errors, information, questions;
    QString status[3];
    QList<T15SecDataSample> samples;
    QList<int> sampleIndexes;
    bool confirmAnswer = true;
    bool keepOpenTest = false;   // the user cancels closing the open test
    // Consumed from the front by AskOverwrite.
    QList<OverwriteAnswer> overwriteAnswers;
    QList<bool> overwriteSeveral;
    int selectedRecord = 0;
    uint16_t customerActivity = 3;
    QList<TPatientInformation> stored;
    // Next key handed out by SaveToDataBase; keys start at 1 and are not reused.
    int nextKey = 1;
    // Counts saves that replaced an existing entry rather than adding one.
    int overwrites = 0;
    int savesBeforeFailure = -1;   // -1: every save succeeds
    std::function<int(int)> loadDownloadedTest;
    std::function<void(bool)> showLoadedTest;
    std::function<void()> onConnected;
    std::function<void(const QString &)> onInformation;
};
