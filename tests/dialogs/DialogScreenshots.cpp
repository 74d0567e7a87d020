/*
 * Saves pictures of the customer dialog in both unit systems, the records manager and the import
 * wait dialog, for checking by eye. The test runs only when PULSAVO_SCREENSHOT_DIR names a folder.
 * It first stores three persons, then registers answers that take the pictures while each dialog
 * is shown and then reject it.
 */
#include "DialogsFixture.h"
#include "common/SavePicture.h"

#include "dialogs/ImportFileWaitDialog.h"
#include "dialogs/ManageUserDialog.h"
#include "dialogs/NewCustomerDialog.h"
#include "platform/core/EventLoopWait.h"
#include "records/Patientdetails.h"

#include <QCheckBox>
#include <QDir>
#include <QPixmap>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using DialogScreens = DialogsFixture;

// Pictures of the records dialogs for looking at by eye: run with PULSAVO_SCREENSHOT_DIR set.
TEST_F(DialogScreens, SavesRecordsDialogPictures)
{
    const QString dir = qEnvironmentVariable("PULSAVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PULSAVO_SCREENSHOT_DIR not set";
    auto shoot = [&](QWidget *w, const char *name) { SavePicture(*w, dir, name, 100); };
    // Each entry splits on '|' into first name, middle initial, last name and trainer flag. The
    // entries include an apostrophe, non-ASCII letters and an empty middle initial.
    for (const char *name : {"Sean|P|O'Brien|1", "Zoë||Ødegård|0", "Ann|Q|Lee|0"}) {
        const QStringList parts = QString::fromUtf8(name).split(QLatin1Char('|'));
        TPatientData p;
        p.USERKEY = -2;
        p.FNAME = parts[0];
        p.MINITIAL = MiddleInitialFromText(parts[1]);
        p.LNAME = parts[2];
        p.ISTRAINER = parts[3] == QLatin1String("1");
        p.WEIGHT_KG = 723;
        p.HEIGHT_CM = 178;
        p.APP_ID = QStringLiteral("ann@example.org");
        ASSERT_TRUE(p.SaveToDataBase(true));
    }
    Answer<TNewCustDlg>([&](TNewCustDlg *d) {
        shoot(d, "customer-metric");
        d->cbMetric->click();
        shoot(d, "customer-imperial");
        d->hide();
        return int(QDialog::Rejected);
    });
    Answer<TdlgManageUsers>([&](TdlgManageUsers *m) {
        // Selects the second row so the picture shows a selection.
        m->lvUsers->setCurrentItem(m->lvUsers->topLevelItem(1));
        shoot(m, "manager");
        m->hide();
        return int(QDialog::Rejected);
    });
    // Opens on key 3, the third person saved above.
    form->Dialog<TNewCustDlg>().Customer.LoadFromDataBase(3);
    form->Dialog<TNewCustDlg>().Execute(true);
    form->Dialog<TdlgManageUsers>().Execute(form->UseMetricUnits);

    TdlgImportWait &w = form->Dialog<TdlgImportWait>();
    w.ShowProgress(QStringLiteral("Importing Files, Please Wait..."), 30, 11);
    for (int i = 0; i < 4; ++i)
        w.UpdateProgress(QStringLiteral("Importing File %1 of 10 ...").arg(i + 1), false);
    // Calls the step timer's handler directly instead of waiting on a running timer, so the
    // progress moves before the picture is taken.
    for (int i = 0; i < 12; ++i)
        w.tmrStepTimer();
    shoot(&w, "import-progress");
    w.UpdateProgress(QStringLiteral("10 Files Imported\nTime: 00:00:03"), true);
    shoot(&w, "import-summary");
    // Runs the end timer's handler directly rather than waiting for it to fire.
    w.tmrEndDlgTimer();
}

} // namespace
