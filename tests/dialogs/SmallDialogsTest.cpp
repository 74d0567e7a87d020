#include "DialogsFixture.h"

#include "dialogs/DialogTimeDate.h"
#include "dialogs/ImportFileWaitDialog.h"
#include "dialogs/NameEntry.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using SmallDialogsTest = DialogsFixture;

TEST_F(SmallDialogsTest, TimeDateShowsAndReturnsTheTestMoment)
{
    TdlgTimeDate &d = form->Dialog<TdlgTimeDate>();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Date & Time"));
    const TDateTime moment = EncodeDateTime(2015, 3, 1, 14, 30, 0);
    Answer<TdlgTimeDate>([](TdlgTimeDate *t) {
        EXPECT_EQ(t->eTime->text(), QStringLiteral("2:30 PM"));
        EXPECT_EQ(t->eDate->date(), QDate(2015, 3, 1));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(d.Execute(moment));
    EXPECT_DOUBLE_EQ(d.DateTimeValue, moment);

    answers.clear();
    Answer<TdlgTimeDate>([](TdlgTimeDate *t) {
        t->eDate->setDate(QDate(2016, 2, 29));
        t->eTime->setTime(QTime(9, 5));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(d.Execute(moment));
    EXPECT_DOUBLE_EQ(d.DateTimeValue, EncodeDateTime(2016, 2, 29, 9, 5, 0));
    answers.clear();
    EXPECT_FALSE(d.Execute(moment));
}

TEST_F(SmallDialogsTest, ImportProgressCountsFilesAndHidesAfterTheSummary)
{
    TdlgImportWait &w = form->Dialog<TdlgImportWait>();
    w.ShowProgress(QString(), 30, 4);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModal());
    EXPECT_EQ(w.lblText->text(), QStringLiteral("Please Wait"));
    EXPECT_TRUE(w.ProgressBar2->isVisibleTo(&w));
    EXPECT_EQ(w.ProgressBar2->maximum(), 4);
    EXPECT_TRUE(w.tmrStep->isActive());

    w.tmrStepTimer();
    w.tmrStepTimer();
    EXPECT_EQ(w.ProgressBar1->value(), 2);
    w.UpdateProgress(QStringLiteral("Importing File 1 of 3 ..."), false);
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    EXPECT_EQ(w.ProgressBar2->value(), 1);
    EXPECT_EQ(w.lblText->text(), QStringLiteral("Importing File 1 of 3 ..."));

    w.UpdateProgress(QStringLiteral("3 Files Imported\nTime: 00:00:01"), true);
    EXPECT_EQ(w.ProgressBar2->value(), 4);
    EXPECT_EQ(w.ProgressBar1->value(), 30);
    EXPECT_TRUE(w.tmrEndDlg->isActive());
    EXPECT_EQ(w.tmrEndDlg->interval(), 2000);
    w.tmrEndDlgTimer();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.tmrStep->isActive());

    // A single file shows no file counter; every show starts the bars again.
    w.ShowProgress(QStringLiteral("x"), 30, 1);
    EXPECT_FALSE(w.ProgressBar2->isVisibleTo(&w));
    EXPECT_EQ(w.ProgressBar2->value(), 0);
    w.tmrEndDlgTimer();
}

TEST_F(SmallDialogsTest, NameEntryLimitsItsFields)
{
    TDlgNameEntry &d = form->Dialog<TDlgNameEntry>();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Patient Name"));
    EXPECT_EQ(d.eFirstName->maxLength(), 29);
    EXPECT_EQ(d.eMiddleInitial->maxLength(), 1);
    EXPECT_EQ(d.eLastName->maxLength(), 29);
}

} // namespace
