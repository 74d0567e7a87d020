#include "DialogAnswers.h"
#include "app/LiveRun.h"
#include "MainFormFixture.h"
#include "common/SavePicture.h"

#include "app/ProtocolStepDialog.h"
#include "app/NewTestDialog2.h"
#include "app/TestProtocolDialog.h"
#include "app/TestProtocolSetupDialog.h"
#include "device/Testprotocolunit.h"
#include "platform/core/EventLoopWait.h"
#include "records/Patientdetails.h"

#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using NewTestScreens = MainFormFixture;

// Pictures of the new-test dialog and the protocol editor for looking at by eye: run with
// PULSAVO_SCREENSHOT_DIR set.
TEST_F(NewTestScreens, SavesNewTestAndProtocolEditorPictures)
{
    const QString dir = qEnvironmentVariable("PULSAVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PULSAVO_SCREENSHOT_DIR not set";
    auto shoot = [&](QWidget *w, const char *name) { SavePicture(*w, dir, name, 150); };
    TPatientData p;
    p.USERKEY = -2;
    p.FNAME = QStringLiteral("Zoë");
    p.LNAME = QStringLiteral("Ødegård");
    p.WEIGHT_KG = 640;
    p.HEIGHT_CM = 168;
    p.GENDER = 2;
    ASSERT_TRUE(p.SaveToDataBase(true));

    TTestProtocol &bruce = *form->LiveRun().ProtocolTable[0];
    bruce.ClearProtocol();
    bruce.Title = QStringLiteral("Bruce");
    bruce.Description = QStringLiteral("Treadmill protocol in three-minute stages");
    bruce.Equipment = QStringLiteral("Trackmaster Treadmill");
    bruce.UseSpeed = bruce.UseGrade = true;
    bruce.Levels[0].Description = QStringLiteral("Standard");
    const float speeds[] = {1.7f, 2.5f, 3.4f, 4.2f, 5.0f}, grades[] = {10, 12, 14, 16, 18};
    for (int i = 0; i < 5; ++i)
        bruce.Levels[0].AddStep(0, speeds[i], grades[i], 180, QStringLiteral("Stage %1").arg(i + 1));
    form->LiveRun().ProtocolCount = 1;

    DialogAnswers answers(prompter);
    answers.On<TNewTestDlg2>([&](TNewTestDlg2 *d) {
        if (d->EditMode) {
            shoot(d, "newtest-edit");
        } else {
            shoot(d, "newtest-imperial");
            d->eCustomerName->setCurrentIndex(3);
            emit d->eCustomerName->activated(3);
            d->eTestType->setCurrentIndex(d->FirstProtocolItem);
            emit d->eTestType->activated(d->FirstProtocolItem);
            shoot(d, "newtest-protocol");
        }
        d->hide();
        return int(QDialog::Rejected);
    });
    TPatientInformation test;
    test.Clear();
    form->Dialog<TNewTestDlg2>().Execute(test, true, false, true);
    test.TestRecord.Test_Type = ttRMR;
    form->Dialog<TNewTestDlg2>().Execute(test, false, true, true);

    answers.On<TdlgTestProtocolSetup>([&](TdlgTestProtocolSetup *d) {
        shoot(d, "protocol-setup");
        d->hide();
        return int(QDialog::Rejected);
    });
    answers.On<TdlgProtocolStep>([&](TdlgProtocolStep *d) {
        shoot(d, "protocol-step");
        d->hide();
        return int(QDialog::Rejected);
    });
    answers.On<TdlgTestProtocol>([&](TdlgTestProtocol *d) {
        d->Protocol = bruce;
        d->RefreshProtocolView();
        d->ListView->setCurrentItem(d->ListView->topLevelItem(2));
        shoot(d, "protocol-editor");
        d->actnEditSetupExecute();
        d->actnEditStepExecute();
        d->Modified = false;
        d->hide();
        return int(QDialog::Rejected);
    });
    form->actnNewProtocolExecute();
}

} // namespace
