#include "HelpFile.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
bool (*g_opener)(const QString &) = nullptr;
}

bool HtmlHelpLoad()
{
    return true;
}

void HtmlHelpUnload()
{
}

bool OpenDocument(const QString &path)
{
    if (g_opener)
        return g_opener(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetDocumentOpener(bool (*opener)(const QString &path))
{
    g_opener = opener;
}

void OpenHelpFile(const QString &path)
{
    OpenDocument(path);
}
