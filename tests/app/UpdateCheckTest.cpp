/*
 * Drives CheckForUpdates against loopback HTTP servers and records every message box through a
 * scripted prompter, so each test can check both the requests that were sent and the prompts that
 * were shown. The fixture points TEMP at a fresh temporary folder, where the downloaded installer
 * is expected to land, and installs the prompter. TearDown removes the prompter and restores TEMP,
 * unsetting it again if it was absent before. The third argument of CheckForUpdates is a silent
 * flag: silent runs show no up-to-date box and no communication error, but the update offer and
 * errors after an accepted download are still shown. The tests expect true after a failure and
 * false when the check ended normally, whether up to date, declined or downloaded.
 */
#include "app/HttpClients.h"
#include "app/UpdateCheck.h"

#include "common/LoopbackHttpServer.h"
#include "platform/ui/Prompts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Every unusable reply, from a failed status to a newer version without a download address, must
// produce exactly this text, double space included.
const QString kCommError = "There was a problem communicating with the update server.  "
                           "Please check your internet connection and try again later.";

// Points TEMP at a fresh folder and scripts the message boxes for one test.
class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both the value and whether the variable was set are kept, because an unset TEMP and an
        // empty one differ and TearDown must restore the right one.
        m_oldTemp = qgetenv("TEMP");
        m_hadTemp = qEnvironmentVariableIsSet("TEMP");
        qputenv("TEMP", temp.path().toLocal8Bit());
        // From here on, prompts go to this object: tests read what was shown from its asked list
        // and script replies through its answers list.
        SetPrompter(&prompter);
    }
    void TearDown() override
    {
        // Cleared before the members are destroyed, so no later prompt can reach a prompter that
        // no longer exists.
        SetPrompter(nullptr);
        if (m_hadTemp)
            qputenv("TEMP", m_oldTemp);
        else
            qunsetenv("TEMP");
    }
    // The name and folder where the tests expect the installer; because SetUp changed TEMP, this
    // is inside temp.
    QString installerPath() const { return QDir(temp.path()).filePath("rzm_update.exe"); }
    // Scripts the version service's next answer; any status other than 200 gets the reason Server
    // Error, as in versionReply("oops", 500).
    void versionReply(const QByteArray &body, int status = 200)
    {
        server.reply.status = status;
        server.reply.reason = status == 200 ? "OK" : "Server Error";
        server.reply.body = body;
    }
    QStringList texts() const
    {
        QStringList t;
        for (const auto &a : prompter.asked)
            t << a.text;
        return t;
    }

    QTemporaryDir temp;
    TScriptedPrompter prompter;
    // Held in an optional so a test can withdraw the test certificate with reset and restore it
    // with emplace; std::in_place makes the version server trusted from the start.
    std::optional<TrustTestCertificate> trust{std::in_place};
    // Constructed with true like the other servers these tests treat as HTTPS; the
    // default-constructed ones serve plain HTTP.
    LoopbackHttpServer server{true};
    QByteArray m_oldTemp;
    bool m_hadTemp = false;
};

} // namespace

TEST_F(UpdateCheckTest, AsksForTheVersionWithProductCode)
{
    // In these tests 3.05.36 counts as the current version, so an empty url is acceptable: no
    // download is offered.
    versionReply(R"({"version":"3.05.36","url":""})");
    EXPECT_FALSE(CheckForUpdates(nullptr, server.baseUrl(), false));
    ASSERT_EQ(server.requests.size(), 1);
    const auto &r = server.requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path(), "/api/v1/version");
    // The query begins with an ampersand, and the GET carries a multipart Content-Type; both are
    // checked byte for byte.
    EXPECT_EQ(r.query(), "&title=7TQ0413");
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/3.0");
    EXPECT_EQ(r.header("Content-Type"), "multipart/form-data; boundary=---BOUNDARY123");
}

TEST_F(UpdateCheckTest, SameOrOlderVersionIsUpToDate)
{
    // Version parts compare as numbers, so 3.5.36 equals 3.05.36. Each version runs once loud and
    // once silent, and only the loud run shows the up-to-date box.
    for (const char *version : {"3.05.36", "3.5.36", "3.05.35", "2.99.99"}) {
        prompter.asked.clear();
        versionReply(QByteArray(R"({"version":")") + version + R"(","url":"https:\/\/h\/x.exe"})");
        EXPECT_FALSE(CheckForUpdates(nullptr, server.baseUrl(), false)) << version;
        EXPECT_EQ(texts(), QStringList{"Your software is already up to date."}) << version;
        EXPECT_EQ(prompter.asked[0].kind, PromptKind::Information);

        prompter.asked.clear();
        EXPECT_FALSE(CheckForUpdates(nullptr, server.baseUrl(), true)) << version;
        EXPECT_TRUE(prompter.asked.isEmpty()) << version;
    }
    // No version triggers a download, even though each reply offers an address.
    EXPECT_FALSE(QFile::exists(installerPath()));
}

TEST_F(UpdateCheckTest, FailedOrUnusableReplyIsAnError)
{
    struct Row {
        const char *name;
        int status;
        QByteArray body;
    };
    // Each row is a different unusable answer; the last offers the newer 3.05.37 with an empty
    // url, which counts as a communication error rather than an offer.
    const Row rows[] = {
        {"error status", 500, "oops"},
        {"not found", 404, ""},
        {"no version", 200, R"({"url":"https:\/\/h\/x.exe"})"},
        {"version not a version", 200, R"({"version":"latest","url":"https:\/\/h\/x.exe"})"},
        {"empty version", 200, R"({"version":"","url":"https:\/\/h\/x.exe"})"},
        {"not json", 200, "<html>maintenance</html>"},
        {"newer without address", 200, R"({"version":"3.05.37","url":""})"},
    };
    for (const Row &row : rows) {
        versionReply(row.body, row.status);
        prompter.asked.clear();
        EXPECT_TRUE(CheckForUpdates(nullptr, server.baseUrl(), false)) << row.name;
        ASSERT_EQ(prompter.asked.size(), 1) << row.name;
        EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error) << row.name;
        EXPECT_EQ(prompter.asked[0].text, kCommError) << row.name;

        prompter.asked.clear();
        EXPECT_TRUE(CheckForUpdates(nullptr, server.baseUrl(), true)) << row.name;
        EXPECT_TRUE(prompter.asked.isEmpty()) << row.name;
    }
}

TEST_F(UpdateCheckTest, NoServerIsAnError)
{
    // Nothing listens on this port, so the connection itself fails before any HTTP exchange.
    const QString url = QString("https://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort());
    EXPECT_TRUE(CheckForUpdates(nullptr, url, false));
    EXPECT_EQ(texts(), QStringList{kCommError});
    prompter.asked.clear();
    EXPECT_TRUE(CheckForUpdates(nullptr, url, true));
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(UpdateCheckTest, DeclinedUpdateDownloadsNothing)
{
    LoopbackHttpServer files(true);
    // The installer address points at a second HTTPS server, with slashes escaped as JSON allows,
    // so any download would appear in files.requests.
    versionReply(QByteArray(R"({"version":"3.05.37","url":")") + files.baseUrl().replace("/", "\\/").toUtf8() + R"(\/setup.exe"})");
    prompter.answers = {PromptNo};
    // Even in silent mode the offer of a newer version is shown; answering No returns false.
    EXPECT_FALSE(CheckForUpdates(nullptr, server.baseUrl(), true));
    EXPECT_EQ(texts(), QStringList{"Update available, Version: 3.05.37  Update now?"});
    EXPECT_EQ(prompter.asked[0].buttons, PromptYes | PromptNo);
    EXPECT_TRUE(files.requests.isEmpty());
    EXPECT_FALSE(QFile::exists(installerPath()));
}

TEST_F(UpdateCheckTest, AcceptedUpdateIsSavedOverHttpsAndNeverStarted)
{
    LoopbackHttpServer files(true);
    // The body is over 50000 bytes, so the saved file is compared against a sizeable download.
    files.reply.body = QByteArray("MZ installer bytes") + QByteArray(50000, '\x01');
    versionReply(QByteArray(R"({"version":"3.05.37","url":")") + files.baseUrl().replace("/", "\\/").toUtf8() + R"(\/dl\/setup.exe"})");
    prompter.answers = {PromptYes};

    EXPECT_FALSE(CheckForUpdates(nullptr, server.baseUrl(), true));

    ASSERT_EQ(files.requests.size(), 1);
    const auto &r = files.requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path(), "/dl/setup.exe");
    // Only the shape is checked: q= followed by exactly 17 digits.
    EXPECT_TRUE(QRegularExpression("^q=\\d{17}$").match(QString::fromLatin1(r.query())).hasMatch()) << r.query().constData();
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/3.0");
    // The download sends a different Content-Type from the version request.
    EXPECT_EQ(r.header("Content-Type"), "application/json,text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");

    QFile saved(installerPath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), files.reply.body);

    // The second prompt names the saved file, using native path separators.
    ASSERT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(prompter.asked[1].kind, PromptKind::Information);
    EXPECT_TRUE(prompter.asked[1].text.contains(QDir::toNativeSeparators(installerPath()))) << prompter.asked[1].text.toStdString();
}

TEST_F(UpdateCheckTest, InstallerIsFetchedOnlyOverVerifiedHttps)
{
    LoopbackHttpServer plain;
    LoopbackHttpServer untrusted(true);
    // The version service is trusted; the installer's host is not, once the offer is shown.
    struct Untrusting : TScriptedPrompter {
        std::optional<TrustTestCertificate> *trust;
        int Ask(QWidget *w, PromptKind k, const QString &c, const QString &t, int b) override
        {
            trust->reset();
            return TScriptedPrompter::Ask(w, k, c, t, b);
        }
    } untrusting;
    untrusting.trust = &trust;
    SetPrompter(&untrusting);
    // One pass uses a plain-HTTP installer address, the other an HTTPS server that is no longer
    // trusted; emplace restores trust for each pass's version request.
    for (const QString &base : {plain.baseUrl(), untrusted.baseUrl()}) {
        trust.emplace();
        untrusting.asked.clear();
        versionReply(QByteArray(R"({"version":"3.05.37","url":")") + base.toUtf8() + R"(/setup.exe"})");
        untrusting.answers = {PromptYes};
        // Silent, yet the user asked for the download and hears that it failed.
        EXPECT_TRUE(CheckForUpdates(nullptr, server.baseUrl(), true)) << base.toStdString();
        QStringList texts;
        for (const auto &a : untrusting.asked)
            texts << a.text;
        EXPECT_EQ(texts, (QStringList{"Update available, Version: 3.05.37  Update now?", kCommError}));
    }
    // Neither installer server recorded a request in either case.
    EXPECT_TRUE(plain.requests.isEmpty());
    EXPECT_TRUE(untrusted.requests.isEmpty());
    EXPECT_FALSE(QFile::exists(installerPath()));
}

TEST_F(UpdateCheckTest, PlainHttpServiceIsRefused)
{
    LoopbackHttpServer plain;
    plain.reply.body = R"({"version":"3.05.37","url":"https:\/\/h\/x.exe"})";
    // A plain-HTTP service address gets an error naming https and the address, and no request is
    // sent.
    EXPECT_TRUE(CheckForUpdates(nullptr, plain.baseUrl(), false));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
    EXPECT_TRUE(prompter.asked[0].text.contains("https")) << prompter.asked[0].text.toStdString();
    EXPECT_TRUE(prompter.asked[0].text.contains(plain.baseUrl())) << prompter.asked[0].text.toStdString();
    prompter.asked.clear();
    EXPECT_TRUE(CheckForUpdates(nullptr, plain.baseUrl(), true));
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_TRUE(plain.requests.isEmpty());
}

TEST_F(UpdateCheckTest, FailedDownloadIsReported)
{
    LoopbackHttpServer files(true);
    files.reply.status = 404;
    files.reply.reason = "Not Found";
    // Here the slashes are left unescaped, which JSON also accepts; 3.06.0 is newer than 3.05.36.
    versionReply(QByteArray(R"({"version":"3.06.0","url":")") + files.baseUrl().toUtf8() + R"(/setup.exe"})");
    prompter.answers = {PromptYes};
    EXPECT_TRUE(CheckForUpdates(nullptr, server.baseUrl(), false));
    // value(1) returns an empty string instead of failing when fewer than two prompts were shown.
    EXPECT_EQ(texts().value(1), kCommError);
    EXPECT_FALSE(QFile::exists(installerPath()));

    // A temporary folder that cannot take the file.
    qputenv("TEMP", QDir(temp.path()).filePath("missing/folder").toLocal8Bit());
    // Resetting the reply removes the 404, so only saving into the missing folder can fail.
    files.reply = {};
    prompter.asked.clear();
    prompter.answers = {PromptYes};
    EXPECT_TRUE(CheckForUpdates(nullptr, server.baseUrl(), false));
    ASSERT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(prompter.asked[1].kind, PromptKind::Error);
    EXPECT_TRUE(prompter.asked[1].text.contains("rzm_update.exe"));
}
