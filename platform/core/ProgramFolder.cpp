#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}
}

QString ProgramFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void SetProgramFolder(const QString &folder)
{
    overrideFolder() = folder;
}

QString ProgramFilePath(const QString &name)
{
    return QDir(ProgramFolder()).filePath(name);
}

QString ProgramNamedFile(const QString &extension)
{
    const QString executable = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return ProgramFilePath(QFileInfo(executable).completeBaseName() + extension);
}
