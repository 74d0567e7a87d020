// Arbitrary bytes as the results service's replies: the update check's JSON reply and the
// version text and address taken from it, the upload reply, and a version text as it is
// compared (the program's own version against the offered one, the device's version text).
#include "app/HttpClients.h"
#include "app/ProgramVersion.h"
#include "app/UpdateCheck.h"
#include "platform/core/TextCodec.h"
#include "records/GeneralFunctions.h"

#include <QUrl>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));

    // The update check, as it reads a reply that came with status 200.
    THTTPVersionCheck check(QStringLiteral("https://127.0.0.1/api/v1/version"));
    check.ReplyText = DecodeText(body);
    check.Json.Parse(check.ReplyText);
    check.ResponseCode = 200;
    if (check.Json.Keys.size() != check.Json.Values.size())
        std::abort();
    const QString latest = check.LatestVersion();
    const QString url = UnescapeSlashes(check.UpdateUrl());
    if (ParseVersion(latest))
        (void)IsNewerVersion(QString::fromLatin1(kProgramVersion), latest);
    (void)QUrl(url, QUrl::TolerantMode).scheme();

    // The upload reply.
    THTTPPostFile post(QStringLiteral("https://127.0.0.1/api/v1/results"));
    post.ResponseStream = body;
    post.ResponseCode = 200;
    post.ParseUploadReply();
    (void)post.Succeeded();

    // The whole input as a version text: offered by the service, and sent by the device.
    const QString text = DecodeText(body);
    (void)IsNewerVersion(text, QString::fromLatin1(kProgramVersion));
    (void)VersionToNumber(text);
    return 0;
}
