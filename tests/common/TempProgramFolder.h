#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the program folder at a fresh temporary folder for the lifetime of the object,
// so a test's database, settings and files never touch the build tree.
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
