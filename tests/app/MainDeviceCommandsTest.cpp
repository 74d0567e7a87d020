#include "DeviceFormFixture.h"
#include "app/DialogSelectRecord.h"
#include "app/Main.h"
#include "app/DeviceLink.h"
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

// The device holds tests 20 and 21.
class MainDeviceCommandsTest : public DeviceFormFixture
{
protected:
    void SetUp() override
    {
        emulator.StoreTests({StoredTestRecord(20, 3, true), StoredTestRecord(21, 4, true)}, 2500, 90000, 65, 64);
        DeviceFormFixture::SetUp();
    }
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

    // The stored tests have since been linked to their people: Yes to All overwrites both and
    // keeps the links; No adds a further copy of each.
    ASSERT_GE(DBase->Exec(QStringLiteral("insert into USER_INFO (USERKEY, LNAME, FNAME, TRASHED) values (7, 'Lee', 'Ann', 0), (8, 'Ray', 'Bo', 0);")), 0);
    ASSERT_GE(DBase->Exec(QStringLiteral("update TEST_RESULTS set P_KEY = 7, T_KEY = 8;")), 0);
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
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from TEST_RESULTS where P_KEY = 7 and T_KEY = 8;"), true), 2);
}

TEST_F(MainDeviceCommandsTest, RetrieveTestShowsTheChosenTest)
{
    prompter.runDialog = [](QDialog *d) {
        auto *dialog = qobject_cast<TdlgRecordNumber *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->eRecordNumber->setValue(20);
        return int(QDialog::Accepted);
    };
    form->actnRetrieveTest->trigger();
    EXPECT_EQ(prompter.dialogs, QStringList{"Select Test"});
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Test_ID, 20);
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Serial_Num, 4711);
    EXPECT_EQ(form->OpenTest().Test().RZVer, "3.03.00");
    EXPECT_TRUE(form->OpenTest().Loaded());
    EXPECT_TRUE(form->OpenTest().Modified());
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
    EXPECT_EQ(EventRows().count("No Response Recieved [V]"), 1);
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
    Link().ClosePort();
    prompter.runDialog = [this](QDialog *d) {
        auto *dialog = qobject_cast<TSelectCommPortDlg *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->PortList->setEditText(emulator.SlavePath());
        return int(QDialog::Accepted);
    };
    form->FormShow();
    EXPECT_EQ(prompter.dialogs, QStringList{"Select Comm Port"});
    EXPECT_TRUE(Link().IsPortOpen());
    EXPECT_EQ(DBase->ReadSettingString("Communications", "Port", "?"), emulator.SlavePath());

    // Cancel changes nothing.
    prompter.runDialog = nullptr;
    form->CommSelect->trigger();
    EXPECT_TRUE(Link().IsPortOpen());
    EXPECT_EQ(DBase->ReadSettingString("Communications", "Port", "?"), emulator.SlavePath());
}

TEST_F(MainDeviceCommandsTest, ClosingTheWindowDuringADownloadWaitsForItsEnd)
{
    struct Row {
        const char *name;
        QAction *TMainForm::*command;
        int storedCopies;
        bool testOpen;
    };
    prompter.runDialog = [](QDialog *d) {
        auto *dialog = qobject_cast<TdlgRecordNumber *>(d);
        if (dialog)
            dialog->eRecordNumber->setValue(20);
        return int(dialog ? QDialog::Accepted : QDialog::Rejected);
    };
    // OK to the download question, No to storing the retrieved test at the close.
    prompter.defaultAnswer = PromptNo;
    for (const Row &row : QList<Row>{{"all", &TMainForm::actnRetrieveAllTests, 1, false},
                                     {"one", &TMainForm::actnRetrieveTest, 1, true}}) {
        if (!form) {
            form = std::make_unique<TMainForm>();
            ASSERT_EQ(Link().OpenPort(emulator.SlavePath(), 19200), 1);
        }
        form->show();
        // The close comes at the first pass of the loop inside the download.
        QTimer::singleShot(0, form.get(), [&] { form->close(); });
        (form.get()->*row.command)->trigger();
        EXPECT_TRUE(form->isVisible()) << row.name;
        EXPECT_EQ(StoredCopies(20), row.storedCopies) << row.name;
        EXPECT_EQ(form->OpenTest().Loaded() != 0, row.testOpen) << row.name;
        EXPECT_EQ(form->OpenTest().Test().TestRecord.Test_ID, row.testOpen ? 20 : 0) << row.name;
        EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); }, 10000)) << row.name;
        form.reset();
    }
    form = std::make_unique<TMainForm>();
}

TEST_F(MainDeviceCommandsTest, ClosingTheWindowDuringTheSerialNumberReadWaitsForItsEnd)
{
    form->show();
    // The version reply of a connection check comes by hand; the serial number read after it
    // waits for its first answer in vain, and the window is closed meanwhile.
    emulator.SetFault(TDeviceEmulator::Silence, 2);
    form->tmrConnectionStatusTimer();
    ASSERT_TRUE(emulator.WaitForReceived('V', 1, 10000));
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (emulator.CountReceived('r') == 0)
            return;
        closer.stop();
        form->close();
        EXPECT_TRUE(form->isVisible());
    });
    closer.start(1);
    emulator.SendRaw(TDeviceEmulator::DeviceFrame('V', QByteArray("\x03\x03\x00HC", 5)));
    EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); }, 20000));
    EXPECT_FALSE(closer.isActive());
    EXPECT_EQ(emulator.CountReceived('r'), 2);
    EXPECT_EQ(form->StatusText(1), "Connected (4711)");
}

TEST_F(MainDeviceCommandsTest, UnpluggedDeviceShowsDisconnectedAndClosesThePort)
{
    form->tmrConnectionStatusTimer();
    ASSERT_TRUE(WaitUntil([&] { return form->StatusText(1) == "Connected (4711)"; }, 10000));
    emulator.Unplug();
    EXPECT_TRUE(WaitUntil([&] { return !Link().IsPortOpen(); }, 10000));
    EXPECT_EQ(form->StatusText(1), "Disconnected");
    EXPECT_FALSE(IsDevicePortOpen());
}
