/*
 * Checks that texts read whole at the main window's default 800-pixel width. The status test sets
 * the three panels and the equipment warning for each row, lets events run, then measures every
 * label's text against its content rectangle less its margin; it also checks that the panels sit
 * left to right and that the warning sits to their right inside the status bar, on one line or on
 * two as the row expects. The dialog test opens TdlgProtocolStep under a DialogAnswers handler for
 * each mix of fields and units and checks labels, buttons and panels against the dialog's
 * rectangle. Keep saves pictures when PULSAVO_SCREENSHOT_DIR is set.
 */
#include "DialogAnswers.h"
#include "MainFormFixture.h"
#include "app/EquipmentControls.h"
#include "app/LiveRun.h"
#include "app/ProtocolStepDialog.h"
#include "platform/core/EventLoopWait.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

class TextsReadWholeTest : public MainFormFixture
{
protected:
    // Pictures for looking at by eye when PULSAVO_SCREENSHOT_DIR names a folder.
    static void Keep(QWidget &widget, const QString &name)
    {
        const QString dir = qEnvironmentVariable("PULSAVO_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            widget.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
};

// The room a label draws its text in.
QRect TextRoom(const QLabel *label)
{
    const int m = label->margin();
    // contentsRect already leaves out the frame and contents margins; margin() is further space on
    // every side, so a 100-pixel-wide rectangle with margin 2 leaves 96.
    return label->contentsRect().adjusted(m, m, -m, -m);
}

// A one-line label shows its text whole.
void ExpectWholeOnOneLine(const QLabel *label, const std::string &where)
{
    // horizontalAdvance is the width the whole text takes on one line in the label's own font.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), TextRoom(label).width())
        << where << ": \"" << label->text().toStdString() << "\"";
}

} // namespace

// At the window's default size every text the program puts in the status bar reads whole: each
// alone, and beside the texts the other panels and the equipment hold at the same time in a run.
TEST_F(TextsReadWholeTest, StatusTextsAtTheDefaultWindowSize)
{
    const QString silentTreadmill = QStringLiteral("Trackmaster Treadmill");
    struct Row {
        const char *panel0, *panel1, *panel2;
        const char *report;       // the equipment's report, or nullptr
        const char *silent;       // the equipment that went silent, or nullptr
        // Whether the warning is expected to fit on a single line.
        bool warningOnOneLine;
    };
    const Row rows[] = {
        {"Calibrating:  Please Wait.", "", "", nullptr, nullptr, true},
        {"Test Started:  Waiting for First Breath.", "", "", nullptr, nullptr, true},
        {"Continue breathing normally through the Hose and Mask", "", "", nullptr, nullptr, true},
        {"The Pulsavo is trying to print, please wait.", "Recovery Mode", "", nullptr, nullptr, true},
        {"Importing File 1200 of 1200 ...", "Connected (2147483647)", "", nullptr, nullptr, true},
        {"Recorded On: September 30, 2024  12:59 pm", "Retrieving Test", "", nullptr, nullptr, true},
        {"Saving, Please Wait...", "Disconnected", "Anaerobic Threshold Detected.", nullptr, nullptr, true},
        {"Downloading Rec 120 of 120", "Saving Test", "", nullptr, nullptr, true},
        // In a run with equipment.
        {"Testing...", "Test Mode", "Anaerobic Threshold Detected.", nullptr, "Trackmaster Treadmill", true},
        {"Testing...", "Test Mode", "Anaerobic Threshold Detected.",
         "Trackmaster Treadmill: the protocol's speed is not in mph or kph; no speed set-point sent.", nullptr, true},
        {"Testing...", "Recovery Mode", "Anaerobic Threshold Detected.",
         "Lode Ergometer did not acknowledge the set-point of 1000 watts.", nullptr, true},
        {"Continue breathing normally through the Hose and Mask", "", "",
         "ErgoSana Ergometer did not answer the start commands.", nullptr, true},
        {"Waiting for VO2 Reading", "", "", "The selected Serial Port (/dev/ttyUSB0) is already in use.", nullptr,
         true},
        // The longest texts together take a second line for the equipment.
        {"Continue breathing normally through the Hose and Mask", "", "", nullptr, "Trackmaster Treadmill", false},
        {"Start Recovery Mode?", "Recovery Mode", "Anaerobic Threshold Detected.", nullptr, "Trackmaster Treadmill",
         false},
    };
    form->show();
    WaitProcessingEvents(20);
    // The rows are sized for this default width.
    ASSERT_EQ(form->width(), 800);
    TEquipmentWarning *warning = form->LiveRun().EquipmentWarning;
    QStatusBar *bar = form->statusBar();
    int shot = 0;
    for (const Row &row : rows) {
        const std::string where = std::string(row.panel0) + " | " + (row.report ? row.report : "")
                                  + (row.silent ? row.silent : "");
        // Cleared for each row, so a report or silence from the row before does not carry over.
        warning->Clear();
        form->SetStatusText(0, QString::fromLatin1(row.panel0));
        form->SetStatusText(1, QString::fromLatin1(row.panel1));
        form->SetStatusText(2, QString::fromLatin1(row.panel2));
        if (row.report)
            warning->Report(QString::fromLatin1(row.report));
        if (row.silent)
            warning->SilenceChanged(QString::fromLatin1(row.silent), true);
        WaitProcessingEvents(30);
        Keep(*form, QStringLiteral("status-%1").arg(++shot));

        int right = 0;
        for (QLabel *panel : form->StatusPanels) {
            ExpectWholeOnOneLine(panel, where);
            // Each panel starts at or after the previous panel's right edge.
            EXPECT_GE(panel->x(), right) << where;   // side by side in their order, none over another
            right = panel->geometry().right();
        }
        // With no report and no silence the warning stays hidden.
        if (!row.report && !row.silent) {
            EXPECT_FALSE(warning->isVisible()) << where;
            continue;
        }
        ASSERT_TRUE(warning->isVisible()) << where;
        // The warning lies right of every panel, wholly inside the bar, with the central widget
        // ending above the bar.
        EXPECT_GT(warning->x(), right) << where;
        EXPECT_TRUE(bar->rect().contains(warning->geometry())) << where;
        EXPECT_LT(form->centralWidget()->geometry().bottom(), bar->y()) << where;
        // In the status bar's font, as the panels beside it.
        EXPECT_EQ(warning->font().family(), form->StatusPanels[0]->font().family()) << where;
        EXPECT_EQ(warning->font().pointSize(), form->StatusPanels[0]->font().pointSize()) << where;
        // Each row fixes whether the warning wraps.
        EXPECT_EQ(warning->ShowsTwoLines(), !row.warningOnOneLine) << where;
        if (!warning->ShowsTwoLines()) {
            ExpectWholeOnOneLine(warning, where);
            continue;
        }
        // Broken between words: every line within the width, both lines within the height.
        const QRect room = TextRoom(warning);
        // Word-wrapping into the room's width with a 1000-pixel height gives the size the broken
        // text needs; a height under three line spacings means at most two lines.
        const QRect needed = warning->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1000),
                                                                 Qt::TextWordWrap, warning->text());
        EXPECT_LE(needed.width(), room.width()) << where;
        EXPECT_LE(needed.height(), room.height()) << where;
        EXPECT_LT(needed.height(), 3 * warning->fontMetrics().lineSpacing()) << where;
    }
    // With room again the equipment's text goes back to one line.
    form->SetStatusText(0, QStringLiteral("Testing..."));
    form->SetStatusText(1, QStringLiteral("Test Mode"));
    WaitProcessingEvents(30);
    EXPECT_FALSE(warning->ShowsTwoLines());
    ExpectWholeOnOneLine(warning, "back to one line");
}

// Every caption of the Protocol Step dialog reads whole, whichever units and fields it shows.
TEST_F(TextsReadWholeTest, ProtocolStepCaptions)
{
    struct Row {
        bool watts, speed, grade;
        int wattsUnits, speedUnits, gradeUnits;
    };
    const Row rows[] = {
        {true, true, true, 0, 0, 0}, {true, true, true, 2, 2, 1}, {true, false, false, 1, 0, 0},
        {true, false, false, 2, 0, 0}, {false, true, false, 0, 1, 0}, {false, false, true, 0, 0, 1},
        {false, false, false, 0, 0, 0},
    };
    DialogAnswers answers(prompter);
    int shot = 0;
    for (const Row &row : rows) {
        // The row's index within rows, from the pointer difference.
        const std::string where = std::to_string(&row - rows);
        TdlgProtocolStep &dialog = form->Dialog<TdlgProtocolStep>();
        dialog.ShowWatts = row.watts;
        dialog.ShowSpeed = row.speed;
        dialog.ShowGrade = row.grade;
        dialog.WattsUnits = row.wattsUnits;
        dialog.SpeedUnits = row.speedUnits;
        dialog.GradeUnits = row.gradeUnits;
        // The handler runs when the dialog shows and returns Rejected, so each Execute is expected
        // to return false.
        answers.On<TdlgProtocolStep>([&](TdlgProtocolStep *d) {
            Keep(*d, QStringLiteral("protocol-step-%1").arg(++shot));
            const QRect inside = d->rect();
            int shownPanels = 0;
            for (QLabel *label : d->findChildren<QLabel *>()) {
                if (!label->isVisibleTo(d))
                    continue;
                ExpectWholeOnOneLine(label, where);
                // Each shown label's rectangle, mapped into dialog coordinates, lies inside the
                // dialog.
                EXPECT_TRUE(inside.contains(QRect(label->mapTo(d, QPoint()), label->size()))) << where;
            }
            for (QPushButton *button : {d->btnOK, d->btnCancel}) {
                // Buttons are never narrower than their size hint.
                EXPECT_GE(button->width(), button->sizeHint().width()) << where;
                EXPECT_TRUE(inside.contains(button->geometry())) << where;
            }
            for (QWidget *panel : {d->pnlWatts, d->pnlSpeed, d->pnlGrade, d->pnlTime})
                if (panel->isVisibleTo(d)) {
                    // Shown panels sit side by side one PanelWidth apart: the first at 0, the
                    // second at PanelWidth, and so on.
                    EXPECT_EQ(panel->x(), shownPanels++ * d->PanelWidth()) << where;
                    EXPECT_LE(panel->geometry().right(), inside.right()) << where;
                }
            // The panel width never shrinks below kPanelWidth.
            EXPECT_GE(d->PanelWidth(), TdlgProtocolStep::kPanelWidth);
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(dialog.Execute()) << where;
    }
}
