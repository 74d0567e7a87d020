#include "UpdateCheck.h"

#include "HttpClients.h"
#include "ProgramVersion.h"
#include "platform/core/DateTime.h"
#include "platform/core/NumberFormat.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Prompts.h"

#include <QDir>
#include <QWidget>
#include <climits>
#include <memory>
#include <cstdio>

QString UnescapeSlashes(const QString &text)
{
    QString result = text;
    return result.replace(QStringLiteral("\\/"), QStringLiteral("/"));
}

std::optional<int> ParseVersion(const QString &text)
{
    int a = 0, b = 0, c = 0;
    const QByteArray bytes = text.toLatin1();
    if (std::sscanf(bytes.constData(), "%d.%d.%d", &a, &b, &c) != 3)
        return std::nullopt;
    const long long value = (static_cast<long long>(a) * 100 + b) * 1000 + c;
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

bool IsNewerVersion(const QString &current, const QString &offered)
{
    const std::optional<int> cur = ParseVersion(current);
    const std::optional<int> off = ParseVersion(offered);
    return cur && off && *off > *cur;
}

QString InstallerFolder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

namespace {

const QString kCommunicationError = QStringLiteral(
    "There was a problem communicating with the update server.  "
    "Please check your internet connection and try again later.");

// Makes every request unique, so no cache on the way hands out an old installer.
QString RequestStamp()
{
    int year, month, day, hour, minute, second, msec;
    const TDateTime now = Now();
    DecodeDate(now, year, month, day);
    DecodeTime(now, hour, minute, second, msec);
    return FormatC("%04d%02d%02d%02d%02d%02d%03d", year, month, day, hour, minute, second, msec);
}

enum class TDownload { Saved, Failed, FileFailed };

TDownload DownloadInstaller(const QString &url, const QString &path)
{
    // Only over https: the installer is run by the user, so its origin must be certain.
    if (!IsHttpsUrl(url))
        return TDownload::Failed;
    THttpClient http;
    http.RequireTls12 = true;
    http.ReadTimeout = 10000;
    http.ContentType = QStringLiteral("application/json,text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    http.UserAgent = kUserAgent;
    http.FollowRedirects = true;
    if (http.GetToFile(url + QStringLiteral("?q=") + RequestStamp(), path) && http.ResponseCode() == 200)
        return TDownload::Saved;
    return http.FileFailed() ? TDownload::FileFailed : TDownload::Failed;
}

// What the version reply means for the user: an offer, a note, or a communication error.
bool ActOnVersionReply(QWidget *parent, const THTTPVersionCheck &check, bool silent)
{
    bool error = false;
    bool asked = false;   // the user chose to download; from here on failures are told
    if (check.ResponseCode != 200) {
        error = true;
    } else {
        const QString latest = check.LatestVersion();
        const QString url = UnescapeSlashes(check.UpdateUrl());
        if (!ParseVersion(latest)) {
            // Not a version: the service is not answering what we asked.
            error = true;
        } else if (!IsNewerVersion(QString::fromLatin1(kProgramVersion), latest)) {
            if (!silent)
                ShowInformation(parent, QStringLiteral("Your software is already up to date."));
        } else if (url.isEmpty()) {
            error = true;
        } else if (Prompter().Ask(parent, PromptKind::Information, QString(),
                                  QStringLiteral("Update available, Version: ") + latest + QStringLiteral("  Update now?"),
                                  PromptYes | PromptNo) == PromptYes) {
            asked = true;
            const QString path = QDir(InstallerFolder()).filePath(kInstallerFileName);
            switch (DownloadInstaller(url, path)) {
            case TDownload::Saved:
                ShowInformation(parent, QStringLiteral("The update was saved as %1.  Close the program and run it to install the update.")
                                            .arg(QDir::toNativeSeparators(path)));
                break;
            case TDownload::FileFailed:
                ShowError(parent, QStringLiteral("The update could not be saved as %1.").arg(QDir::toNativeSeparators(path)));
                return true;
            case TDownload::Failed:
                error = true;
                break;
            }
        }
    }
    if (error && (!silent || asked))
        ShowError(parent, kCommunicationError);
    return error;
}

} // namespace

bool CheckForUpdates(QWidget *parent, const QString &serviceUrl, bool silent)
{
    if (!IsHttpsUrl(serviceUrl)) {
        if (!silent)
            ShowError(parent, NotHttpsMessage(serviceUrl));
        return true;
    }
    THTTPVersionCheck check(serviceUrl + kVersionPath);
    check.CheckVersion(kProductCode);
    return ActOnVersionReply(parent, check, silent);
}

void StartSilentUpdateCheck(QWidget *parent, const QString &serviceUrl)
{
    if (!IsHttpsUrl(serviceUrl))
        return;
    auto check = std::make_shared<THTTPVersionCheck>(serviceUrl + kVersionPath);
    // The check lives as long as its request: it goes with the request, answered or dropped.
    check->StartCheckVersion(kProductCode, parent, [parent, check] { ActOnVersionReply(parent, *check, true); });
}
