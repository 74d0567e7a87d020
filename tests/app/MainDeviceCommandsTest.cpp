#include "app/DialogSelectRecord.h"
#include "app/Main.h"
#include "app/MainDeviceCommands.h"
#include "app/SelectComm.h"
#include "common/DeviceEmulator.h"
#include "common/QtPrinters.h"
#include "common/TempProgramFolder.h"
#include "device/SerComm.h"
#include "platform/ui/Prompts.h"
#include "records/TarvexDataModule.h"
#include "common/WaitUntil.h"

#include <QAction>
#include <QComboBox>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The main window with its real device link on the emulator's pseudo-terminal and its real
// database in a temporary program folder.
class MainDeviceCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPrompter(&prompter);
        emulator.SetSerialNumber("4711");
        emulator.StoreTests({StoredTestRecord(20, 3, true), StoredTestRecord(21, 4, true)}, 2500, 90000, 65, 64);
        form = std::make_unique<TMainForm>();
        ASSERT_NE(SerialCommunications, nullptr);
        ASSERT_EQ(SerialCommunications->OpenPort(emulator.SlavePath(), 19200), 1);
    }
    void TearDown() override
    {
        form->FormClose();
        form.reset();
        SetPrompter(nullptr);
    }
    static int StoredCopies(uint16_t testId)
    {
        TPatientInformation probe;
        probe.TestRecord.Serial_Num = 4711;
        probe.TestRecord.Test_ID = testId;
        return probe.FindInDataBase(false);
    }
    static int EventRows(const QString &text)
    {
        return DBase->Exec(QStringLiteral("select COUNT(*) from EVENT_LOG where EVENT = ?;"), true, {text});
    }

    TempProgramFolder folder;
    TScriptedPrompter prompter;
    TDeviceEmulator emulator;
    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(MainDeviceCommandsTest, RetrieveAllTestsStoresOnceThenAsksAboutDuplicates)
{
    form->actnRetrieveAllTests->trigger();
    EXPECT_EQ(StoredCopies(21), 1);
    EXPECT_EQ(StoredCopies(20), 1);
    ASSERT_FALSE(prompter.asked.isEmpty());
    EXPECT_EQ(prompter.asked.first().text, "Download and add 2 tests to database?");
    EXPECT_EQ(prompter.asked.last().text, "Success:  All tests downloaded.");
    EXPECT_EQ(form->StatusText(0), "Done");

    // Yes to All overwrites both; No adds a further copy of each.
    for (int answer : {int(PromptYesToAll), int(PromptNo)}) {
        prompter.asked.clear();
        prompter.answers = {PromptOk, answer, answer};
        form->actnRetrieveAllTests->trigger();
        ASSERT_GE(prompter.asked.size(), 2);
        EXPECT_EQ(prompter.asked[1].text, "Record 4711-000021 alread exists. Overwrite?");
        EXPECT_EQ(prompter.asked[1].buttons, PromptYes | PromptNo | PromptCancel | PromptYesToAll | PromptNoToAll);
    }
    EXPECT_EQ(StoredCopies(21), 2);
    EXPECT_EQ(StoredCopies(20), 2);
}

TEST_F(MainDeviceCommandsTest, RetrieveTestShowsTheChosenTest)
{
    // The command talks to the device before the dialog opens: answer it once it shows.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!dlgRecordNumber->isVisible())
            return;
        answer.stop();
        dlgRecordNumber->eRecordNumber->setValue(20);
        dlgRecordNumber->accept();
    });
    answer.start(10);
    form->actnRetrieveTest->trigger();
    EXPECT_EQ(form->CurrentTest.TestRecord.Test_ID, 20);
    EXPECT_EQ(form->CurrentTest.TestRecord.Serial_Num, 4711);
    EXPECT_EQ(form->CurrentTest.RZVer, "3.03.00");
    EXPECT_TRUE(form->TestLoaded);
    EXPECT_TRUE(form->TestModified);
    EXPECT_TRUE(form->CO2Mode);
    EXPECT_EQ(StoredCopies(20), 0);
}

TEST_F(MainDeviceCommandsTest, SilentDeviceGivesTheMessageAndTheLogLine)
{
    emulator.SetFault(TDeviceEmulator::Silence);
    form->actnRetrieveAllTests->trigger();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked.first().text,
              "The Pulsavo is not responding, please check the connections, reset the Pulsavo, then try again.");
    EXPECT_EQ(EventRows("No Response Recieved [V]"), 1);
    EXPECT_EQ(StoredCopies(21), 0);
}

TEST_F(MainDeviceCommandsTest, ConnectionTimerShowsTheSerialNumber)
{
    form->tmrConnectionStatusTimer();
    WaitUntil([&] { return form->StatusText(1) == "Connected (4711)"; }, 10000);
    EXPECT_EQ(form->StatusText(1), "Connected (4711)");
}

TEST_F(MainDeviceCommandsTest, ShowingTheWindowWithoutAPortOffersThePortChoice)
{
    SerialCommunications->ClosePort();
    prompter.runDialog = [this](QDialog *d) {
        auto *dialog = qobject_cast<TSelectCommPortDlg *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->PortList->setEditText(emulator.SlavePath());
        return int(QDialog::Accepted);
    };
    form->FormShow();
    EXPECT_EQ(prompter.dialogs, QStringList{"Select Comm Port"});
    EXPECT_TRUE(SerialCommunications->IsPortOpen());
    EXPECT_EQ(DBase->ReadSettingString("Communications", "Port", "?"), emulator.SlavePath());

    // Cancel changes nothing.
    prompter.runDialog = nullptr;
    form->CommSelect->trigger();
    EXPECT_TRUE(SerialCommunications->IsPortOpen());
    EXPECT_EQ(DBase->ReadSettingString("Communications", "Port", "?"), emulator.SlavePath());
}
