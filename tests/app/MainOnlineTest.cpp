/*
 * Exercises the main window's plot settings and online paths against a real program database in a
 * temporary folder, with a loopback HTTP server standing in for the remote service only through
 * its address setting. Plot tests answer the settings dialog through DialogAnswers, then check the
 * window's stored scales, options and colours and each chart's background. Upload tests save a
 * customer record, point the results-service setting at the server, and follow one upload from the
 * address dialog through the multipart request to the reply's email and pin stored on both the
 * customer and the open test. The update-check tests check that the check at start runs only when
 * automatic, never holds up the window, and that a plain HTTP address is refused before any
 * request.
 */
#include "app/CustColorCombo.h"
#include "app/HttpClients.h"
#include "app/Main.h"
#include "app/ResultsView.h"
#include "app/PlotSetup.h"
#include "app/UploadAddr.h"
#include "app/ResultUpload.h"

#include "MainFormFixture.h"
#include "DialogAnswers.h"
#include "common/LoopbackHttpServer.h"
#include "common/TempProgramFolder.h"
#include "common/WaitUntil.h"
#include "platform/ui/Chart.h"
#include "platform/ui/Prompts.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"
#include "records/TestAnalysis.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// TEST_F names this suite after the class; the window, prompter and temporary folder used below
// all come from MainFormFixture, which this class leaves unchanged.
class MainOnlineTest : public MainFormFixture
{
};

// A new customer with activity level 3 and the results address ann@old.org, saved.
bool SaveCustomerAnn(TPatientData &customer)
{
    // The tests below read USERKEY after the save and use it to link tests and to reload the
    // record, so the save must leave the stored key there.
    customer.USERKEY = -2;
    customer.FNAME = "Ann";
    customer.LNAME = "Lee";
    // Activity level 3 is the value the upload tests expect to be copied onto the test record
    // before it is sent.
    customer.P_ACTIVITY_FACTOR = 3;
    // APP_ID holds the customer's results email: the upload test expects the address dialog to
    // propose it, and the reply to replace it.
    customer.APP_ID = "ann@old.org";
    // The save result is returned so each caller can assert that the row was stored before relying
    // on it.
    return customer.SaveToDataBase(false);
}

} // namespace

TEST_F(MainOnlineTest, PlotSettingsReachTheWindowAndItsCharts)
{
    // clNone asks for no fixed colour: after actnUpdateColors the stored colour equals the
    // palette's Window colour, and the first chart paints that colour too.
    form->SignalColors.PlotBGColor = clNone;
    form->actnUpdateColors->trigger();
    EXPECT_EQ(form->SignalColors.PlotBGColor, QColorToTColor(form->palette().color(QPalette::Window)));
    EXPECT_EQ(form->Results().Plotters[0].Chart->Chart()->backgroundBrush().color(), form->palette().color(QPalette::Window));

    // The charts are expected to paint this value as QColor(0xFF, 0xF0, 0xE0), so the stored form
    // keeps red in its lowest byte and the conversion reverses the byte order.
    form->SignalColors.PlotBGColor = 0x00E0F0FF;
    // The handler registered with On runs for each TdlgPlotSetup the prompter shows; Shown counts
    // those, so 1 below proves the dialog was opened exactly once.
    DialogAnswers answers(prompter);
    answers.On<TdlgPlotSetup>([](TdlgPlotSetup *d) {
        // Clicking flips the automatic VO2 scale from its start state; the test then expects Auto
        // false with the typed maximum of 80 kept.
        d->findChild<QCheckBox *>("cbAutoVO2")->click();
        d->MaxEdit(asVO2Trend)->setValue(80);
        d->findChild<QCheckBox *>("cbHideLegends")->click();
        TCustColorCombo *vo2 = d->ColorBox(&TSignalColors::VO2Color);
        vo2->SetSelection(0x800080);
        // Returning result() hands the accept back to the code that showed the dialog; the cancel
        // test below shows that edits reach the window only when the dialog is accepted.
        d->btnOK->click();
        return d->result();
    });
    form->actnPlotSettings->trigger();
    ASSERT_EQ(answers.Shown(), 1);
    EXPECT_FALSE(form->AxisScales[asVO2Trend].Auto);
    EXPECT_FLOAT_EQ(form->AxisScales[asVO2Trend].Max, 80);
    EXPECT_TRUE(form->PlotOptions.AllPlotsHideLegend);
    EXPECT_EQ(form->SignalColors.VO2Color, 0x800080);
    // Charts are counted rather than only checked, so a plotter without a chart shows up in the
    // total instead of being skipped by the continue.
    int charts = 0;
    for (const TVO2Plotter &p : form->Results().Plotters) {
        if (!p.Chart)
            continue;
        ++charts;
        EXPECT_EQ(p.Chart->Chart()->backgroundBrush().color(), QColor(0xFF, 0xF0, 0xE0));
    }
    EXPECT_EQ(charts, kPlotterCount);
}

TEST_F(MainOnlineTest, CancelledPlotSettingsChangeNothing)
{
    DialogAnswers answers(prompter);
    answers.On<TdlgPlotSetup>([](TdlgPlotSetup *d) {
        // The legend box is changed before Cancel, so a false AllPlotsHideLegend proves Cancel
        // throws away edits already made inside the dialog.
        d->findChild<QCheckBox *>("cbHideLegends")->click();
        d->btnCancel->click();
        return d->result();
    });
    form->actnPlotSettings->trigger();
    ASSERT_EQ(answers.Shown(), 1);
    EXPECT_FALSE(form->PlotOptions.AllPlotsHideLegend);
}

// Runs without the window: it opens the program database in its own temporary folder and closes it
// at the end.
TEST(UploadDatabase, CustomerGetsTheReplyAndGivesActivityLevel)
{
    TempProgramFolder folder;
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    TPatientData customer;
    ASSERT_TRUE(SaveCustomerAnn(customer));

    TPatientInformation test;
    test.P_KEY = customer.USERKEY;
    test.TestRecord.Test_Type = ttTreadmill;
    // The hooks are built from the test's P_KEY, so CustomerEmail returns the APP_ID saved on the
    // linked customer.
    TUploadHooks hooks = DatabaseUploadHooks(test, TAnalysisSettings());
    EXPECT_EQ(hooks.CustomerEmail(), QString("ann@old.org"));
    // Copies the customer's activity level, 3, onto the test record.
    PrepareTestForUpload(test, TAnalysisSettings());
    EXPECT_EQ(test.TestRecord.Activity_Fact, 3);

    // StoreReply writes the new email and pin to the customer; reloading into a fresh TPatientData
    // shows the change reached the database, not only memory.
    hooks.StoreReply("ann@new.org", "2468");
    TPatientData stored;
    ASSERT_TRUE(stored.LoadFromDataBase(customer.USERKEY));
    EXPECT_EQ(stored.APP_ID, QString("ann@new.org"));
    EXPECT_EQ(stored.APP_PIN, QString("2468"));

    // A test without customer takes the activity level of an empty record.
    TPatientInformation anonymous;
    // Preset to 4 so the result of 1 shows that the empty customer record's value overwrote it
    // instead of the old value being kept.
    anonymous.TestRecord.Activity_Fact = 4;
    PrepareTestForUpload(anonymous, TAnalysisSettings());
    EXPECT_EQ(anonymous.TestRecord.Activity_Fact, 1);
    DBase->Close();
}

TEST(UploadDatabase, ServiceAddressIsASettingWithHttpsDefault)
{
    TempProgramFolder folder;
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    // With nothing stored, StoredResultsServiceUrl falls back to the default service, whose
    // built-in address is https.
    EXPECT_EQ(StoredResultsServiceUrl(), DefaultResultsService());
    EXPECT_TRUE(kBuiltInResultsService.startsWith("https://"));
    // The stored URL ends with a slash; it comes back without it.
    DBase->WriteSettingString("Settings", "Results_Service", "https://results.example.test/");
    EXPECT_EQ(StoredResultsServiceUrl(), QString("https://results.example.test"));
    DBase->Close();
}

TEST_F(MainOnlineTest, UploadPostsTheTestAndStoresTheReplyWithItsCustomer)
{
    ASSERT_TRUE(form->DataBaseOpen);
    // The server built with true is the https form, which the default-constructed plain server in
    // the last test is not; TrustTestCertificate lets the client accept its certificate.
    TrustTestCertificate trust;
    LoopbackHttpServer server(true);
    // The reply body carries the email and pin the window must store on the customer and the test.
    server.reply.body = R"({"email":"ann@new.org","pin":"2468"})";
    DBase->WriteSettingString("Settings", "Results_Service", server.baseUrl());

    TPatientData customer;
    ASSERT_TRUE(SaveCustomerAnn(customer));
    // P_KEY links the open test to the saved customer, which is how the dialog finds the address
    // to propose.
    form->OpenTest().Test().P_KEY = customer.USERKEY;
    form->OpenTest().Test().Patient = {"Ann", "Lee", 0};
    form->OpenTest().Test().TestRecord.Test_Type = ttCycle;

    QString proposed;
    DialogAnswers answers(prompter);
    // Records the proposed address, types the new one into both fields, and accepts.
    answers.On<TdlgUploadAddr>([&](TdlgUploadAddr *d) {
        proposed = d->eEmail->text();
        d->eEmail->setText("ann@new.org");
        d->eEmail2->setText("ann@new.org");
        d->OKBtn->click();
        return d->result();
    });
    form->actnUploadExecute();
    ASSERT_EQ(answers.Shown(), 1);
    EXPECT_EQ(proposed, QString("ann@old.org"));

    // One request to /api/v1/results with two multipart parts: the email typed in the dialog, then
    // the test file, whose text must have a [Timed_15_Second_Data] section; on failure the first
    // 200 bytes are printed.
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].target, "/api/v1/results");
    const auto parts = LoopbackHttpServer::parseMultipart(server.requests[0]);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].body, QByteArray("ann@new.org"));
    EXPECT_TRUE(parts[1].body.contains("[Timed_15_Second_Data]")) << parts[1].body.left(200).constData();
    // The temporary upload file in the program folder is gone once the upload is done.
    EXPECT_FALSE(QFile::exists(folder.filePath("tempfile.rza")));

    // The open test takes activity level 3 from the customer, is marked uploaded with the reply's
    // pin, and is flagged modified.
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Activity_Fact, 3);
    EXPECT_EQ(form->OpenTest().Test().T_UPLOADED, 1);
    EXPECT_EQ(form->OpenTest().Test().APP_PIN, QString("2468"));
    EXPECT_EQ(form->OpenTest().Modified(), 1);
    TPatientData stored;
    ASSERT_TRUE(stored.LoadFromDataBase(customer.USERKEY));
    EXPECT_EQ(stored.APP_ID, QString("ann@new.org"));
    EXPECT_EQ(stored.APP_PIN, QString("2468"));
    ASSERT_FALSE(prompter.asked.isEmpty());
    // The last prompt is the success message, with the email and pin on lines separated by CR LF.
    EXPECT_EQ(prompter.asked.last().text, QString("Test uploaded successfully \r\nEmail:  ann@new.org\r\nPin:  2468"));
}

TEST_F(MainOnlineTest, ShowingTheWindowChecksForUpdatesOnlyWhenAutomatic)
{
    TrustTestCertificate trust;
    LoopbackHttpServer server(true);
    server.reply.status = 200;
    // A reply with an empty url is unusable: nothing may be offered for it.
    server.reply.body = R"({"version":"3.05.37","url":""})";
    DBase->WriteSettingString(kResultsServiceSection, kResultsServiceKey, server.baseUrl());

    // With AutoUpdateCheck false, FormShow sends nothing, even after queued events run.
    form->AutoUpdateCheck = false;
    form->FormShow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests.isEmpty());

    // Silent at start: an unusable reply shows nothing, but the service was asked.
    form->AutoUpdateCheck = true;
    form->FormShow();
    // The check is asynchronous, so the test polls up to 20 seconds for the request to arrive.
    ASSERT_TRUE(WaitUntil([&] { return server.requests.size() == 1; }, 20000));
    EXPECT_EQ(server.requests[0].path(), "/api/v1/version");
    QCoreApplication::processEvents();
    // A failed check at start stays silent: no prompt mentions the update server.
    for (const auto &a : prompter.asked)
        EXPECT_FALSE(a.text.contains("update server")) << a.text.toStdString();

    // An offer found at start is made once the reply is in.
    server.reply.body = R"({"version":"3.05.37","url":"https:\/\/127.0.0.1:9\/setup.exe"})";
    // PromptNo declines the offer so nothing is downloaded; only the offer text with the reported
    // version is checked.
    prompter.answers = {PromptNo};
    form->FormShow();
    ASSERT_TRUE(WaitUntil([&] { return !prompter.asked.isEmpty(); }, 20000));
    EXPECT_EQ(prompter.asked.last().text, QString("Update available, Version: 3.05.37  Update now?"));
}

TEST_F(MainOnlineTest, UpdateCheckAtStartNeverHoldsUpTheWindow)
{
    TrustTestCertificate trust;
    LoopbackHttpServer server(true);
    server.reply.silent = true;   // takes the request and never answers
    DBase->WriteSettingString(kResultsServiceSection, kResultsServiceKey, server.baseUrl());
    form->AutoUpdateCheck = true;

    // inShow is true only while FormShow runs, so the handler counts just the requests that arrive
    // during that call.
    bool inShow = true;
    int seenDuringShow = 0;
    server.handler = [&](const LoopbackHttpServer::Request &) {
        seenDuringShow += inShow ? 1 : 0;
        LoopbackHttpServer::Reply r;
        r.silent = true;
        return r;
    };
    form->FormShow();
    inShow = false;
    EXPECT_EQ(seenDuringShow, 0);   // the request went out only after the window carried on
    ASSERT_TRUE(WaitUntil([&] { return server.requests.size() == 1; }, 20000));
    // The window takes its commands while the service stays silent.
    bool ran = false;
    // A zero-delay timer on the window runs only if the event loop keeps turning while the request
    // hangs.
    QTimer::singleShot(0, form.get(), [&] { ran = true; });
    ASSERT_TRUE(WaitUntil([&] { return ran; }, 20000));
    EXPECT_TRUE(prompter.asked.isEmpty());
    // Closing with the request still out drops it quietly.
    form.reset();
    QCoreApplication::processEvents();
    // Destroying the window with the request pending raises no prompt.
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(MainOnlineTest, PlainHttpServiceIsRefused)
{
    // The default-constructed server serves plain HTTP: the update command reports one error
    // naming its URL and sends it nothing.
    LoopbackHttpServer plain;
    DBase->WriteSettingString(kResultsServiceSection, kResultsServiceKey, plain.baseUrl());
    form->actnUpdate->trigger();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
    EXPECT_TRUE(prompter.asked[0].text.contains(plain.baseUrl()));
    EXPECT_TRUE(plain.requests.isEmpty());
}
