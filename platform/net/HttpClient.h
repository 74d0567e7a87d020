#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QObject;

// One part of a multipart form: a text field, or a file part when FileName is set.
struct THttpFormPart {
    QString Name;
    QString ContentType;
    QByteArray Data;
    QString FileName;
};

// A small HTTP client over Qt Network. Get, GetToFile and PostMultipart wait in a local event
// loop (user input held back) until the reply ends, fails or stays silent longer than the read
// time-out; GetAsync returns at once. Certificates are always verified.
class THttpClient
{
public:
    int ReadTimeout = 60000;        // ms without any data before the request is given up
    QString UserAgent;
    QString ContentType;            // Content-Type header of a request without a body of ours
    bool FollowRedirects = false;   // only towards an equally safe address (never https to http)
    bool RequireTls12 = false;      // TLS 1.2 or later

    // GET; the reply body in body. True on a 2xx status.
    bool Get(const QString &url, QByteArray &body);
    // GET into a file. The file is replaced only by a complete 2xx reply; an existing file
    // stays untouched otherwise. True on success.
    bool GetToFile(const QString &url, const QString &path);
    // GET that returns at once; done(ok, code, text, body) runs later on this thread when the
    // reply ends, fails or times out (ok on a 2xx status). The request belongs to owner: when
    // owner goes first, the request is dropped and done never runs.
    using TDone = std::function<void(bool ok, int code, const QString &text, const QByteArray &body)>;
    void GetAsync(const QString &url, QObject *owner, TDone done);
    // POST of a multipart form ("multipart/form-data" with a boundary of its own). True on a 2xx status.
    bool PostMultipart(const QString &url, const QList<THttpFormPart> &parts, QByteArray &body);

    // HTTP status of the last request; -1 when no reply arrived.
    int ResponseCode() const { return m_code; }
    // The status text of the reply, or what went wrong when none arrived.
    QString ResponseText() const { return m_text; }
    // The last GetToFile failed on the file itself (not on the network).
    bool FileFailed() const { return m_fileFailed; }

private:
    int m_code = -1;
    QString m_text;
    bool m_fileFailed = false;
};
