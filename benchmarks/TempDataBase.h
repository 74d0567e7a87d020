#pragma once

#include "platform/core/ProgramFolder.h"
#include "records/TarvexDataModule.h"

#include <QTemporaryDir>

// A fresh database file beside a temporary program folder, for the life of the object.
class TempDataBase
{
public:
    TempDataBase() : m_previous(ProgramFolder())
    {
        SetProgramFolder(m_dir.path());
        m_open = DBase->OpenProgramDataBase();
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
