#include "HttpClients.h"

#include "platform/core/TextCodec.h"
#include "platform/net/HttpClient.h"
#include "records/TarvexDataModule.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
QString &defaultResultsService()
{
    static QString url = kBuiltInResultsService;
    return url;
}
}

QString DefaultResultsService()
{
    return defaultResultsService();
}

void SetDefaultResultsService(const QString &url)
{
    defaultResultsService() = url;
}

QString ResultsServiceUrl(const QString &stored)
{
    QString url = stored.trimmed();
    if (url.isEmpty())
        url = DefaultResultsService();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString StoredResultsServiceUrl()
{
    return ResultsServiceUrl(DBase->ReadSettingString(kResultsServiceSection, kResultsServiceKey, DefaultResultsService()));
}

bool IsHttpsUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    return parsed.isValid() && parsed.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0
        && !parsed.host().isEmpty();
}

QString NotHttpsMessage(const QString &url)
{
    return QStringLiteral("The results service address \"%1\" is not used: results and updates are exchanged "
                          "only over a secure (https) address.  Please check the address in the settings.").arg(url);
}

// ---------------------------------------------------------------------------------------

namespace {

void AddJsonObject(const QJsonObject &object, QStringList &keys, QStringList &values)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue v = it.value();
        if (v.isObject()) {
            AddJsonObject(v.toObject(), keys, values);
            continue;
        }
        QString text;
        if (v.isString())
            text = v.toString();
        else if (v.isArray())
            text = QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        else if (v.isNull())
            text = QStringLiteral("null");
        else
            text = v.toVariant().toString();
        keys.append(it.key());
        values.append(text);
    }
}

} // namespace

void TBasicJsonParse::Clear()
{
    Keys.clear();
    Values.clear();
}

void TBasicJsonParse::Parse(const QString &text)
{
    Clear();
    // A well-formed reply goes through the real parser, which resolves escapes and blanks.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        AddJsonObject(doc.object(), Keys, Values);
        return;
    }
    // Anything else is read leniently, pair by pair.
    QString key, value;
    bool inValue = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            continue;
        if (c == QLatin1Char(',') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            if (!key.isEmpty()) {
                Keys.append(key);
                Values.append(value);
            }
            key.clear();
            value.clear();
            inValue = false;
        } else if (c == QLatin1Char(':')) {
            if (inValue)
                value += c;   // the scheme of an address
            inValue = true;
        } else if (inValue) {
            value += c;
        } else {
            key += c;
        }
    }
}

QString TBasicJsonParse::Value(const QString &key) const
{
    for (int i = 0; i < Keys.size(); ++i)
        if (Keys[i].compare(key, Qt::CaseInsensitive) == 0)
            return Values.value(i);
    return QString();
}

// ---------------------------------------------------------------------------------------

THTTPVersionCheck::THTTPVersionCheck(const QString &baseUrl)
    : BaseUrl(baseUrl)
{
}

QString THTTPVersionCheck::Prepare(const QString &code, THttpClient &http)
{
    ResponseCode = 0;
    // The product code goes as "title" after an empty first parameter.
    const QString address = BaseUrl + QStringLiteral("?&title=") + code;
    http.ReadTimeout = 60000;
    http.ContentType = QStringLiteral("multipart/form-data; boundary=---BOUNDARY123");
    http.UserAgent = kUserAgent;
    RequestUrl = address;
    Json.Clear();
    return address;
}

void THTTPVersionCheck::TakeReply(bool ok, int code, const QString &text, const QByteArray &body)
{
    if (ok) {
        ReplyText = DecodeText(body);
        Json.Parse(ReplyText);
    } else {
        ReplyText = text;
    }
    ResponseCode = code;
}

void THTTPVersionCheck::CheckVersion(const QString &code)
{
    THttpClient http;
    const QString address = Prepare(code, http);
    QByteArray body;
    const bool ok = http.Get(address, body);
    TakeReply(ok, http.ResponseCode(), http.ResponseText(), body);
}

void THTTPVersionCheck::StartCheckVersion(const QString &code, QObject *owner, std::function<void()> done)
{
    THttpClient http;
    const QString address = Prepare(code, http);
    http.GetAsync(address, owner, [this, done = std::move(done)](bool ok, int status, const QString &text, const QByteArray &body) {
        TakeReply(ok, status, text, body);
        done();
    });
}

QString THTTPVersionCheck::LatestVersion() const
{
    return ResponseCode == 200 ? Json.Value(QStringLiteral("version")) : QString();
}

QString THTTPVersionCheck::UpdateUrl() const
{
    return ResponseCode == 200 ? Json.Value(QStringLiteral("url")) : QString();
}

// ---------------------------------------------------------------------------------------

THTTPPostFile::THTTPPostFile(const QString &url)
    : Url(url)
{
}

void THTTPPostFile::PostTestFile(const QString &path, const QString &email, bool isRMR)
{
    ReplyEmail.clear();
    ReplyPin.clear();
    ResponseStream.clear();
    ResponseCode = -1;
    FileFailed = false;

    QByteArray bytes;
    if (ReadWholeFile(path, bytes) != TFileRead::Read) {
        FileFailed = true;
        return;
    }

    THttpClient http;
    http.ReadTimeout = 60000;
    http.UserAgent = kUserAgent;
    const QString partName = isRMR ? QStringLiteral("rmr") : QStringLiteral("vo2max");
    const QList<THttpFormPart> form{
        {QStringLiteral("email"), QStringLiteral("text/plain"), email.toUtf8(), QString()},
        {partName, QStringLiteral("text/plain"), bytes, QFileInfo(path).fileName()},
    };
    http.PostMultipart(Url, form, ResponseStream);
    ResponseCode = http.ResponseCode();
    if (ResponseCode == 200)
        ParseUploadReply();
}

void THTTPPostFile::ParseUploadReply()
{
    // The service sends the e-mail as the first and the PIN as the second value of a flat
    // object; the key names are not looked at.
    const QString text = DecodeText(ResponseStream);
    QStringList tokens;
    QString token;
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char(':') || c == QLatin1Char('}')) {
            tokens.append(token.trimmed());
            token.clear();
        } else if (c != QLatin1Char('"') && c != QLatin1Char('{')) {
            token += c;
        }
    }
    ReplyEmail = tokens.size() > 1 ? tokens[1] : QString();
    ReplyPin = tokens.size() > 3 ? tokens[3] : QString();
}
