#include "DialogAnswers.h"
#include "app/LiveRun.h"
#include "MainFormFixture.h"
#include "common/FileBytes.h"

#include "app/ProtocolStepDialog.h"
#include "app/TestProtocolDialog.h"
#include "app/TestProtocolSetupDialog.h"
#include "device/Testprotocolunit.h"
#include "platform/ui/EnglishUnitsSpinEdit.h"
#include "records/GeneralFunctions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QStringList Headers(QTreeWidget *list)
{
    QStringList h;
    for (int i = 0; i < list->columnCount(); ++i)
        h << list->headerItem()->text(i);
    return h;
}

QStringList Row(QTreeWidget *list, int row)
{
    QStringList r;
    QTreeWidgetItem *item = list->topLevelItem(row);
    for (int i = 0; item && i < list->columnCount(); ++i)
        r << item->text(i);
    return r;
}

void Select(QTreeWidget *list, int row)
{
    list->setCurrentItem(list->topLevelItem(row));
}

class ProtocolEditorTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        answers = std::make_unique<DialogAnswers>(prompter);
        QDir().mkpath(form->LiveRun().ProtocolsFolder);
        // The step dialog runs whatever the test has put in stepAction, then OK.
        answers->On<TdlgProtocolStep>([this](TdlgProtocolStep *d) {
            stepNumbers << d->lblStepIdValue->text().toInt();
            if (stepAction)
                stepAction(d);
            return int(QDialog::Accepted);
        });
    }
    void TearDown() override
    {
        answers.reset();
        MainFormFixture::TearDown();
    }

    // The setup dialog's answer: the protocol's title, equipment and quantities.
    void AnswerSetup(const QString &title, bool watts, bool speed, int speedUnits, bool ok = true)
    {
        answers->On<TdlgTestProtocolSetup>([=](TdlgTestProtocolSetup *d) {
            d->eTitle->setText(title);
            d->eDescription->setText(QStringLiteral("Made in a test"));
            d->eEquipmentDescription->setEditText(QStringLiteral("Cycle"));
            d->cbUseWatts->setChecked(watts);
            d->cbUseSpeed->setChecked(speed);
            d->eSpeed->setCurrentIndex(speedUnits);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
    }

    // Plays the user in the editor, then closes its window.
    void InEditor(std::function<void(TdlgTestProtocol *)> act)
    {
        answers->On<TdlgTestProtocol>([act](TdlgTestProtocol *d) {
            act(d);
            d->reject();
            return d->result();
        });
    }

    static std::function<void(TdlgProtocolStep *)> EnterStep(int watts, double speed, int seconds, const QString &text)
    {
        return [=](TdlgProtocolStep *d) {
            d->eWatts->setValue(watts);
            d->eSpeed->setValue(speed);
            d->eTime->SetValue(seconds);
            d->memoMessage->setPlainText(text);
        };
    }

    std::unique_ptr<DialogAnswers> answers;
    std::function<void(TdlgProtocolStep *)> stepAction;
    QList<int> stepNumbers;
};

// New Protocol with the setup cancelled: a cleared protocol, nothing to save, no question.
TEST_F(ProtocolEditorTest, NewProtocolWithSetupCancelledShowsClearedProtocol)
{
    AnswerSetup(QStringLiteral("x"), true, true, 0, false);
    bool shown = false;
    InEditor([&](TdlgTestProtocol *d) {
        shown = true;
        EXPECT_EQ(d->windowTitle(), "Test Protocol Dialog");
        EXPECT_FALSE(d->Modified);
        EXPECT_EQ(d->Tabs->count(), 1);
        EXPECT_EQ(d->Tabs->tabText(0), "Level 1");
        EXPECT_EQ(Headers(d->ListView), (QStringList{"Step", "Time", "Total", "Message"}));
        EXPECT_EQ(d->ListView->topLevelItemCount(), 0);
        EXPECT_FALSE(d->actnEditStep->isEnabled());
        EXPECT_TRUE(d->actnAddStep->isEnabled());
    });
    form->actnNewProtocolExecute();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(prompter.asked.isEmpty());
}

// Steps through the step dialog: numbering, carried-over values, columns and times, selection
// enabling, insert, move and delete; then the first save proposes a clean name from the title.
TEST_F(ProtocolEditorTest, StepsAreEditedAndSavedUnderAProposedName)
{
    AnswerSetup(QStringLiteral("Ramp/Test: 1"), true, true, WorkloadUnitCode::SpeedKph);
    const QString chosen = QDir(form->LiveRun().ProtocolsFolder).filePath(QStringLiteral("ramp"));
    prompter.saveFileNames << chosen;
    InEditor([&](TdlgTestProtocol *d) {
        EXPECT_TRUE(d->Modified);
        EXPECT_EQ(d->eTitle->text(), "Ramp/Test: 1");
        EXPECT_EQ(Headers(d->ListView), (QStringList{"Step", "watts", "kph", "Time", "Total", "Message"}));
        stepAction = [](TdlgProtocolStep *s) {
            EXPECT_EQ(s->eWatts->value(), 0);
            EXPECT_DOUBLE_EQ(s->eSpeed->value(), 0.0);
            EXPECT_EQ(s->eTime->text(), "1:00");
            EXPECT_FALSE(s->pnlGrade->isVisibleTo(s));
            EXPECT_EQ(s->width(), 3 * s->PanelWidth());
            s->eWatts->setValue(100);
        };
        d->actnAddStepExecute();
        stepAction = [](TdlgProtocolStep *s) {
            EXPECT_EQ(s->eWatts->value(), 100);   // the values of the step before
            EnterStep(150, 8.5, 90, QStringLiteral("Faster"))(s);
        };
        d->actnAddStepExecute();
        stepAction = EnterStep(200, 9.0, 30, QString());
        d->actnAddStepExecute();
        EXPECT_EQ(stepNumbers, (QList<int>{1, 2, 3}));
        EXPECT_EQ(Row(d->ListView, 1), (QStringList{"2", "150", "8.5", " 1:30", " 2:30", "Faster"}));

        Select(d->ListView, 2);
        EXPECT_TRUE(d->actnStepUp->isEnabled());
        EXPECT_FALSE(d->actnStepDown->isEnabled());
        stepAction = EnterStep(175, 8.8, 20, QString());
        d->actnInsertStepExecute();
        EXPECT_EQ(stepNumbers.last(), 3);
        EXPECT_EQ(Row(d->ListView, 2).mid(0, 3), (QStringList{"3", "175", "8.8"}));
        EXPECT_EQ(Row(d->ListView, 3).mid(0, 3), (QStringList{"4", "200", "9.0"}));
        EXPECT_FALSE(d->actnEditStep->isEnabled());   // the list was rebuilt, nothing selected

        Select(d->ListView, 3);
        d->actnStepUpExecute();
        EXPECT_EQ(Row(d->ListView, 2).mid(0, 2), (QStringList{"3", "200"}));
        Select(d->ListView, 0);
        d->actnDeleteStepExecute();
        EXPECT_EQ(d->ListView->topLevelItemCount(), 3);
        EXPECT_EQ(Row(d->ListView, 0).mid(0, 2), (QStringList{"1", "150"}));

        // A second level of its own, described by typing; its tab keeps its number.
        d->btnNewLevel->click();
        EXPECT_EQ(d->Tabs->count(), 2);
        EXPECT_EQ(d->Tabs->currentIndex(), 1);
        EXPECT_EQ(d->ListView->topLevelItemCount(), 0);
        d->eLevelDescription->setText(QStringLiteral("Hard"));
        EXPECT_EQ(d->Tabs->tabText(1), "Level 2");
        d->Tabs->setCurrentIndex(0);
        EXPECT_EQ(d->ListView->topLevelItemCount(), 3);

        ASSERT_TRUE(d->FileSaveExecute());
        EXPECT_FALSE(d->Modified);
        EXPECT_EQ(d->FileName, chosen + ".ptcl");
    });
    form->actnNewProtocolExecute();
    ASSERT_EQ(prompter.proposedSaveFileNames.size(), 1);
    EXPECT_EQ(QFileInfo(prompter.proposedSaveFileNames[0]).fileName(),
              RemoveInvalidFileNameChars(QStringLiteral("Ramp/Test: 1")) + ".ptcl");
    EXPECT_FALSE(QFileInfo(prompter.proposedSaveFileNames[0]).fileName().contains(QLatin1Char('/')));
    // The saved protocol is offered by the next new test.
    ASSERT_EQ(form->LiveRun().ProtocolCount, 1);
    const TTestProtocol &saved = *form->LiveRun().ProtocolTable[0];
    EXPECT_EQ(saved.Title, "Ramp/Test: 1");
    EXPECT_EQ(saved.LevelCount, 2);
    EXPECT_EQ(saved.Levels[1].Description, "Hard");
    EXPECT_EQ(saved.Levels[0].StepCount, 3);
    EXPECT_EQ(saved.Levels[0].Steps[1].Time, 30);
}

// A save that fails is told with the file's name and keeps the changes unsaved; Close then keeps
// the protocol and the window. Save As cancelled leaves an unsaved protocol unnamed.
TEST_F(ProtocolEditorTest, FailedSaveIsReportedAndKeepsChanges)
{
    AnswerSetup(QStringLiteral("Walk"), false, true, 0);
    const QString unwritable = folder.filePath(QStringLiteral("missing/dir/walk.ptcl"));
    InEditor([&](TdlgTestProtocol *d) {
        EXPECT_FALSE(d->FileSaveAsExecute());   // no name chosen
        EXPECT_TRUE(d->FileName.isEmpty());
        EXPECT_TRUE(d->Modified);

        d->FileName = unwritable;
        EXPECT_FALSE(d->FileSaveExecute());
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
        EXPECT_TRUE(prompter.asked[0].text.contains(unwritable)) << prompter.asked[0].text.toStdString();
        EXPECT_TRUE(d->Modified);

        prompter.answers << PromptYes;
        d->reject();
        EXPECT_EQ(d->result(), 0);
        EXPECT_EQ(d->eTitle->text(), "Walk");
        EXPECT_TRUE(d->Modified);
        // The user gives up on saving: No drops the changes and lets the window close.
        prompter.answers << PromptNo;
    });
    form->actnNewProtocolExecute();
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_EQ(prompter.asked.last().text, "Do you want to save the changes to this file?");
    EXPECT_EQ(form->Dialog<TdlgTestProtocol>().Protocol.Title, "");
}

// Edit Protocol opens a chosen file; Open replaces unsaved changes without asking; Close with No
// drops them and leaves a cleared protocol in the open window.
TEST_F(ProtocolEditorTest, EditOpenAndCloseOfFiles)
{
    TTestProtocol p;
    p.ClearProtocol();
    p.Title = QStringLiteral("Stairs");
    p.UseGrade = true;
    p.GradeUnits = WorkloadUnitCode::GradeLevel;
    p.Levels[0].AddStep(0, 0, 4, 45, QStringLiteral("Go"));
    const QString file = QDir(form->LiveRun().ProtocolsFolder).filePath(QStringLiteral("stairs.ptcl"));
    ASSERT_TRUE(p.SaveProtocolFile(file));

    // Cancelled file choice: no editor.
    form->actnEditProtocolExecute();
    EXPECT_EQ(answers->Shown(), 0);

    prompter.openFileNames << QStringList{file} << QStringList{file};
    InEditor([&](TdlgTestProtocol *d) {
        EXPECT_EQ(d->eTitle->text(), "Stairs");
        EXPECT_FALSE(d->Modified);
        // A grade in levels has no unit text: its column has no caption.
        EXPECT_EQ(Headers(d->ListView), (QStringList{"Step", "", "Time", "Total", "Message"}));
        EXPECT_EQ(Row(d->ListView, 0), (QStringList{"1", "4", " 0:45", " 0:45", "Go"}));
        Select(d->ListView, 0);
        EXPECT_FALSE(d->actnStepUp->isEnabled());
        EXPECT_FALSE(d->actnStepDown->isEnabled());
        d->actnDeleteStepExecute();
        EXPECT_TRUE(d->Modified);
        d->FileOpenExecute();
        EXPECT_EQ(d->ListView->topLevelItemCount(), 1);
        EXPECT_FALSE(d->Modified);

        d->actnDeleteStepExecute();   // nothing selected: nothing happens
        Select(d->ListView, 0);
        d->actnDeleteStepExecute();
        prompter.answers << PromptNo;
        EXPECT_TRUE(d->FileCloseExecute());
        EXPECT_EQ(d->eTitle->text(), "");
        EXPECT_TRUE(d->FileName.isEmpty());
        EXPECT_FALSE(d->Modified);
    });
    form->actnEditProtocolExecute();
    EXPECT_EQ(prompter.asked.size(), 1);
    // The file on disk kept its step.
    TTestProtocol reread;
    ASSERT_TRUE(reread.LoadProtocolFile(file));
    EXPECT_EQ(reread.Levels[0].StepCount, 1);
}

// A chosen file the editor cannot read (no regular file, a folder, far too large) is refused with
// the reader's message, by Open and by Edit Protocol alike: the editor keeps its protocol, its
// changes and its file name, so Save still writes to the file the protocol came from.
TEST_F(ProtocolEditorTest, UnreadableFileIsRefusedAndSaveKeepsItsFile)
{
    TTestProtocol p;
    p.ClearProtocol();
    p.Title = QStringLiteral("Stairs");
    p.UseGrade = true;
    p.Levels[0].AddStep(0, 0, 4, 45, QStringLiteral("Go"));
    p.Levels[0].AddStep(0, 0, 6, 45, QStringLiteral("Up"));
    const QDir protocols(form->LiveRun().ProtocolsFolder);
    const QString stairs = protocols.filePath(QStringLiteral("stairs.ptcl"));
    ASSERT_TRUE(p.SaveProtocolFile(stairs));

    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        const char *said;
    } cases[] = {
        {"fifo.ptcl", MakeFifo, " cannot be opened."},
        {"zero.ptcl", LinkToZeroDevice, " cannot be opened."},
        {"folder.ptcl", [](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); }, " cannot be opened."},
        {"huge.ptcl", [&](const QString &path) { WriteTooLargeFile(path, p.ProtocolFileBytes()); },
         " cannot be opened.  The file is too large."},
    };
    QStringList refused;
    for (const auto &c : cases) {
        refused << protocols.filePath(QString::fromLatin1(c.name));
        c.make(refused.last());
    }

    prompter.openFileNames << QStringList{stairs};
    for (const QString &path : std::as_const(refused))
        prompter.openFileNames << QStringList{path};
    InEditor([&](TdlgTestProtocol *d) {
        Select(d->ListView, 0);
        d->actnDeleteStepExecute();
        ASSERT_TRUE(d->Modified);
        for (int i = 0; i < refused.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            prompter.asked.clear();
            d->FileOpenExecute();
            ASSERT_EQ(prompter.asked.size(), 1);
            EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
            EXPECT_EQ(prompter.asked[0].text.toStdString(), (refused[i] + QLatin1String(cases[i].said)).toStdString());
            EXPECT_EQ(d->FileName, stairs);
            EXPECT_EQ(d->eTitle->text(), "Stairs");
            EXPECT_EQ(d->ListView->topLevelItemCount(), 1);
            EXPECT_EQ(Row(d->ListView, 0).last(), "Up");
            EXPECT_TRUE(d->Modified);
        }
        EXPECT_TRUE(d->FileSaveExecute());
        EXPECT_FALSE(d->Modified);
    });
    form->actnEditProtocolExecute();
    EXPECT_EQ(answers->Shown(), 1);

    TTestProtocol reread;
    ASSERT_TRUE(reread.LoadProtocolFile(stairs));
    EXPECT_EQ(reread.Levels[0].StepCount, 1);
    EXPECT_EQ(reread.Levels[0].Steps[0].Desc, "Up");
    struct stat fifo {};
    ASSERT_EQ(::lstat(QFile::encodeName(refused[0]).constData(), &fifo), 0);
    EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
    EXPECT_TRUE(QFileInfo(refused[2]).isDir());
    EXPECT_EQ(QFileInfo(refused[3]).size(), kMaxReadFileBytes + 1);

    // Edit Protocol on them: the message, and no editor on another protocol under their names.
    for (int i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        prompter.asked.clear();
        prompter.openFileNames << QStringList{refused[i]};
        form->actnEditProtocolExecute();
        // Then the protocol table is read again, and says once more that huge.ptcl is too large.
        ASSERT_GE(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].text.toStdString(), (refused[i] + QLatin1String(cases[i].said)).toStdString());
    }
    EXPECT_EQ(answers->Shown(), 1);
}

// The setup dialog: a driver's name presets quantities and units; "Cycle" changes nothing.
TEST_F(ProtocolEditorTest, SetupPresetsFromTheChosenDriver)
{
    TdlgTestProtocolSetup &setup = form->Dialog<TdlgTestProtocolSetup>();
    setup.Protocol.ClearProtocol();
    setup.Protocol.UseWatts = true;
    setup.Protocol.SpeedUnits = WorkloadUnitCode::SpeedRpm;
    setup.Protocol.GradeUnits = WorkloadUnitCode::GradeLevel;
    answers->On<TdlgTestProtocolSetup>([](TdlgTestProtocolSetup *d) {
        EXPECT_EQ(d->eEquipmentDescription->count(), 6);
        EXPECT_EQ(d->eEquipmentDescription->itemText(4), "Trackmaster Treadmill");
        EXPECT_FALSE(d->eSpeed->isEnabled());
        auto pick = [d](const QString &text) {
            const int i = d->eEquipmentDescription->findText(text);
            d->eEquipmentDescription->setCurrentIndex(i);
            emit d->eEquipmentDescription->activated(i);
        };
        pick(QStringLiteral("Cycle"));
        EXPECT_TRUE(d->cbUseWatts->isChecked());
        EXPECT_FALSE(d->cbUseSpeed->isChecked());
        pick(QStringLiteral("Trackmaster Treadmill"));
        EXPECT_FALSE(d->cbUseWatts->isChecked());
        EXPECT_TRUE(d->cbUseSpeed->isChecked());
        EXPECT_TRUE(d->cbUseGrade->isChecked());
        EXPECT_TRUE(d->eSpeed->isEnabled());
        EXPECT_FALSE(d->eWatts->isEnabled());
        EXPECT_EQ(d->eSpeed->currentText(), "MPH");
        EXPECT_EQ(d->eGrade->currentText(), "%");
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(setup.Execute());
    EXPECT_EQ(setup.Protocol.Equipment, "Trackmaster Treadmill");
    EXPECT_FALSE(setup.Protocol.UseWatts);
    EXPECT_TRUE(setup.Protocol.UseSpeed && setup.Protocol.UseGrade);
    EXPECT_EQ(setup.Protocol.SpeedUnits, WorkloadUnitCode::SpeedMph);
    EXPECT_EQ(setup.Protocol.GradeUnits, WorkloadUnitCode::GradePercent);
}

// While a test starts or runs, the protocol table stays as it is: both commands are refused.
TEST_F(ProtocolEditorTest, EditingRefusedWhileATestRuns)
{
    for (const bool starting : {false, true}) {
        for (void (TMainForm::*command)() : {&TMainForm::actnNewProtocolExecute, &TMainForm::actnEditProtocolExecute}) {
            prompter.asked.clear();
            form->LiveRun().SetRunning(!starting);
            form->LiveRun().InCommandNew = starting;
            (form.get()->*command)();
            ASSERT_EQ(prompter.asked.size(), 1);
            EXPECT_EQ(prompter.asked[0].text, "Test protocols cannot be edited while a test is running.");
        }
    }
    EXPECT_EQ(answers->Shown(), 0);
    form->LiveRun().SetRunning(false);
    form->LiveRun().InCommandNew = false;
}

} // namespace
