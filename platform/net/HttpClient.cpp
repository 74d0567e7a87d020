/*
 * Carries out the client's requests over Qt Network. MakeRequest turns the client's settings into
 * a request. Each blocking call makes a manager of its own, starts the reply and waits in Finish.
 * StatusOf and IsSuccess then turn the ended reply into the code, text and result the client keeps
 * in m_code and m_text. GetAsync instead hands the request to a TPendingGet under the owner, which
 * runs done once and then deletes itself. m_fileFailed is reset by every blocking call and set
 * only by GetToFile when the file, not the network, fails.
 */
#include "HttpClient.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <functional>
#include <memory>

#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#endif

namespace {

QNetworkRequest MakeRequest(const THttpClient &client, const QString &url, bool withContentType)
{
    // Tolerant parsing keeps the address as given, an empty first query parameter included.
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    // A transfer time-out of zero switches the time-out off, so a ReadTimeout of zero or below
    // means waiting without limit, not failing at once.
    request.setTransferTimeout(client.ReadTimeout > 0 ? client.ReadTimeout : 0);
    if (!client.UserAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, client.UserAgent);
    // Get and GetToFile pass true; the multipart post passes false because its form supplies the
    // content type with the boundary.
    if (withContentType && !client.ContentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, client.ContentType);
    // Without following, a 3xx reply comes back as it is, and IsSuccess counts it as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         client.FollowRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                : QNetworkRequest::ManualRedirectPolicy);
#if QT_CONFIG(ssl)
    if (client.RequireTls12) {
        // Starting from the default configuration keeps its certificates and verification and
        // narrows only the protocol.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        request.setSslConfiguration(tls);
    }
#endif
    return request;
}

// The status code of a reply (-1 without one) and its status text, or what went wrong.
int StatusOf(QNetworkReply *reply, QString &text)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        text = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return status.toInt();
    }
    text = reply->errorString();
    return -1;
}

// Waits for the reply; onData sees every piece of the body as it arrives.
// Returns the status code (-1 without a reply) and fills text.
int Finish(QNetworkReply *reply, QString &text, const std::function<void(const QByteArray &)> &onData)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Each readyRead drains the reply's buffer, so the body is handed on in pieces rather than
    // held whole by the reply.
    if (onData)
        QObject::connect(reply, &QIODevice::readyRead, reply, [reply, &onData] { onData(reply->readAll()); });
    // A reply that has already ended has sent its finished signal; entering the loop then could
    // wait for nothing.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Picks up what was still buffered when the loop ended, or the whole body of a reply that
    // ended before the loop ran.
    if (onData)
        onData(reply->readAll());
    return StatusOf(reply, text);
}

// Both must hold: a 2xx status followed by a network error, such as a broken transfer, still
// counts as a failure.
bool IsSuccess(int code, const QNetworkReply *reply)
{
    return code >= 200 && code < 300 && reply->error() == QNetworkReply::NoError;
}

// One request in flight for GetAsync, a child of its owner. Going away drops the request
// before anything of it can call back.
class TPendingGet : public QObject
{
public:
    // The manager is a child of this object, so deleting the pending request takes the manager and
    // its reply with it.
    TPendingGet(QObject *owner, const QNetworkRequest &request, THttpClient::TDone done)
        : QObject(owner), m_manager(new QNetworkAccessManager(this)), m_done(std::move(done))
    {
        m_reply = m_manager->get(request);
        connect(m_reply, &QNetworkReply::finished, this, [this] {
            QString text;
            const int code = StatusOf(m_reply, text);
            const QByteArray body = m_reply->readAll();
            const bool ok = IsSuccess(code, m_reply);
            // Moved into a local so that it outlives the object and can run only once.
            const THttpClient::TDone done = std::move(m_done);
            // done may show a modal question; this request is over whatever it does.
            disconnect(m_reply, nullptr, this, nullptr);
            // Deferred rather than immediate, because this runs inside a signal of a reply that
            // the object's own manager owns.
            deleteLater();
            done(ok, code, text, body);
        });
    }
    ~TPendingGet() override
    {
        // Disconnecting first keeps the finished signal that abort emits from running done on an
        // object being destroyed.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }

private:
    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    THttpClient::TDone m_done;
};

} // namespace

bool THttpClient::Get(const QString &url, QByteArray &body)
{
    m_fileFailed = false;
    // The body is emptied even when the request then fails.
    body.clear();
    QNetworkAccessManager manager;
    // The reply is declared after the manager, so it is destroyed first.
    std::unique_ptr<QNetworkReply> reply(manager.get(MakeRequest(*this, url, true)));
    m_code = Finish(reply.get(), m_text, [&body](const QByteArray &piece) { body.append(piece); });
    return IsSuccess(m_code, reply.get());
}

void THttpClient::GetAsync(const QString &url, QObject *owner, TDone done)
{
    new TPendingGet(owner, MakeRequest(*this, url, true), std::move(done));
}

bool THttpClient::GetToFile(const QString &url, const QString &path)
{
    m_fileFailed = false;
    // QSaveFile writes to a file of its own and only commit puts it in place of the target.
    QSaveFile file(path);
    // When the file cannot be opened, no request is sent and the code is -1.
    if (!file.open(QIODevice::WriteOnly)) {
        m_code = -1;
        m_text = file.errorString();
        m_fileFailed = true;
        return false;
    }
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(MakeRequest(*this, url, true)));
    bool writeFailed = false;
    m_code = Finish(reply.get(), m_text, [&](const QByteArray &piece) {
        // After the first short write, the remaining pieces are dropped but the download runs to
        // its end; the failure is reported after the status is known.
        if (!writeFailed && !piece.isEmpty() && file.write(piece) != piece.size())
            writeFailed = true;
    });
    // A network failure leaves m_fileFailed false, and m_text holds what Finish reported.
    if (!IsSuccess(m_code, reply.get())) {
        file.cancelWriting();
        return false;
    }
    if (writeFailed || !file.commit()) {
        m_text = file.errorString();
        m_fileFailed = true;
        return false;
    }
    return true;
}

bool THttpClient::PostMultipart(const QString &url, const QList<THttpFormPart> &parts, QByteArray &body)
{
    m_fileFailed = false;
    body.clear();
    QHttpMultiPart form(QHttpMultiPart::FormDataType);
    for (const THttpFormPart &p : parts) {
        QHttpPart part;
        QString disposition = QStringLiteral("form-data; name=\"%1\"").arg(p.Name);
        if (!p.FileName.isEmpty())
            disposition += QStringLiteral("; filename=\"%1\"").arg(p.FileName);
        part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        if (!p.ContentType.isEmpty())
            part.setHeader(QNetworkRequest::ContentTypeHeader, p.ContentType);
        part.setBody(p.Data);
        form.append(part);
    }
    // form is a local used by the reply while it runs; the reply is declared after it and so is
    // destroyed first.
    QNetworkAccessManager manager;
    // The form sets its own content type with its boundary.
    std::unique_ptr<QNetworkReply> reply(manager.post(MakeRequest(*this, url, false), &form));
    m_code = Finish(reply.get(), m_text, [&body](const QByteArray &piece) { body.append(piece); });
    return IsSuccess(m_code, reply.get());
}
