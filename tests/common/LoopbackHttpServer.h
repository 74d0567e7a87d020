#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTcpServer>
#include <functional>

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

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // The reply to every request, unless a handler is set.
    Reply reply;
    std::function<Reply(const Request &)> handler;
    QList<Request> requests;

    // The parts of a multipart/form-data body, in order.
    static QList<Part> parseMultipart(const Request &request);

    // A port on 127.0.0.1 that nothing listens on (taken and released).
    static quint16 closedPort();

private:
    void onConnection();
    QTcpServer m_server;
};
