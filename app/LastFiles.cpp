#include "LastFiles.h"

#include "platform/core/NumberFormat.h"
#include "platform/core/ProgramFolder.h"
#include "records/GeneralFunctions.h"
#include "records/TarvexDataModule.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace {
QString FileKey(int n)
{
    return FormatC("%d_file", n);
}

QString DescKey(int n)
{
    return FormatC("%d_desc", n);
}

// The volume part of a stored name must be there before the file itself is looked at,
// so an entry on a missing drive or share is dropped without touching it.
bool VolumeExists(const QString &fileName)
{
    if (!QDir::isAbsolutePath(fileName))
        return false;
    const QFileInfo info(fileName);
    return QFileInfo(info.absolutePath()).isDir();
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
        a->setText(FormatC("%d  ", i + 1) + (desc.isEmpty() ? ShortenFileName(Files[i]) : desc));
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
    if (n < 0 || n >= Files.size())
        return QString();
    const QString file = Files[n];
    const QString description = Descriptions[n];
    AddFile(file, description);
    return file;
}

void TLastFiles::Load(const QString &section)
{
    Files.clear();
    Descriptions.clear();
    for (int n = 1; n <= kMaxActions; ++n) {
        const QString file = DBase->ReadSettingString(section, FileKey(n), QString());
        const QString description = DBase->ReadSettingString(section, DescKey(n), QString());
        if (file.isEmpty() || !VolumeExists(file) || IndexOf(file) >= 0 || !QFileInfo::exists(file))
            continue;
        Files.append(file);
        Descriptions.append(description);
    }
    UpdateActions();
}

void TLastFiles::Save(const QString &section) const
{
    for (int n = 1; n <= kMaxActions; ++n) {
        if (n <= Files.size()) {
            DBase->WriteSettingString(section, FileKey(n), Files[n - 1]);
            DBase->WriteSettingString(section, DescKey(n), Descriptions[n - 1]);
        } else {
            // Keys past the list's end would bring dropped entries back at a later start.
            DBase->DeleteSetting(section, FileKey(n));
            DBase->DeleteSetting(section, DescKey(n));
        }
    }
}
