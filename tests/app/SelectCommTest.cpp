/*
 * Drives the serial port selection dialog and the record number dialog without a user. A
 * TScriptedPrompter, installed with SetPrompter, runs each dialog through runDialog, where the
 * test reads and sets controls and clicks buttons; it also records each message box asked and
 * gives the scripted answers. The fixture hands the dialog a TSerialCommunications link with a
 * quiet clock for searching, and Store collects every port CommSelectExecute saves.
 * TDeviceEmulator supplies paths that open as serial ports, and its Silence fault makes one never
 * answer. The tests check the port shown, which typed text is refused, what a search finds and
 * that a refused choice leaves the open port alone.
 */
#include "app/DialogSelectRecord.h"
#include "app/SelectComm.h"
#include "common/DeviceEmulator.h"
#include "common/QtPrinters.h"
#include "device/SerComm.h"
#include "platform/ui/Prompts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct SelectCommFixture : public ::testing::Test {
    TScriptedPrompter prompter;
    TSerialCommunications link;
    TQuietLineLinkClock clock{link};
    TSelectCommPortDlg dialog;
    QStringList settings;

    void SetUp() override
    {
        // The clock is built around the link, then handed to it here.
        link.SetClock(&clock);
        dialog.SetSearchLink(&link);
        SetPrompter(&prompter);
    }
    // Removes the prompter before it is destroyed with the fixture.
    void TearDown() override { SetPrompter(nullptr); }
    // Answers the dialog's next showing: the action sets its controls and clicks its buttons.
    void WhenShown(const std::function<void()> &action)
    {
        prompter.runDialog = [action](QDialog *d) {
            // Preset to Rejected, so a showing whose action clicks nothing that accepts returns
            // Rejected; the result is read after the action.
            d->setResult(QDialog::Rejected);
            action();
            return d->result();
        };
    }
    std::function<void(const QString &)> Store()
    {
        // Appends every port stored, an empty string included.
        return [this](const QString &port) { settings << port; };
    }
};

} // namespace

TEST_F(SelectCommFixture, ListsPortsAndSelectsTheGivenOne)
{
    dialog.ListPorts = [] { return QStringList({"/dev/ttyS0", "/dev/ttyUSB1"}); };
    struct Row {
        QString given;
        QString shown;
        QString result;
    };
    // A given port the list holds is shown; one it lacks, or none at all, shows "None". Only the
    // listed port comes back after OK.
    for (const Row &row : QList<Row>{{"/dev/ttyUSB1", "/dev/ttyUSB1", ""}, {"/dev/ttyUSB7", "None", ""}, {"", "None", ""}}) {
        QString shown;
        WhenShown([&] {
            shown = dialog.PortList->currentText();
            dialog.btnOk->click();
        });
        const QString result = dialog.Execute(row.given, false);
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(result, row.given == "/dev/ttyUSB1" ? row.given : QString());
    }
    // Three Execute calls leave the list with just the two ports ListPorts gave.
    EXPECT_EQ(dialog.PortList->count(), 2);

    bool searchVisible = true;
    int height = 0;
    WhenShown([&] {
        searchVisible = dialog.btnSearch->isVisible();
        height = dialog.height();
        dialog.btnCancel->click();
    });
    // A true second argument hides Search and gives the dialog a height of 128.
    EXPECT_EQ(dialog.Execute("/dev/ttyS0", true), QString());
    EXPECT_FALSE(searchVisible);
    EXPECT_EQ(height, 128);
}

TEST_F(SelectCommFixture, TypedPathsAreTakenAndNonPortsRefused)
{
    TDeviceEmulator emulator;
    dialog.ListPorts = [] { return QStringList({"/dev/ttyS0"}); };
    WhenShown([&] {
        // A typed path that opens as a serial port is taken although the list lacks it.
        dialog.PortList->setEditText(emulator.SlavePath());
        dialog.btnOk->click();
    });
    EXPECT_EQ(dialog.Execute(QString(), false), emulator.SlavePath());

    WhenShown([&] {
        dialog.PortList->setEditText("COM3");
        dialog.btnOk->click();
    });
    EXPECT_EQ(dialog.Execute(QString(), false), QString());
    ASSERT_EQ(prompter.asked.size(), 1);
    // Only the refused text asks anything, and only once.
    EXPECT_EQ(prompter.asked.first().text, "\"COM3\" is not a serial port. The port stays as it was.");
}

TEST_F(SelectCommFixture, WhatIsNotAPortIsRefusedHoweverConfirmedAndThePortStays)
{
    TDeviceEmulator current;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // OpenPort returns 1 when the port opens, as asserted here.
    ASSERT_EQ(link.OpenPort(current.SlavePath(), 19200), 1);
    dialog.ListPorts = [] { return QStringList({"/dev/ttyS0"}); };
    struct Row {
        QString typed;
        bool enter;
    };
    // A missing path, a device that is not a serial port, a plain file and a folder, confirmed by
    // Return or by OK alone.
    for (const Row &row : QList<Row>{{"/dev/no-such-port", true}, {"/dev/no-such-port", false}, {"/dev/null", true},
                                     {"/dev/null", false}, {file.fileName(), true}, {"/tmp", false}}) {
        prompter.asked.clear();
        QString shown;
        WhenShown([&] {
            // The port in use is shown although the system's list does not hold it.
            shown = dialog.PortList->currentText();
            dialog.PortList->setEditText(row.typed);
            if (row.enter) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                // Return goes to the combo box's line edit, as a key pressed while typing would.
                QCoreApplication::sendEvent(dialog.PortList->lineEdit(), &enter);
            }
            dialog.btnOk->click();
        });
        // CommSelectExecute is given the link and the Store callback.
        CommSelectExecute(dialog, link, Store());
        EXPECT_EQ(shown, current.SlavePath()) << row.typed.toStdString();
        ASSERT_EQ(prompter.asked.size(), 1) << row.typed.toStdString();
        EXPECT_EQ(prompter.asked.first().text, "\"" + row.typed + "\" is not a serial port. The port stays as it was.");
        EXPECT_TRUE(settings.isEmpty()) << row.typed.toStdString();
        EXPECT_TRUE(link.IsPortOpen()) << row.typed.toStdString();
        EXPECT_EQ(link.PortName(), current.SlavePath());
    }
    // After six refusals the link still talks to the same emulator.
    EXPECT_EQ(link.GetVersionText(true), "3.03.00");
}

TEST_F(SelectCommFixture, SearchFindsTheDeviceOnTheSecondPort)
{
    TDeviceEmulator silent, device;
    silent.SetFault(TDeviceEmulator::Silence);
    dialog.ListPorts = [&] { return QStringList({silent.SlavePath(), device.SlavePath()}); };
    WhenShown([&] { dialog.btnSearch->click(); });
    CommSelectExecute(dialog, link, Store());
    EXPECT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked.first().text, "This could cause your computer to hang.\nSearch any way?");
    EXPECT_EQ(dialog.PortList->currentText(), device.SlavePath());
    EXPECT_EQ(dialog.btnSearch->text(), "Pulsavo Found.");
    // Store is called twice: first with an empty port, then with the found device.
    EXPECT_EQ(settings, QStringList({"", device.SlavePath()}));
    EXPECT_TRUE(link.IsPortOpen());
    EXPECT_EQ(link.PortName(), device.SlavePath());
    // The silent port was asked for its version at least four times before the search moved on.
    EXPECT_GE(silent.CountReceived('V'), 4);
}

TEST_F(SelectCommFixture, FailedOrCancelledSearchLeavesThePortAsItWas)
{
    TDeviceEmulator current, silent;
    silent.SetFault(TDeviceEmulator::Silence);
    ASSERT_EQ(link.OpenPort(current.SlavePath(), 19200), 1);
    dialog.ListPorts = [&] { return QStringList({silent.SlavePath()}); };

    // Both boxes of the search carry Help, which opens the topic on finding the Pulsavo and
    // leaves the box up.
    static QList<int> helpOpened;
    helpOpened.clear();
    SetHelpHandler([](int context) { helpOpened << context; });

    // The search question answered with Help, then Cancel: nothing is tried.
    prompter.answers = {PromptHelp, PromptCancel};
    WhenShown([&] {
        dialog.btnSearch->click();
        dialog.btnCancel->click();
    });
    CommSelectExecute(dialog, link, Store());
    // Nothing was sent to the silent port.
    EXPECT_EQ(silent.CountReceived('V'), 0);
    ASSERT_EQ(prompter.asked.size(), 2);
    for (const auto &asked : prompter.asked) {
        EXPECT_EQ(asked.text, "This could cause your computer to hang.\nSearch any way?");
        EXPECT_EQ(asked.kind, PromptKind::Warning);
        EXPECT_EQ(asked.buttons, PromptOk | PromptCancel | PromptHelp);
        EXPECT_EQ(asked.helpContext, 15);
    }
    EXPECT_EQ(helpOpened, QList<int>{15});

    // A search that finds nothing, its box answered with Help and then OK; then Cancel.
    prompter.asked.clear();
    // OK to the search question, then Help and OK to the not-found box.
    prompter.answers = {PromptOk, PromptHelp, PromptOk};
    WhenShown([&] {
        dialog.btnSearch->click();
        dialog.btnCancel->click();
    });
    CommSelectExecute(dialog, link, Store());
    SetHelpHandler(nullptr);
    ASSERT_EQ(prompter.asked.size(), 3);
    // Entries 1 and 2 are the two showings of the not-found box; entry 0 is the search question.
    for (int i : {1, 2}) {
        EXPECT_EQ(prompter.asked[i].text,
                  "No Pulsavo was found connected to your system.\nPlease ensure the Pulsavo is connected and turned on.");
        EXPECT_EQ(prompter.asked[i].buttons, PromptOk | PromptHelp);
        EXPECT_EQ(prompter.asked[i].helpContext, 15);
    }
    EXPECT_EQ(helpOpened, QList<int>({15, 15}));
    // A failed search leaves the button's text as it was.
    EXPECT_EQ(dialog.btnSearch->text(), "Search");
    EXPECT_TRUE(settings.isEmpty());
    EXPECT_TRUE(link.IsPortOpen());
    EXPECT_EQ(link.PortName(), current.SlavePath());
    EXPECT_EQ(link.GetVersionText(true), "3.03.00");
}

TEST_F(SelectCommFixture, PortThatDoesNotOpenStoresNone)
{
    dialog.ListPorts = [] { return QStringList({"/dev/null"}); };
    WhenShown([&] { dialog.btnOk->click(); });
    dialog.PortList->setCurrentIndex(0);
    CommSelectExecute(dialog, link, Store());
    // "/dev/null" was not the current port, so the dialog showed "None"; choose it explicitly.
    WhenShown([&] {
        dialog.PortList->setCurrentIndex(0);
        dialog.btnOk->click();
    });
    CommSelectExecute(dialog, link, Store());
    // The port that did not open is stored as empty, and the link stays closed.
    EXPECT_EQ(settings, QStringList({""}));
    EXPECT_FALSE(link.IsPortOpen());

    // A port set outside the dialog that did not open is still the one offered.
    dialog.ListPorts = [] { return QStringList({"/dev/ttyS0", "/dev/null"}); };
    // OpenPort fails on /dev/null here, yet the link keeps the name.
    ASSERT_NE(link.OpenPort("/dev/null", 19200), 1);
    QString shown;
    WhenShown([&] {
        shown = dialog.PortList->currentText();
        dialog.btnCancel->click();
    });
    // With the dialog's remembered port cleared, the one offered can only come from the link.
    dialog.LastPort.clear();
    CommSelectExecute(dialog, link, Store());
    EXPECT_EQ(shown, "/dev/null");
}

TEST(SelectRecordDialog, ReturnsTheDistanceFromTheNewest)
{
    struct Row {
        int topId, count, chosen, result;
        bool ok;
    };
    // The result is topId less the chosen number, so 117 of newest 120 gives 3; the spin box spans
    // topId minus count up to topId, and a rejected dialog gives -1.
    for (const Row &row : QList<Row>{{120, 5, 120, 0, true}, {120, 5, 117, 3, true}, {120, 5, 115, 5, true},
                                     {120, 5, 118, -1, false}}) {
        TdlgRecordNumber dialog;
        int minimum = 0, maximum = 0;
        TScriptedPrompter prompter;
        prompter.runDialog = [&](QDialog *) {
            minimum = dialog.eRecordNumber->minimum();
            maximum = dialog.eRecordNumber->maximum();
            dialog.eRecordNumber->setValue(row.chosen);
            return int(row.ok ? QDialog::Accepted : QDialog::Rejected);
        };
        SetPrompter(&prompter);
        EXPECT_EQ(dialog.Execute(row.topId, row.count), row.result);
        SetPrompter(nullptr);
        EXPECT_EQ(minimum, row.topId - row.count);
        EXPECT_EQ(maximum, row.topId);
    }
}
