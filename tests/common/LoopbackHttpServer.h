#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <functional>
#include <memory>

// A tiny HTTP/1.1 server on 127.0.0.1 for tests. It runs on the test's own thread and answers
// while the client under test waits in its event loop. Every request is recorded.
class LoopbackHttpServer
{
public:
    struct Request {
        QByteArray method;
        QByteArray target;                 // path and query exactly as sent
        QMap<QByteArray, QByteArray> headers;   // names in lower case
        QByteArray body;
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
        QByteArray path() const;           // target up to the '?'
        QByteArray query() const;          // target after the '?'
    };
    struct Reply {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool silent = false;               // accept the request and never answer
    };
    struct Part {
        QMap<QByteArray, QByteArray> headers;   // names in lower case
        QByteArray body;
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };

    // With tls the server speaks https with a self-signed certificate for 127.0.0.1,
    // which clients trust only inside a TrustTestCertificate scope.
    explicit LoopbackHttpServer(bool tls = false);
    ~LoopbackHttpServer();

    bool isListening() const { return m_server->isListening(); }
    quint16 port() const { return m_server->serverPort(); }
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>"
    QString baseUrl() const;

    // The reply to every request, unless a handler is set.
    Reply reply;
    std::function<Reply(const Request &)> handler;
    QList<Request> requests;

    // The parts of a multipart/form-data body, in order.
    static QList<Part> parseMultipart(const Request &request);

    // A port on 127.0.0.1 that nothing listens on (held unlistened while the program runs).
    static quint16 closedPort();

private:
    void onConnection();
    bool m_tls = false;
    std::unique_ptr<QTcpServer> m_server;
};

// Adds the test server's certificate to the trusted authorities for its lifetime.
class TrustTestCertificate
{
public:
    TrustTestCertificate();
    ~TrustTestCertificate();
    static QSslCertificate certificate();

private:
    QSslConfiguration m_previous;
};
