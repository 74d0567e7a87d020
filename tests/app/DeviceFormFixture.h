#pragma once

#include "app/DeviceLink.h"
#include "app/Main.h"
#include "common/DeviceEmulator.h"
#include "common/TempProgramFolder.h"
#include "device/SerComm.h"
#include "platform/ui/Prompts.h"
#include "records/PatientInformation.h"
#include "records/TarvexDataModule.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// The main window with its real device link on the device emulator's pseudo-terminal (device
// 4711) and its real database in a temporary program folder, with scripted answers to every
// question. A fixture that sets up the emulator further does so before calling SetUp.
class DeviceFormFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPrompter(&prompter);
        emulator.SetSerialNumber("4711");
        form = std::make_unique<TMainForm>();
        ASSERT_NE(form->DeviceLink, nullptr);
        // The link's waits are measured by the line, not the clock: a loaded machine makes
        // no reply late.
        linkClock = std::make_unique<TQuietLineLinkClock>(Link());
        Link().SetClock(linkClock.get());
        ASSERT_EQ(Link().OpenPort(emulator.SlavePath(), 19200), 1);
    }
    void TearDown() override
    {
        form->FormClose();
        form.reset();
        SetPrompter(nullptr);
    }

    TSerialCommunications &Link() { return form->DeviceLink->Link(); }

    // Stored tests of the emulated device with this test number.
    static int StoredCopies(uint16_t testId)
    {
        return DBase->Exec(QStringLiteral("select count(*) from TEST_RESULTS where TESTIDKEY = ?;"), true,
                           {QStringLiteral("4711-%1").arg(testId, 6, 10, QLatin1Char('0'))});
    }

    // The event log as stored, once everything logged so far has reached the file.
    static QStringList EventRows()
    {
        DBase->FlushEventLog();
        QStringList rows;
        if (!DBase->Query(QStringLiteral("select EVENT from EVENT_LOG order by EVENTKEY;")))
            return rows;
        for (; !DBase->Eof(); DBase->Next())
            rows << DBase->FieldAsString(QStringLiteral("EVENT"));
        DBase->CloseQuery();
        return rows;
    }

    std::unique_ptr<TQuietLineLinkClock> linkClock;
    TempProgramFolder folder;
    TScriptedPrompter prompter;
    TDeviceEmulator emulator;
    std::unique_ptr<TMainForm> form;
};
