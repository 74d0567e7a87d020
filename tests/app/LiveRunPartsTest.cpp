#include "MainFormFixture.h"
#include "app/PCECGSetupDialog.h"
#include "app/RecoveryDialog.h"
#include "device/Pcecglinkmodule.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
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

TEST_F(LiveRunParts, RecoveryQuestionGivesTheDeviceKeyOfEachAnswer)
{
    TdlgRecoveryMode &dialog = form->Dialog<TdlgRecoveryMode>();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Recovery Mode"));
    EXPECT_EQ(dialog.Memo->toPlainText(),
              QStringLiteral("Do you want to start Recovery Mode from the Peak \nHeart Rate, or starting Now?"));
    EXPECT_TRUE(dialog.Memo->isReadOnly());
    EXPECT_TRUE(dialog.NowBtn->isDefault());
    // Each answer is given the way a user gives it: a click, the Enter key on the default
    // button, Esc, or closing the window.
    const struct { const char *how; std::function<void(TdlgRecoveryMode *)> answer; int key; } cases[] = {
        {"Peak", [](TdlgRecoveryMode *d) { d->PeakBtn->click(); }, 10},
        {"Now", [](TdlgRecoveryMode *d) { d->NowBtn->click(); }, 9},
        {"Enter", [](TdlgRecoveryMode *d) {
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(d, &enter);
         }, 9},
        {"Cancel", [](TdlgRecoveryMode *d) { d->CancelBtn->click(); }, 8},
        {"Esc", [](TdlgRecoveryMode *d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(d, &esc);
         }, 8},
        {"close", [](TdlgRecoveryMode *d) { d->close(); }, 8},
    };
    for (const auto &c : cases) {
        bool shown = false;
        prompter.runDialog = [&](QDialog *d) {
            auto *recovery = qobject_cast<TdlgRecoveryMode *>(d);
            if (!recovery)
                return int(QDialog::Rejected);
            shown = true;
            d->show();
            d->setResult(-1);
            c.answer(recovery);
            return d->result();
        };
        EXPECT_EQ(dialog.Execute(), c.key) << c.how;
        EXPECT_TRUE(shown) << c.how;
    }
    prompter.runDialog = nullptr;
}

} // namespace
