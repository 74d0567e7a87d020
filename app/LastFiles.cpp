#include "LastFiles.h"

#include "platform/core/NumberFormat.h"
#include "platform/core/ProgramFolder.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace {
// A menu caption for a path: the bare name beside the program, else the path, cut in the
// middle when long.
QString MenuFileName(const QString &path)
{
    const QFileInfo info(path);
    if (QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(ProgramFolder()))
        return info.fileName();
    if (path.size() <= 74)
        return path;
    return QStringLiteral("/.../") + info.fileName();
}
}

TLastFiles::TLastFiles()
{
    Clear();
}

void TLastFiles::Clear()
{
    Files.clear();
    Descriptions.clear();
    ActionCount = 0;
    ActionsEnabled = true;
    ActionsVisible = true;
    FileNameHints = true;
}

void TLastFiles::AddAction(QAction *action)
{
    if (ActionCount < kMaxActions)
        Actions[ActionCount++] = action;
}

void TLastFiles::SetEnabled(bool value)
{
    ActionsEnabled = value;
    for (int i = 0; i < ActionCount; ++i)
        Actions[i]->setEnabled(value);
}

void TLastFiles::SetVisible(bool value)
{
    ActionsVisible = value;
    for (int i = 0; i < ActionCount; ++i)
        Actions[i]->setVisible(value && i < Files.size());
}

void TLastFiles::UpdateActions()
{
    for (int i = 0; i < ActionCount; ++i) {
        Actions[i]->setVisible(false);
        Actions[i]->setData(i);
    }
    for (int i = 0; i < Files.size() && i < ActionCount; ++i) {
        const QString &desc = Descriptions[i];
        QAction *a = Actions[i];
        a->setText(FormatC("%d  ", i + 1) + (desc.isEmpty() ? MenuFileName(Files[i]) : desc));
        a->setVisible(ActionsVisible);
        a->setEnabled(ActionsEnabled);
        const QString hint = FileNameHints ? Files[i] : QString();
        a->setStatusTip(hint);
        a->setToolTip(hint.isEmpty() ? a->text() : hint);
    }
}

int TLastFiles::IndexOf(const QString &fileName) const
{
    for (int i = 0; i < Files.size(); ++i)
        if (Files[i].compare(fileName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TLastFiles::AddFile(const QString &fileName, const QString &description)
{
    const int k = IndexOf(fileName);
    if (k >= 0) {
        Files.removeAt(k);
        Descriptions.removeAt(k);
    }
    Files.prepend(fileName);
    Descriptions.prepend(description);
    UpdateActions();
}

QString TLastFiles::SelectFile(int n)
{
    const QString file = Files.value(n);
    const QString description = Descriptions.value(n);
    if (n < 0 || n >= Files.size())
        return QString();
    AddFile(file, description);
    return file;
}

void TLastFiles::Load(const QString &)
{
    Files.clear();
    Descriptions.clear();
    UpdateActions();
}

void TLastFiles::Save(const QString &) const
{
}
