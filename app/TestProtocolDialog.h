#pragma once

#include "device/Testprotocolunit.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QMenu;
class QTabBar;
class QToolButton;
class QTreeWidget;
class TMainForm;

// The protocol files' filter of the file dialogs.
inline constexpr char kProtocolFilter[] = "Test Protocols (*.ptcl)";

// "Test Protocol Dialog": one protocol with its levels as tabs and the current level's steps
// as a list, written to a ".ptcl" file of the Protocols folder.
class TdlgTestProtocol : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgTestProtocol(QWidget *parent = nullptr);

    // Edits the file, or a new protocol when the name is empty; returns when the editor
    // closes, after the main window has reloaded its protocols.
    void LoadProtocolForEdit(const QString &fileName);
    void RefreshProtocolView();
    void RefreshStepList(bool rebuildTabs);

    // Commands (public so tests can act as the user).
    void actnAddStepExecute();
    void actnEditStepExecute();
    void actnInsertStepExecute();
    void actnDeleteStepExecute();
    void actnStepUpExecute();
    void actnStepDownExecute();
    void actnNewLevelExecute();
    void actnEditSetupExecute();
    // Save and Save As: true when the protocol was written.
    bool FileSaveExecute();
    bool FileSaveAsExecute();
    void FileOpenExecute();
    // False when the user wanted the changes saved and they were not: nothing is cleared then.
    bool FileCloseExecute();
    void FileNewExecute();
    void TabsChange(int index);
    void eLevelDescriptionChange();
    void ListViewSelectionChange();

    // Closing the window first runs Close; the window stays when the changes could not be saved.
    void done(int result) override;

    TTestProtocol Protocol;
    QString FileName;
    QString ProtocolsFolder;
    bool Updating = false;
    bool Modified = false;

    QLineEdit *eTitle, *eDescription, *eEquipment, *eLevelDescription;
    QTreeWidget *ListView;
    QTabBar *Tabs;
    QToolButton *btnNewLevel;
    QMenu *PopupMenu;
    QAction *FileNew, *FileOpen, *FileSave, *FileSaveAs, *FileClose;
    QAction *actnEditSetup, *actnNewLevel, *actnAddStep, *actnEditStep, *actnInsertStep, *actnDeleteStep,
        *actnStepUp, *actnStepDown;

private:
    TMainForm *Main() const;
    TTestProtocolLevel &Level();
    int SelectedRow() const;
    // The step dialog set up for this protocol's quantities and units (actnSetupStepDlg).
    class TdlgProtocolStep &SetupStepDialog();
    void MoveSelectedStep(int delta);
    void StepsChanged();
};
