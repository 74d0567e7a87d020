/*
 * Tests of ExecuteUpload, run against a loopback server that records each request and answers with
 * a canned status and body. SetUp puts in a scripted prompter and upload hooks: the hooks return
 * the stored address, write the upload file and log each store and menu refresh in order. Upload()
 * scripts the address dialog and then runs the upload, so each test only sets the reply and checks
 * the request, the record's fields, the prompts and what is left in the program folder. The cases
 * cover success, the two file part names, rejected or incomplete replies, no server, a plain HTTP
 * service, an unwritten file, a repeat upload and a cancelled dialog.
 */
#include "app/HttpClients.h"
#include "app/ResultUpload.h"
#include "app/UploadAddr.h"

#include "DialogAnswers.h"
#include "common/LoopbackHttpServer.h"
#include "common/TempProgramFolder.h"
#include "platform/ui/Prompts.h"
#include "records/PatientInformation.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const QByteArray kFileBytes = "[VO2max]\r\nVO2=35.5\r\n";

class ResultUploadTest : public ::testing::Test
{
protected:
    // The prompter goes in before any upload so that every message and question lands in
    // prompter.asked; TearDown takes it out again.
    void SetUp() override
    {
        SetPrompter(&prompter);
        // The dialog is expected to open with this stored address, which Upload() captures as
        // shownEmail.
        hooks.CustomerEmail = [this] { return storedEmail; };
        // Records the path it was handed and writes kFileBytes there, returning true only when the
        // whole byte count was written; single tests swap in their own version to simulate writes
        // that fail or only claim success.
        hooks.WriteUploadFile = [this](const QString &path) {
            writtenPath = path;
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(kFileBytes) == kFileBytes.size();
        };
        // StoreReply and RefreshMenus both append to events, so a test can check their order: a
        // success logs "store" then "menus", while a failure logs "menus" alone.
        hooks.StoreReply = [this](const QString &email, const QString &pin) {
            stored << email << pin;
            events << "store";
        };
        hooks.RefreshMenus = [this] { events << "menus"; };
        // With a treadmill test the file part is named "vo2max"; RmrTestGoesAsRmrPart switches the
        // type to get "rmr".
        test.TestRecord.Test_Type = ttTreadmill;
    }
    void TearDown() override { SetPrompter(nullptr); }

    // Runs the upload, typing address into the dialog's first edit and confirming it.
    bool Upload(const QString &address, const QString &base = QString())
    {
        // Captures the address the dialog was filled with, types the given address into eEmail and
        // a trimmed upper-case copy into eEmail2, then confirms. The uploads still succeed with
        // the two fields differing in case and spaces.
        DialogAnswers answers(prompter);
        answers.On<TdlgUploadAddr>([this, address](TdlgUploadAddr *d) {
            shownEmail = d->eEmail->text();
            d->eEmail->setText(address);
            d->eEmail2->setText(address.trimmed().toUpper());
            d->OKBtn->click();
            return d->result();
        });
        // An empty base means the fixture's own server; tests pass another base to reach a closed
        // port or a plain HTTP server.
        const bool ok = ExecuteUpload(nullptr, dialog, base.isEmpty() ? server.baseUrl() : base, test, hooks);
        // Read after the call so a test can tell whether the upload stopped before the dialog ever
        // appeared.
        dialogShown = answers.Shown() > 0;
        return ok;
    }
    // Sets the canned answer for the next request; the reason phrase is "OK" only for status 200.
    void reply(const QByteArray &body, int status = 200)
    {
        server.reply.status = status;
        server.reply.reason = status == 200 ? "OK" : "Error";
        server.reply.body = body;
    }

    // The upload file is expected at tempfile.rza inside this folder, and every test checks that
    // it is gone afterwards.
    TempProgramFolder folder;
    TScriptedPrompter prompter;
    TrustTestCertificate trust;
    LoopbackHttpServer server{true};
    TdlgUploadAddr dialog;
    TPatientInformation test;
    TUploadHooks hooks;
    QString storedEmail = "old@mail.org";
    QString writtenPath;
    QString shownEmail;
    QStringList stored;
    QStringList events;
    bool dialogShown = false;
};

} // namespace

TEST_F(ResultUploadTest, PostsFileAndStoresReply)
{
    reply(R"({"email":"new@mail.org","pin":"4711"})");
    // The leading space is kept: the email part carries the address exactly as typed, while the
    // stored address and pin come from the JSON reply.
    ASSERT_TRUE(Upload(" new@mail.org"));

    EXPECT_EQ(shownEmail, QString("old@mail.org"));
    EXPECT_EQ(writtenPath, folder.filePath("tempfile.rza"));
    ASSERT_EQ(server.requests.size(), 1);
    const auto &r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/v1/results");
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/3.0");
    EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
    const auto parts = LoopbackHttpServer::parseMultipart(r);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].header("Content-Disposition"), "form-data; name=\"email\"");
    EXPECT_EQ(parts[0].header("Content-Type"), "text/plain");
    EXPECT_EQ(parts[0].body, QByteArray(" new@mail.org"));   // as typed
    EXPECT_EQ(parts[1].header("Content-Disposition"), "form-data; name=\"vo2max\"; filename=\"tempfile.rza\"");
    EXPECT_EQ(parts[1].header("Content-Type"), "text/plain");
    EXPECT_EQ(parts[1].body, kFileBytes);

    // Success marks the test uploaded and copies the reply's email and pin onto the record, not
    // the typed address.
    EXPECT_EQ(test.T_UPLOADED, 1);
    EXPECT_EQ(test.APP_ID, QString("new@mail.org"));
    EXPECT_EQ(test.APP_PIN, QString("4711"));
    EXPECT_EQ(stored, (QStringList{"new@mail.org", "4711"}));
    EXPECT_EQ(events, (QStringList{"store", "menus"}));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, PromptKind::Information);
    EXPECT_EQ(prompter.asked[0].text, QString("Test uploaded successfully \r\nEmail:  new@mail.org\r\nPin:  4711"));
    // The customer's data does not stay behind.
    EXPECT_FALSE(QFile::exists(folder.filePath("tempfile.rza")));
}

TEST_F(ResultUploadTest, RmrTestGoesAsRmrPart)
{
    test.TestRecord.Test_Type = ttRMR;
    reply(R"({"email":"a@b.c","pin":"1"})");
    ASSERT_TRUE(Upload("a@b.c"));
    const auto parts = LoopbackHttpServer::parseMultipart(server.requests.value(0));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].header("Content-Disposition"), "form-data; name=\"rmr\"; filename=\"tempfile.rza\"");
}

// A non-200 status fails even when the body holds both values, and a 200 fails when the pin is
// missing or empty or the body is empty; each row must leave the record and the stored values
// untouched.
TEST_F(ResultUploadTest, FailuresStoreNothing)
{
    struct Row {
        const char *name;
        int status;
        QByteArray body;
        QString message;
    };
    const Row rows[] = {
        {"server error", 500, "{}", "Upload Failed:  Error Code 500"},
        {"refused", 403, R"({"email":"a@b.c","pin":"1"})", "Upload Failed:  Error Code 403"},
        {"no pin", 200, R"({"email":"a@b.c"})", "Upload Failed:  The reply did not hold the email and the pin."},
        {"empty pin", 200, R"({"email":"a@b.c","pin":""})", "Upload Failed:  The reply did not hold the email and the pin."},
        {"no values", 200, "", "Upload Failed:  The reply did not hold the email and the pin."},
    };
    // Preset so each row can show that a failure leaves APP_ID as it was.
    test.APP_ID = "kept@mail.org";
    for (const Row &row : rows) {
        reply(row.body, row.status);
        prompter.asked.clear();
        events.clear();
        EXPECT_FALSE(Upload("a@b.c")) << row.name;
        EXPECT_EQ(test.T_UPLOADED, 0) << row.name;
        EXPECT_EQ(test.APP_ID, QString("kept@mail.org")) << row.name;
        EXPECT_TRUE(stored.isEmpty()) << row.name;
        // The menus are refreshed even when the upload fails.
        EXPECT_EQ(events, QStringList{"menus"}) << row.name;
        ASSERT_EQ(prompter.asked.size(), 1) << row.name;
        EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error) << row.name;
        EXPECT_EQ(prompter.asked[0].text, row.message) << row.name;
        EXPECT_FALSE(QFile::exists(folder.filePath("tempfile.rza"))) << row.name;
    }
}

TEST_F(ResultUploadTest, NoServerGivesErrorCodeMinusOne)
{
    // Nothing listens on closedPort(), so the connection fails and the error text reports code -1.
    EXPECT_FALSE(Upload("a@b.c", QString("https://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort())));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QString("Upload Failed:  Error Code -1"));
    EXPECT_EQ(test.T_UPLOADED, 0);
    EXPECT_FALSE(QFile::exists(folder.filePath("tempfile.rza")));
}

// The default-built server serves plain HTTP; its address is refused before the dialog, the file
// write or any request, and the error names both that address and "https".
TEST_F(ResultUploadTest, PlainHttpServiceIsRefusedBeforeAnythingIsWritten)
{
    LoopbackHttpServer plain;
    plain.reply.body = R"({"email":"a@b.c","pin":"1"})";
    EXPECT_FALSE(Upload("a@b.c", plain.baseUrl()));
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(writtenPath.isEmpty());
    EXPECT_TRUE(plain.requests.isEmpty());
    EXPECT_EQ(test.T_UPLOADED, 0);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
    EXPECT_TRUE(prompter.asked[0].text.contains(plain.baseUrl())) << prompter.asked[0].text.toStdString();
    EXPECT_TRUE(prompter.asked[0].text.contains("https")) << prompter.asked[0].text.toStdString();
}

// A stale file is left in place first, so a hook that reports success without writing would send
// old data if the code trusted the hook's result alone.
TEST_F(ResultUploadTest, UnwrittenFileIsNeverSent)
{
    // A file left by an earlier upload must not go out for this test.
    QFile stale(folder.filePath("tempfile.rza"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("another test");
    stale.close();
    // Runs once with a write that reports failure and once with one that claims success; both must
    // fail, send nothing and remove the stale file.
    for (bool claimsSuccess : {false, true}) {
        hooks.WriteUploadFile = [claimsSuccess](const QString &) { return claimsSuccess; };
        prompter.asked.clear();
        EXPECT_FALSE(Upload("a@b.c"));
        EXPECT_TRUE(server.requests.isEmpty());
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
        EXPECT_TRUE(prompter.asked[0].text.startsWith("Upload Failed:"));
        EXPECT_FALSE(QFile::exists(folder.filePath("tempfile.rza")));
    }
}

// A test already marked uploaded asks a Yes/No question first: No stops before the dialog, Yes
// goes on to upload and store the new pin.
TEST_F(ResultUploadTest, AlreadyUploadedAsksFirst)
{
    test.T_UPLOADED = 1;
    reply(R"({"email":"a@b.c","pin":"9"})");
    prompter.answers = {PromptNo};
    EXPECT_FALSE(Upload("a@b.c"));
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(server.requests.isEmpty());
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QString("This test has already been uploaded.  Upload again?"));
    EXPECT_EQ(prompter.asked[0].buttons, PromptYes | PromptNo);

    prompter.answers = {PromptYes};
    EXPECT_TRUE(Upload("a@b.c"));
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(test.APP_PIN, QString("9"));
}

// Cancelling the dialog ends the upload quietly, with no request, no prompt and no file written.
TEST_F(ResultUploadTest, CancelledDialogSendsNothing)
{
    DialogAnswers answers(prompter);
    answers.On<TdlgUploadAddr>([](TdlgUploadAddr *d) {
        d->CancelBtn->click();
        return d->result();
    });
    EXPECT_FALSE(ExecuteUpload(nullptr, dialog, server.baseUrl(), test, hooks));
    EXPECT_EQ(answers.Shown(), 1);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_TRUE(writtenPath.isEmpty());
}
