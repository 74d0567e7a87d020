/*
 * Edits one test protocol: the title, description and equipment are shown read-only, each level is
 * a tab, and the current level's steps are rows of a list. Each command changes Protocol, mostly
 * through Level(). It then redraws the widgets with StepsChanged or RefreshProtocolView. Modified
 * marks unsaved edits and FileName is where Save writes. Updating is set while code fills widgets,
 * so that the tab and text signals this raises do not write back into Protocol. The step and setup
 * dialogs are single instances taken from the main window and filled again before each use. Close
 * runs before New and before the window finishes.
 */
#include "TestProtocolDialog.h"

#include "LiveRun.h"
#include "Main.h"
#include "ProtocolStepDialog.h"
#include "TestProtocolSetupDialog.h"

#include "platform/ui/Prompts.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/TextCodec.h"
#include "records/GeneralFunctions.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The header fields are read-only because they change only through the setup dialog opened by
// actnEditSetupExecute.
QLineEdit *ReadOnlyEdit(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

} // namespace

TdlgTestProtocol::TdlgTestProtocol(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Test Protocol Dialog"));
    auto *layout = new QVBoxLayout(this);

    // Wires an action to a handler given as a pointer to member. Save, Save As and Close are
    // connected by hand instead, because their handlers return bool and do not fit the void
    // member-pointer type.
    auto make = [this](const QString &text, void (TdlgTestProtocol::*handler)()) {
        auto *a = new QAction(text, this);
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    FileNew = make(QStringLiteral("&New"), &TdlgTestProtocol::FileNewExecute);
    FileOpen = make(QStringLiteral("&Open"), &TdlgTestProtocol::FileOpenExecute);
    FileSave = new QAction(QStringLiteral("&Save"), this);
    connect(FileSave, &QAction::triggered, this, [this] { FileSaveExecute(); });
    FileSaveAs = new QAction(QStringLiteral("Save &As"), this);
    connect(FileSaveAs, &QAction::triggered, this, [this] { FileSaveAsExecute(); });
    FileClose = new QAction(QStringLiteral("&Close"), this);
    connect(FileClose, &QAction::triggered, this, [this] { FileCloseExecute(); });
    actnEditSetup = make(QStringLiteral("Edit Protocol Setup"), &TdlgTestProtocol::actnEditSetupExecute);
    actnNewLevel = make(QStringLiteral("New Level"), &TdlgTestProtocol::actnNewLevelExecute);
    actnAddStep = make(QStringLiteral("Add Step"), &TdlgTestProtocol::actnAddStepExecute);
    actnEditStep = make(QStringLiteral("Edit Step"), &TdlgTestProtocol::actnEditStepExecute);
    actnInsertStep = make(QStringLiteral("Insert Step"), &TdlgTestProtocol::actnInsertStepExecute);
    actnDeleteStep = make(QStringLiteral("Delete Step"), &TdlgTestProtocol::actnDeleteStepExecute);
    actnStepUp = make(QStringLiteral("Step Up"), &TdlgTestProtocol::actnStepUpExecute);
    actnStepDown = make(QStringLiteral("Step Down"), &TdlgTestProtocol::actnStepDownExecute);

    auto *menuBar = new QMenuBar(this);
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    file->addActions({FileNew, FileOpen, FileSave, FileSaveAs, FileClose});
    QMenu *protocol = menuBar->addMenu(QStringLiteral("&Protocol"));
    protocol->addActions({actnEditSetup, actnNewLevel});
    QMenu *steps = protocol->addMenu(QStringLiteral("Steps"));
    steps->addActions({actnAddStep, actnEditStep, actnInsertStep, actnDeleteStep, actnStepUp, actnStepDown});
    layout->setMenuBar(menuBar);

    auto *toolBar = new QToolBar(this);
    // The toolbar, menus and popup share the same QAction objects, so enabling or disabling an
    // action in ListViewSelectionChange applies in all three places at once.
    toolBar->addActions({FileSave, actnAddStep, actnStepUp, actnStepDown});
    layout->addWidget(toolBar);

    auto *grid = new QGridLayout();
    eTitle = ReadOnlyEdit(this);
    eDescription = ReadOnlyEdit(this);
    eEquipment = ReadOnlyEdit(this);
    grid->addWidget(new QLabel(QStringLiteral("Title"), this), 0, 0);
    grid->addWidget(eTitle, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Description"), this), 1, 0);
    grid->addWidget(eDescription, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Equipment"), this), 2, 0);
    grid->addWidget(eEquipment, 2, 1);
    layout->addLayout(grid);

    auto *tabRow = new QHBoxLayout();
    Tabs = new QTabBar(this);
    Tabs->setExpanding(false);
    btnNewLevel = new QToolButton(this);
    btnNewLevel->setText(QStringLiteral("+"));
    tabRow->addWidget(Tabs);
    tabRow->addWidget(btnNewLevel);
    tabRow->addStretch(1);
    layout->addLayout(tabRow);

    auto *levelRow = new QHBoxLayout();
    levelRow->addWidget(new QLabel(QStringLiteral("Level"), this));
    eLevelDescription = new QLineEdit(this);
    levelRow->addWidget(eLevelDescription, 1);
    layout->addLayout(levelRow);

    // Selection is one whole row at a time and cells cannot be edited in place. A step is edited
    // only through the step dialog, which a double-click opens.
    ListView = new QTreeWidget(this);
    ListView->setRootIsDecorated(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListView, 1);
    PopupMenu = new QMenu(this);
    PopupMenu->addActions({actnAddStep, actnEditStep, actnInsertStep, actnDeleteStep});

    // The "+" button next to the tabs and the New Level menu item run the same handler.
    connect(btnNewLevel, &QToolButton::clicked, this, &TdlgTestProtocol::actnNewLevelExecute);
    connect(Tabs, &QTabBar::currentChanged, this, &TdlgTestProtocol::TabsChange);
    connect(eLevelDescription, &QLineEdit::textChanged, this, &TdlgTestProtocol::eLevelDescriptionChange);
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, &TdlgTestProtocol::actnEditStepExecute);
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, &TdlgTestProtocol::ListViewSelectionChange);
    connect(ListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu->popup(ListView->viewport()->mapToGlobal(p)); });
    resize(520, 420);
    // The list starts empty, so this disables every step command that needs a selected row.
    ListViewSelectionChange();
}

// Uses the parent when it is the main form; otherwise it falls back to the global MainForm.
TMainForm *TdlgTestProtocol::Main() const
{
    if (auto *main = qobject_cast<TMainForm *>(parentWidget()))
        return main;
    return MainForm;
}

// Clamps the index into the bounds of the Levels array, so that index -1 reads level 0. It clamps
// against kMaxProtocolLevels, not against LevelCount.
TTestProtocolLevel &TdlgTestProtocol::Level()
{
    return Protocol.Levels[std::clamp(Protocol.CurrentLevelIndex, 0, kMaxProtocolLevels - 1)];
}

// Returns -1 when nothing is selected. Rows are added only as top-level items and in step order,
// so the row number is the step index.
int TdlgTestProtocol::SelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = ListView->selectedItems();
    return selected.isEmpty() ? -1 : ListView->indexOfTopLevelItem(selected.first());
}

// A file that exists but cannot be read is refused before any widget or state changes. The step
// dialog's workload is zeroed here and Add does not reset it, so the first step added in each
// editing session starts from zeros.
void TdlgTestProtocol::LoadProtocolForEdit(const QString &fileName)
{
    TMainForm *main = Main();
    if (!main)
        return;
    // A missing file starts a new protocol under its name; one that is there but cannot be
    // read is refused, or a later Save would write another protocol over it.
    bool loaded = false;
    if (!fileName.isEmpty()) {
        TFileRead why = TFileRead::Read;
        loaded = Protocol.LoadProtocolFile(ProtocolFileName(fileName), &why);
        if (!loaded && why != TFileRead::Missing) {
            ShowError(main, FileRefusedMessage(ProtocolFileName(fileName), why));
            return;
        }
    }
    TdlgProtocolStep &step = main->Dialog<TdlgProtocolStep>();
    step.Step.Watts = step.Step.Speed = step.Step.Grade = 0;
    step.Step.Time = 0;
    ListView->clear();
    Updating = true;
    Modified = false;
    // With no name, the setup dialog opens at once for a cleared protocol. If the user cancels it,
    // the protocol stays cleared and unmodified.
    if (fileName.isEmpty()) {
        FileName.clear();
        Protocol.ClearProtocol();
        TdlgTestProtocolSetup &setup = main->Dialog<TdlgTestProtocolSetup>();
        setup.Protocol = Protocol;
        if (setup.Execute()) {
            Protocol = setup.Protocol;
            Modified = true;
        }
    } else {
        FileName = ProtocolFileName(fileName);
        // Reached when the file is missing: the protocol is cleared but keeps the name, so Save
        // creates that file.
        if (!loaded)
            Protocol.ClearProtocol();
    }
    RefreshProtocolView();
    Updating = false;
    // Runs the editor. The main window then reloads its protocol files, so a protocol that was
    // created or saved here can be found there.
    Prompter().RunDialog(this);
    main->LiveRun().LoadProtocolFiles();
}

// Keeps the caller's Updating value, so that nested refreshes do not end the outer guard too
// early.
void TdlgTestProtocol::RefreshProtocolView()
{
    const bool was = Updating;
    Updating = true;
    eTitle->setText(Protocol.Title);
    eDescription->setText(Protocol.Description);
    eEquipment->setText(Protocol.Equipment);
    RefreshStepList(true);
    Updating = was;
}

// The columns are Step, then one per quantity in use (watts, speed, grade in that order), then
// Time, Total and Message. For example, a protocol using only watts and grade gets six columns.
void TdlgTestProtocol::RefreshStepList(bool rebuildTabs)
{
    const bool was = Updating;
    Updating = true;
    QStringList headers{QStringLiteral("Step")};
    QList<int> widths{50};
    QList<int> kinds;
    const bool used[] = {Protocol.UseWatts, Protocol.UseSpeed, Protocol.UseGrade};
    for (int kind = pvkWatts; kind <= pvkGrade; ++kind)
        if (used[kind]) {
            kinds.append(kind);
            headers.append(Protocol.QuantityUnitText(kind));
            widths.append(70);
        }
    headers << QStringLiteral("Time") << QStringLiteral("Total") << QStringLiteral("Message");
    widths << 75 << 75 << 100;
    ListView->clear();
    ListView->setColumnCount(int(headers.size()));
    ListView->setHeaderLabels(headers);
    for (int i = 0; i < widths.size(); ++i)
        ListView->setColumnWidth(i, widths[i]);

    // Removing and adding tabs emits currentChanged. Updating is true here, so TabsChange ignores
    // those signals and CurrentLevelIndex is kept.
    if (rebuildTabs) {
        while (Tabs->count() > 0)
            Tabs->removeTab(0);
        for (int i = 0; i < std::clamp(Protocol.LevelCount, 0, kMaxProtocolLevels); ++i)
            Tabs->addTab(FormatC("Level %d", i + 1));
        Tabs->setCurrentIndex(Protocol.CurrentLevelIndex);
    }
    eLevelDescription->setText(Level().Description);

    // The count is clamped to the Steps array size, so a bad StepCount cannot read past the array.
    // Total holds the running sum of the step times.
    const int steps = std::clamp(Level().StepCount, 0, kMaxProtocolSteps);
    for (int i = 0; i < steps; ++i) {
        QStringList row{QString::number(i + 1)};
        for (int kind : kinds)
            row.append(Protocol.ProtocolStepText(i, kind, false));
        row << Protocol.ProtocolStepText(i, pvkSeconds, false) << Protocol.ProtocolStepText(i, pvkCumulativeSeconds, false)
            << Level().Steps[i].Desc;
        ListView->addTopLevelItem(new QTreeWidgetItem(row));
    }
    // The rebuilt list has no selection, so the commands that need a row are disabled again.
    ListViewSelectionChange();
    Updating = was;
}

// Edit, Insert and Delete need a selected row. Up is off for the first row and Down for the last.
// For example, with three rows and the third one selected, Up is enabled and Down is disabled.
void TdlgTestProtocol::ListViewSelectionChange()
{
    const int row = SelectedRow();
    const bool any = row >= 0;
    for (QAction *a : {actnEditStep, actnInsertStep, actnDeleteStep})
        a->setEnabled(any);
    actnStepUp->setEnabled(any && row > 0);
    actnStepDown->setEnabled(any && row < ListView->topLevelItemCount() - 1);
}

// The step dialog shows only the quantities this protocol uses, in the protocol's units, and
// always shows the time.
TdlgProtocolStep &TdlgTestProtocol::SetupStepDialog()
{
    TdlgProtocolStep &step = Main()->Dialog<TdlgProtocolStep>();
    step.ShowWatts = Protocol.UseWatts;
    step.ShowSpeed = Protocol.UseSpeed;
    step.ShowGrade = Protocol.UseGrade;
    step.ShowTime = true;
    step.WattsUnits = Protocol.WattsUnits;
    step.SpeedUnits = Protocol.SpeedUnits;
    step.GradeUnits = Protocol.GradeUnits;
    return step;
}

// Redraws only the list, keeping the tabs; the selection is lost.
void TdlgTestProtocol::StepsChanged()
{
    Modified = true;
    RefreshStepList(false);
}

// Appends a new step after the last one. Cancelling the dialog leaves the level unchanged.
void TdlgTestProtocol::actnAddStepExecute()
{
    TdlgProtocolStep &step = SetupStepDialog();
    step.StepNumber = Level().StepCount + 1;
    if (!step.Execute())
        return;
    const TWorkLoad &s = step.Step;
    Level().AddStep(s.Watts, s.Speed, s.Grade, s.Time, s.Desc);
    StepsChanged();
}

void TdlgTestProtocol::actnEditStepExecute()
{
    const int row = SelectedRow();
    // The row is checked against StepCount because the dialog's result is written back into
    // Steps[row].
    if (row < 0 || row >= Level().StepCount)
        return;
    TdlgProtocolStep &step = SetupStepDialog();
    step.StepNumber = row + 1;
    step.Step = Level().Steps[row];
    if (!step.Execute())
        return;
    Level().Steps[row] = step.Step;
    StepsChanged();
}

// Inserts the new step at the selected row, pushing the steps from that row on one place down.
// With row 2 selected, the dialog shows step 3.
void TdlgTestProtocol::actnInsertStepExecute()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    TdlgProtocolStep &step = SetupStepDialog();
    step.StepNumber = row + 1;
    if (!step.Execute())
        return;
    const TWorkLoad &s = step.Step;
    Level().InsertStep(row, s.Watts, s.Speed, s.Grade, s.Time, s.Desc);
    StepsChanged();
}

void TdlgTestProtocol::actnDeleteStepExecute()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    Level().DeleteStep(row);
    StepsChanged();
}

// delta is -1 for Up and +1 for Down. Because Up and Down are disabled at the ends of the list, a
// move never runs off it.
void TdlgTestProtocol::MoveSelectedStep(int delta)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    Level().MoveStep(row, delta);
    StepsChanged();
}

void TdlgTestProtocol::actnStepUpExecute()
{
    MoveSelectedStep(-1);
}

void TdlgTestProtocol::actnStepDownExecute()
{
    MoveSelectedStep(1);
}

// Adds a level and rebuilds the tabs, with the guard set so that the tab rebuild does not run
// TabsChange.
void TdlgTestProtocol::actnNewLevelExecute()
{
    Updating = true;
    Protocol.AddProtocolLevel();
    RefreshStepList(true);
    Updating = false;
}

void TdlgTestProtocol::TabsChange(int index)
{
    // Ignores signals raised during refreshes, and index -1, which QTabBar emits when its last tab
    // is removed.
    if (Updating || index < 0)
        return;
    Updating = true;
    Protocol.CurrentLevelIndex = index;
    RefreshStepList(false);
    Updating = false;
}

// Writes the user's typing into the current level. It is skipped while a refresh sets the text.
void TdlgTestProtocol::eLevelDescriptionChange()
{
    if (!Updating)
        Level().Description = eLevelDescription->text();
}

// The setup dialog works on a copy. Only OK copies it back, and then the header and the columns
// are redrawn, since the quantities and units may have changed.
void TdlgTestProtocol::actnEditSetupExecute()
{
    TdlgTestProtocolSetup &setup = Main()->Dialog<TdlgTestProtocolSetup>();
    setup.Protocol = Protocol;
    if (!setup.Execute())
        return;
    Protocol = setup.Protocol;
    RefreshProtocolView();
    Modified = true;
}

bool TdlgTestProtocol::FileSaveExecute()
{
    // With no name yet, Save As asks for one and comes back here once a name is chosen.
    if (FileName.isEmpty())
        return FileSaveAsExecute();
    // A failed write is told, and the changes stay marked as unsaved.
    if (!Protocol.SaveProtocolFile(FileName)) {
        ShowError(this, QStringLiteral("The protocol could not be saved to ") + ProtocolFileName(FileName) + QLatin1Char('.'));
        return false;
    }
    Modified = false;
    return true;
}

bool TdlgTestProtocol::FileSaveAsExecute()
{
    const bool proposed = FileName.isEmpty();
    // Proposes a name made from the title with the characters that are invalid in file names
    // removed, plus ".ptcl". A relative name is shown inside ProtocolsFolder.
    if (proposed)
        FileName = RemoveInvalidFileNameChars(Protocol.Title) + QStringLiteral(".ptcl");
    const QString shown = QFileInfo(FileName).isRelative() ? QDir(ProtocolsFolder).filePath(FileName) : FileName;
    const QString chosen = AskSaveFileName(this, QStringLiteral("Save As"), QString::fromLatin1(kProtocolFilter), shown);
    // On cancel, only a proposed name is dropped. A name the protocol already had is kept.
    if (chosen.isEmpty()) {
        if (proposed)
            FileName.clear();
        return false;
    }
    FileName = ProtocolFileName(chosen);
    return FileSaveExecute();
}

void TdlgTestProtocol::FileOpenExecute()
{
    const QStringList files = AskOpenFileNames(this, QStringLiteral("Open"), QString::fromLatin1(kProtocolFilter), ProtocolsFolder, false);
    if (files.isEmpty())
        return;
    // A file that cannot be read leaves the protocol and its name as they were, so that Save
    // never writes this protocol over the file chosen.
    TFileRead why = TFileRead::Read;
    if (!Protocol.LoadProtocolFile(files.first(), &why)) {
        ShowError(this, FileRefusedMessage(files.first(), why));
        return;
    }
    // Sets the name and redraws, then clears Modified, because a protocol just loaded has nothing
    // unsaved.
    Updating = true;
    FileName = files.first();
    RefreshProtocolView();
    Modified = false;
    Updating = false;
}

bool TdlgTestProtocol::FileCloseExecute()
{
    // Answering No discards the changes. Answering Yes with a failed save returns false, and
    // nothing is cleared then.
    if (Modified && AskYesNo(this, QStringLiteral("Do you want to save the changes to this file?")) && !FileSaveExecute())
        return false;
    Updating = true;
    Protocol.ClearProtocol();
    RefreshProtocolView();
    FileName.clear();
    Modified = false;
    Updating = false;
    return true;
}

// After closing, the setup dialog opens for the cleared protocol, and OK there marks it as
// modified.
void TdlgTestProtocol::FileNewExecute()
{
    if (!FileCloseExecute())
        return;
    Modified = false;
    actnEditSetupExecute();
}

// Every way of closing the dialog ends here, so closing always asks about unsaved changes. If the
// save fails, the dialog stays open.
void TdlgTestProtocol::done(int result)
{
    if (!FileCloseExecute())
        return;
    QDialog::done(result);
}
