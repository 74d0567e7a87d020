#include "MainFormFixture.h"
#include "app/PCECGSetupDialog.h"
#include "device/Pcecglinkmodule.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using LiveRunParts = MainFormFixture;

TEST_F(LiveRunParts, EcgLinkIsMadeAtStartUpAndStaysSwitchedOff)
{
    auto *dialog = form->findChild<TdlgPCECGSetup *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(&form->Dialog<TdlgPCECGSetup>(), dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("PC ECG Setup"));
    EXPECT_EQ(dialog->eTRNSF->text(), QStringLiteral("trnsf.txt"));
    EXPECT_EQ(dialog->cbUsePCECG->text(), QStringLiteral("Use PC ECG for Heart Rate"));
    EXPECT_EQ(dialog->cbAutoControl->text(), QStringLiteral("Auto Control PC ECG"));
    EXPECT_TRUE(dialog->Text.isEmpty());
    ASSERT_NE(dialog->Link, nullptr);
    EXPECT_TRUE(dialog->Link->TransferFilePath.isEmpty());
    EXPECT_FALSE(dialog->Link->PollTimer->isActive());

    EXPECT_FALSE(form->actnPC_ECG->isVisible());
    EXPECT_FALSE(form->actnPC_ECG->isEnabled());
    form->actnPC_ECGExecute();
    EXPECT_TRUE(prompter.dialogs.isEmpty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->Link->PollTimer->isActive());
}

} // namespace
