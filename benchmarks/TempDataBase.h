#pragma once

#include "platform/core/ProgramFolder.h"
#include "records/TarvexDataModule.h"

#include <QFile>
#include <QTemporaryDir>

// A database file beside a temporary program folder, for the life of the object: a fresh
// one, or a copy of a given file (see StoredTestsFile).
class TempDataBase
{
public:
    explicit TempDataBase(const QString &copyOf = QString()) : m_previous(ProgramFolder())
    {
        SetProgramFolder(m_dir.path());
        const bool copied = copyOf.isEmpty() || QFile::copy(copyOf, DataBaseFilePath());
        m_open = copied && DBase->OpenProgramDataBase();
    }
    ~TempDataBase()
    {
        DBase->Close();
        SetProgramFolder(m_previous);
    }
    bool ok() const { return m_open; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    bool m_open = false;
};
