#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class THttpClient;

// The results web service: one host serves the result upload and the update check.
// The host is a setting; the paths below are fixed by the service.
inline const QString kResultsServiceSection = QStringLiteral("Settings");
inline const QString kResultsServiceKey = QStringLiteral("Results_Service");
inline const QString kUploadPath = QStringLiteral("/api/v1/results");
inline const QString kVersionPath = QStringLiteral("/api/v1/version");

inline const QString kProductCode = QStringLiteral("7TQ0413");
inline const QString kUserAgent = QStringLiteral("Mozilla/3.0");
inline const QString kUploadFileName = QStringLiteral("tempfile.rza");

inline const QString kBuiltInResultsService = QStringLiteral("https://app.pulsavo.com");
// The address used when none is stored (the built-in one unless changed). Tests and benchmarks point it at the loopback
// address so a window they show never reaches out to the real service.
QString DefaultResultsService();
void SetDefaultResultsService(const QString &url);

// The service address to use for a stored setting: the default when none is stored,
// without a trailing slash so the fixed paths can follow.
QString ResultsServiceUrl(const QString &stored);
// The service address from the program's settings.
QString StoredResultsServiceUrl();

// Results and updates are exchanged with the service only over https: the upload carries the
// customer's data and the update names an installer.
bool IsHttpsUrl(const QString &url);
// The message for a service address that is not https.
QString NotHttpsMessage(const QString &url);

// A reader of small flat JSON objects: parallel key and value lists (in key order for
// well-formed JSON, in reply order for text read leniently); the pairs of nested objects
// become top-level pairs.
class TBasicJsonParse
{
public:
    QStringList Keys;
    QStringList Values;

    void Clear();
    void Parse(const QString &text);
    // The value of the first key equal to key ignoring case; empty when there is none.
    QString Value(const QString &key) const;
};

// One question to the service: which version is the newest, and where is its installer.
class THTTPVersionCheck
{
public:
    explicit THTTPVersionCheck(const QString &baseUrl);

    void CheckVersion(const QString &code);
    // The same question without waiting: done runs when the reply is in, unless owner went first.
    void StartCheckVersion(const QString &code, QObject *owner, std::function<void()> done);
    // "version" and "url" of the reply; empty unless the status was 200.
    QString LatestVersion() const;
    QString UpdateUrl() const;

    QString ReplyText;      // reply body, or the status text after a failure
    QString BaseUrl;
    TBasicJsonParse Json;
    int32_t ResponseCode = 0;   // -1 when no reply arrived
    QString RequestUrl;

private:
    QString Prepare(const QString &code, THttpClient &http);
    void TakeReply(bool ok, int code, const QString &text, const QByteArray &body);
};

// One upload of a results file.
class THTTPPostFile
{
public:
    explicit THTTPPostFile(const QString &url);

    void PostTestFile(const QString &path, const QString &email, bool isRMR);
    void ParseUploadReply();
    // The service took the results and named both the e-mail and the PIN.
    bool Succeeded() const { return ResponseCode == 200 && !ReplyEmail.isEmpty() && !ReplyPin.isEmpty(); }

    QByteArray ResponseStream;   // the reply body
    QString Url;
    int32_t ResponseCode = -1;   // -1 when no reply arrived
    QString ReplyEmail;
    QString ReplyPin;
    bool FileFailed = false;     // the results file could not be read; nothing was sent
};
