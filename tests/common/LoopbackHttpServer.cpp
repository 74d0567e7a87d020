#include "LoopbackHttpServer.h"

#include <QTcpSocket>
#include <memory>

namespace {

QMap<QByteArray, QByteArray> ParseHeaderLines(const QList<QByteArray> &lines)
{
    QMap<QByteArray, QByteArray> headers;
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return headers;
}

} // namespace

QByteArray LoopbackHttpServer::Request::path() const
{
    const int q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray LoopbackHttpServer::Request::query() const
{
    const int q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

LoopbackHttpServer::LoopbackHttpServer()
{
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { onConnection(); });
    m_server.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_server.close();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

quint16 LoopbackHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 p = probe.serverPort();
    probe.close();
    return p;
}

void LoopbackHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            QList<QByteArray> lines = buffer->left(end).split('\n');
            for (QByteArray &l : lines)
                l = l.trimmed();
            Request request;
            const QList<QByteArray> first = lines.value(0).split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            request.headers = ParseHeaderLines(lines.mid(1));
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, length);
            buffer->clear();
            requests.append(request);

            const Reply r = handler ? handler(request) : reply;
            if (r.silent)
                return;
            QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
            for (const auto &h : r.headers)
                out += h.first + ": " + h.second + "\r\n";
            out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n";
            out += r.body;
            socket->write(out);
            socket->disconnectFromHost();
        });
    }
}

QList<LoopbackHttpServer::Part> LoopbackHttpServer::parseMultipart(const Request &request)
{
    QList<Part> parts;
    const QByteArray type = request.header("content-type");
    const int b = type.indexOf("boundary=");
    if (b < 0)
        return parts;
    QByteArray boundary = type.mid(b + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    int pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CR LF after the delimiter
        const int next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(pos, next - pos);
        const int headEnd = chunk.indexOf("\r\n\r\n");
        Part part;
        QList<QByteArray> lines = chunk.left(headEnd < 0 ? 0 : headEnd).split('\n');
        for (QByteArray &l : lines)
            l = l.trimmed();
        part.headers = ParseHeaderLines(lines);
        part.body = headEnd < 0 ? QByteArray() : chunk.mid(headEnd + 4);
        parts.append(part);
        pos = next + 2;
    }
    return parts;
}
