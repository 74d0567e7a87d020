#pragma once

#include <QString>
#include <QStringList>

class QAction;

// Recently used files, most recent first, each with a description; shown as up to 20
// menu actions and kept in the settings under a section the caller names.
class TLastFiles
{
public:
    static constexpr int kMaxActions = 20;

    TLastFiles();

    void Clear();
    void AddAction(QAction *action);
    void SetEnabled(bool value);
    void SetVisible(bool value);
    void UpdateActions();
    void AddFile(const QString &fileName, const QString &description);
    // Moves entry n (from 0) to the top and gives its file name; n must name an entry.
    QString SelectFile(int n);
    void Load(const QString &section);
    void Save(const QString &section) const;

    int Count() const { return Files.size(); }

    int ActionCount = 0;
    QAction *Actions[kMaxActions] = {};
    QStringList Files;
    QStringList Descriptions;
    bool ActionsEnabled = true;
    bool ActionsVisible = true;
    bool FileNameHints = true;

private:
    int IndexOf(const QString &fileName) const;
};
