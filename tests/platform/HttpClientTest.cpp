#include "platform/net/HttpClient.h"

#include "common/LoopbackHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(HttpClient, GetSendsHeadersAndReturnsBody)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.reply.body = "{\"version\":\"1\"}";

    THttpClient client;
    client.UserAgent = "Mozilla/3.0";
    client.ContentType = "multipart/form-data; boundary=---BOUNDARY123";
    QByteArray body;
    EXPECT_TRUE(client.Get(server.baseUrl() + "/api/v1/version?&title=X1", body));
    EXPECT_EQ(client.ResponseCode(), 200);
    EXPECT_EQ(body, QByteArray("{\"version\":\"1\"}"));

    ASSERT_EQ(server.requests.size(), 1);
    const auto &r = server.requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/api/v1/version?&title=X1");
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/3.0");
    EXPECT_EQ(r.header("Content-Type"), "multipart/form-data; boundary=---BOUNDARY123");
}

TEST(HttpClient, ErrorStatusKeepsCodeAndStatusText)
{
    LoopbackHttpServer server;
    server.reply.status = 404;
    server.reply.reason = "Not Found";
    server.reply.body = "nothing here";

    THttpClient client;
    QByteArray body;
    EXPECT_FALSE(client.Get(server.baseUrl() + "/x", body));
    EXPECT_EQ(client.ResponseCode(), 404);
    EXPECT_EQ(client.ResponseText(), QString("Not Found"));
}

TEST(HttpClient, NoServerGivesMinusOne)
{
    THttpClient client;
    QByteArray body;
    EXPECT_FALSE(client.Get(QString("http://127.0.0.1:%1/x").arg(LoopbackHttpServer::closedPort()), body));
    EXPECT_EQ(client.ResponseCode(), -1);
    EXPECT_FALSE(client.ResponseText().isEmpty());
}

TEST(HttpClient, SilentServerEndsAtReadTimeout)
{
    LoopbackHttpServer server;
    server.reply.silent = true;

    THttpClient client;
    client.ReadTimeout = 300;
    QByteArray body;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(client.Get(server.baseUrl() + "/slow", body));
    EXPECT_EQ(client.ResponseCode(), -1);
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST(HttpClient, RedirectsFollowedOnlyWhenAsked)
{
    LoopbackHttpServer server;
    server.handler = [](const LoopbackHttpServer::Request &r) {
        LoopbackHttpServer::Reply reply;
        if (r.path() == "/old") {
            reply.status = 302;
            reply.reason = "Found";
            reply.headers.append(qMakePair(QByteArray("Location"), QByteArray("/new")));
        } else {
            reply.body = "moved here";
        }
        return reply;
    };

    THttpClient plain;
    QByteArray body;
    EXPECT_FALSE(plain.Get(server.baseUrl() + "/old", body));
    EXPECT_EQ(plain.ResponseCode(), 302);

    THttpClient following;
    following.FollowRedirects = true;
    EXPECT_TRUE(following.Get(server.baseUrl() + "/old", body));
    EXPECT_EQ(following.ResponseCode(), 200);
    EXPECT_EQ(body, QByteArray("moved here"));
}

TEST(HttpClient, GetToFileReplacesFileOnlyOnSuccess)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("download.bin");
    WriteAll(path, "old");

    LoopbackHttpServer server;
    server.reply.status = 500;
    server.reply.reason = "Internal Server Error";
    server.reply.body = "error page";
    THttpClient client;
    EXPECT_FALSE(client.GetToFile(server.baseUrl() + "/f", path));
    EXPECT_EQ(client.ResponseCode(), 500);
    EXPECT_FALSE(client.FileFailed());
    EXPECT_EQ(ReadAll(path), QByteArray("old"));

    server.reply = {};
    server.reply.body = QByteArray(200000, 'x') + "end";
    EXPECT_TRUE(client.GetToFile(server.baseUrl() + "/f", path));
    EXPECT_EQ(ReadAll(path), server.reply.body);
}

TEST(HttpClient, GetToFileReportsFileThatCannotBeMade)
{
    LoopbackHttpServer server;
    QTemporaryDir dir;
    THttpClient client;
    EXPECT_FALSE(client.GetToFile(server.baseUrl() + "/f", dir.filePath("no/such/folder/file.bin")));
    EXPECT_TRUE(client.FileFailed());
    EXPECT_EQ(client.ResponseCode(), -1);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST(HttpClient, PostMultipartSendsPartsInOrder)
{
    LoopbackHttpServer server;
    server.reply.body = "{\"a\":\"b\"}";

    THttpClient client;
    client.UserAgent = "Mozilla/3.0";
    QByteArray body;
    const QByteArray fileBytes = "[Section]\r\nKey=1.5\r\n";
    EXPECT_TRUE(client.PostMultipart(server.baseUrl() + "/api/v1/results",
                                     {{"email", "text/plain", "a@b.c", {}},
                                      {"vo2max", "text/plain", fileBytes, "tempfile.rza"}},
                                     body));
    EXPECT_EQ(body, QByteArray("{\"a\":\"b\"}"));

    ASSERT_EQ(server.requests.size(), 1);
    const auto &r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/v1/results");
    EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/3.0");
    const auto parts = LoopbackHttpServer::parseMultipart(r);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].header("Content-Disposition"), "form-data; name=\"email\"");
    EXPECT_EQ(parts[0].header("Content-Type"), "text/plain");
    EXPECT_EQ(parts[0].body, QByteArray("a@b.c"));
    EXPECT_EQ(parts[1].header("Content-Disposition"), "form-data; name=\"vo2max\"; filename=\"tempfile.rza\"");
    EXPECT_EQ(parts[1].header("Content-Type"), "text/plain");
    EXPECT_EQ(parts[1].body, fileBytes);
}

TEST(HttpClient, HttpsVerifiesTheServerCertificate)
{
    LoopbackHttpServer server(true);
    ASSERT_TRUE(server.isListening());
    server.reply.body = "secret";
    QByteArray body;
    {
        THttpClient untrusting;
        untrusting.RequireTls12 = true;
        EXPECT_FALSE(untrusting.Get(server.baseUrl() + "/f", body));
        EXPECT_EQ(untrusting.ResponseCode(), -1);
        EXPECT_TRUE(body.isEmpty());
        EXPECT_TRUE(server.requests.isEmpty());
    }
    TrustTestCertificate trust;
    THttpClient client;
    client.RequireTls12 = true;
    EXPECT_TRUE(client.Get(server.baseUrl() + "/f", body));
    EXPECT_EQ(body, QByteArray("secret"));
}
