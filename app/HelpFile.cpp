#include "HelpFile.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
void (*g_opener)(const QString &) = nullptr;
}

bool HtmlHelpLoad()
{
    return true;
}

void HtmlHelpUnload()
{
}

void OpenHelpFile(const QString &path)
{
    if (g_opener) {
        g_opener(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetHelpOpener(void (*opener)(const QString &path))
{
    g_opener = opener;
}
