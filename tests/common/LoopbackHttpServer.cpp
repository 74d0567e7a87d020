#include "LoopbackHttpServer.h"

#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Self-signed, for 127.0.0.1 only, valid 2000 to 2120; used by tests alone.
const char kCertificatePem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIDCjCCAfKgAwIBAgIBATANBgkqhkiG9w0BAQsFADAUMRIwEAYDVQQDDAkxMjcu\n"
    "MC4wLjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEyMDAxMDEwMDAwMDBaMBQxEjAQBgNV\n"
    "BAMMCTEyNy4wLjAuMTCCASIwDQYJKoZIhvcNAQEBBQADggEPADCCAQoCggEBAOjM\n"
    "75PSkdGZC3VxTOGugt7Gqwyl6dkpWGSPKnCDLj9DO6KiYkBMLJJuAq0425hT/G48\n"
    "rhGymEmPbZQxtkTRIxmkwX8zPtab4+VmAtrAQFGHR+q/b3+316uj8/dn9ivDOL2O\n"
    "nBjZx5IBy15/tReGBBqdIgPvP0MLgQY1nZ81cL0/snTlpkXHWa7hxo3Y8v0+MOof\n"
    "JfSQ2B49YOVyWcc9u+0qhsUGcjZka3vfETnQoW8Cs+xCwSM3/+m7q67yAz6cYxFX\n"
    "3wvpNjADiXpagOPT0wFW5SZX92mywf5Xntck8KAu4zYKGJ6E7YIbr/bc8l5CDtJk\n"
    "i/7/xaz3G19HJUPNMCsCAwEAAaNlMGMwDwYDVR0TAQH/BAUwAwEB/zAPBgNVHREE\n"
    "CDAGhwR/AAABMAsGA1UdDwQEAwICpDATBgNVHSUEDDAKBggrBgEFBQcDATAdBgNV\n"
    "HQ4EFgQUqtjIrXsUoEH09nBHgiGZqu8Qz74wDQYJKoZIhvcNAQELBQADggEBAKEa\n"
    "+RASYLL8qqaUdx6GRt7oEstNzYtZ6vXq2XTLzMCfdPmBrfAP/89Eh/3yn3oquI5s\n"
    "dqCTxRpfUf6i/NlomZyU2vWEnScXdycT3xdGNdNr0BLh8ODvOmxQl1WhWIgBDn9h\n"
    "AddZr1i5T3XTGE0y6FTCuZ21N7AUJBQXvNd7dbn6Q6FI/42PaPPWgYZZuAjl50wF\n"
    "g4lS9yBMVYDSK5QywFz5J8D1KLy/zka6eRTGma1vHRgr9e061xQon67LX8qGcA2k\n"
    "yXPWVt/fF8xqhaSQnTIVWWqdNr2KXjURnu0nag5frlSmNRxsK2XTIsf31EUDJqDY\n"
    "gpHqnff08OrPo5Ti7RA=\n"
    "-----END CERTIFICATE-----\n";

const char kKeyPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIIEvgIBADANBgkqhkiG9w0BAQEFAASCBKgwggSkAgEAAoIBAQDozO+T0pHRmQt1\n"
    "cUzhroLexqsMpenZKVhkjypwgy4/QzuiomJATCySbgKtONuYU/xuPK4RsphJj22U\n"
    "MbZE0SMZpMF/Mz7Wm+PlZgLawEBRh0fqv29/t9ero/P3Z/Yrwzi9jpwY2ceSActe\n"
    "f7UXhgQanSID7z9DC4EGNZ2fNXC9P7J05aZFx1mu4caN2PL9PjDqHyX0kNgePWDl\n"
    "clnHPbvtKobFBnI2ZGt73xE50KFvArPsQsEjN//pu6uu8gM+nGMRV98L6TYwA4l6\n"
    "WoDj09MBVuUmV/dpssH+V57XJPCgLuM2ChiehO2CG6/23PJeQg7SZIv+/8Ws9xtf\n"
    "RyVDzTArAgMBAAECggEAAnVHglQS3hezm0Xa/fcNwrRuUe/ejEB3gnhQhmecMWbQ\n"
    "VmNIjk0/mzw2IwYaq30XiUJyxBUSrpQpIAt2VTuwFzE6KdGstC9pNJ7jINQu2a2I\n"
    "AN6MmtiiGlnc1ZvvaX7iNn4u/8Qs60nBj/nhO6JaoL1QAqKgFGEmt54RUAEMc7MX\n"
    "U1sBBVSTh8ffwX+ERsDDS3jIylLZvod21zwqTRBbn6QNb8AIENgwxcARQqYgxUE4\n"
    "1yGmGzy+IyonTPkOp8kLETaXA4/+xHp4y51OS6lBVJ9WqFmCrTEmqtnq1zszPLUU\n"
    "usfyoqpSTIJS5rguhPbMp8X7avNClWV0JE/4/HiuQQKBgQD3wkBz2GvkRl81C/tI\n"
    "1eZzzIxaQMfG53xquNWXbmB6qiUkGCeoeutrKDChnRQdkyLSkKAAj3n+ENtgmmEt\n"
    "SXoQAiCq18fI/H6ql/zPubIG1x+CdlhA8/B5WY3Mt4+3NK+0o2QNp5lVDSSDd418\n"
    "iroYl1TXrZ+0Od+4TtvWGmoCKQKBgQDwi087Lp2600YRvVNjw9BSfD/U6TCgPbSd\n"
    "3o1kqr9nvHteTxoL/3J76NPL1TGhrr6M4V+0aUEytrvd5o9+VukJt0vWLpP8kEk1\n"
    "azUIHPr052EV2tmZWDoyckKJMJXKeLJxNqb/o7MB8/7KclTryK9RBksxwNjXfups\n"
    "xOib8gTyMwKBgQCgKny+JzfAb9nWkjNVZ6o+TAqjweMka7ubxneWGK3YPqwaBF+G\n"
    "5EfSkz21DLXXVKobU5GMKzSjEUSw07xkqW52cNmreClYfhposC6oHxS+pU1iap0t\n"
    "CEX6PPGVWUlYF4BLF6Fzzlgqin+DWcMmswwRH6uibkSjHxLItHoblCHZ2QKBgQC5\n"
    "38xfvQvhG/UfLB9ODjfiJWTlzzPl/wicnSbBTTgOnxTtsU49Sy1aFnXjImDxwSg5\n"
    "kMX1kQfyekX9mHX1eI8nFN6jKObt2UjY4HjgRhSePlVFIBHZbtW5uZU0kbiN9mpd\n"
    "FZBCJmri7XpLUcHRWQgwIh7k2VI2YzoexqHAL2onBQKBgBHkaOUmtVaHzJhEgaTM\n"
    "512X/Juz4wG/gzlDJ0WUiyxw+G2Z54VX65+o9C31c7ujXQFCduxs+Idt5TSACVew\n"
    "ZPgxwRgyUCpz7imjWSOiE/DpkTHb/PnmuLWsUSEdC5T8k579L4dij5sEKa6kgTmt\n"
    "KScstMq9lbG8aNP8JTY8snn1\n"
    "-----END PRIVATE KEY-----\n";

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

LoopbackHttpServer::LoopbackHttpServer(bool tls)
    : m_tls(tls)
{
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(TrustTestCertificate::certificate());
        config.setPrivateKey(QSslKey(QByteArray(kKeyPem), QSsl::Rsa));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(config);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // A TLS server hands a connection over only after its handshake.
    QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(), [this] { onConnection(); });
    m_server->listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_server->close();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(port());
}

TrustTestCertificate::TrustTestCertificate()
    : m_previous(QSslConfiguration::defaultConfiguration())
{
    QSslConfiguration config = m_previous;
    config.addCaCertificate(certificate());
    QSslConfiguration::setDefaultConfiguration(config);
}

TrustTestCertificate::~TrustTestCertificate()
{
    QSslConfiguration::setDefaultConfiguration(m_previous);
}

QSslCertificate TrustTestCertificate::certificate()
{
    return QSslCertificate(QByteArray(kCertificatePem));
}

quint16 LoopbackHttpServer::closedPort()
{
    // Bound but never listening, for the whole test program: connections are refused, and
    // no server of a test program running beside this one can take the port meanwhile.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return quint16(0);
        return quint16(ntohs(address.sin_port));
    }();
    return port;
}

void LoopbackHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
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
