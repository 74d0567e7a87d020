/*
 * Lists the workout files in the program's Plans folder, filtered by type, previews the selected
 * one, and lets the user create, edit or copy workouts through the designer dialog.
 * RefreshWorkoutList reads every .rzx file, fills the list and collects TypeList, which
 * actnUpdateTypeFilterExecute turns into the filter choices. Selecting a row loads its file into
 * CurrentWorkout and SelectedFile; the caller reads these after OK, and Edit and Copy start from
 * them. After a save the library is reread and the saved file selected again. m_filling marks
 * filter changes made by the program so they do not reread the list.
 */
#include "WorkoutBrowserDialog.h"

#include "DialogButtons.h"
#include "WorkOutDesignerDialog.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Chart.h"
#include "platform/ui/DialogOwner.h"
#include "platform/ui/Prompts.h"
#include "records/GeneralFunctions.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>

TdlgWorkoutBrowser::TdlgWorkoutBrowser(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgWorkoutBrowser"));
    setWindowTitle(QStringLiteral("Browse Workouts"));
    resize(600, 520);
    LibraryFolder = ProgramFilePath(QStringLiteral("Plans")) + QLatin1Char('/');
    // The folder is created up front so that listing and saving always have a place to work.
    QDir().mkpath(LibraryFolder);

    auto *box = new QVBoxLayout(this);
    auto *bar = new QToolBar;
    actnNewWorkout = bar->addAction(QStringLiteral("New"));
    actnEditWorkout = bar->addAction(QStringLiteral("Edit"));
    actnCopyWorkout = bar->addAction(QStringLiteral("Copy"));
    actnNewWorkout->setObjectName(QStringLiteral("actnNewWorkout"));
    actnEditWorkout->setObjectName(QStringLiteral("actnEditWorkout"));
    actnCopyWorkout->setObjectName(QStringLiteral("actnCopyWorkout"));
    bar->addSeparator();
    cbFilterType = new QComboBox;
    cbFilterType->setObjectName(QStringLiteral("cbFilterType"));
    cbFilterType->setMinimumWidth(120);
    cbFilterType->addItem(QStringLiteral("All"));
    bar->addWidget(cbFilterType);
    box->addWidget(bar);

    auto *split = new QSplitter(Qt::Vertical);
    WorkOutList = new QTreeWidget;
    WorkOutList->setObjectName(QStringLiteral("WorkOutList"));
    WorkOutList->setRootIsDecorated(false);
    WorkOutList->setSelectionBehavior(QAbstractItemView::SelectRows);
    WorkOutList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WorkOutList->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Time"), QStringLiteral("Type"),
                                  QStringLiteral("Filename")});
    WorkOutList->setColumnWidth(colTitle, 200);
    WorkOutList->setColumnWidth(colTime, 50);
    WorkOutList->setColumnWidth(colType, 75);
    WorkOutList->setColumnWidth(colFilename, 130);
    WorkOutList->setSortingEnabled(true);
    // Sorting reorders the rows, so a row's file is always found through its Filename column,
    // never through its position.
    WorkOutList->sortByColumn(colTitle, Qt::AscendingOrder);
    split->addWidget(WorkOutList);
    chartPlan1 = new TChart;
    chartPlan1->setObjectName(QStringLiteral("chartPlan1"));
    chartPlan1->BottomAxis()->setTitleText(QStringLiteral("Time"));
    Preview = MakeWorkoutChart(chartPlan1, false);
    chartPlan1->setMinimumHeight(180);
    // The preview stays hidden until a workout has loaded.
    chartPlan1->hide();
    split->addWidget(chartPlan1);
    split->setSizes({260, 220});
    box->addWidget(split, 1);
    box->addWidget(MakeOkCancelButtons(this));

    connect(actnNewWorkout, &QAction::triggered, this, [this]() { actnNewWorkoutExecute(); });
    connect(actnEditWorkout, &QAction::triggered, this, [this]() { actnEditWorkoutExecute(); });
    connect(actnCopyWorkout, &QAction::triggered, this, [this]() { actnCopyWorkoutExecute(); });
    connect(cbFilterType, &QComboBox::currentIndexChanged, this, [this]() { cbFilterTypeChange(); });
    connect(WorkOutList, &QTreeWidget::itemSelectionChanged, this, [this]() {
        const QList<QTreeWidgetItem *> selected = WorkOutList->selectedItems();
        // Clearing the list also raises this signal with nothing selected, which is ignored.
        if (!selected.isEmpty())
            WorkOutListSelectItem(selected.first());
    });
}

void TdlgWorkoutBrowser::SetEditCopyEnabled(bool enabled)
{
    actnEditWorkout->setEnabled(enabled);
    actnCopyWorkout->setEnabled(enabled);
}

// The program sets the filter without it counting as the user's choice.
void TdlgWorkoutBrowser::ResetFilter()
{
    m_filling = true;
    cbFilterType->setCurrentIndex(0);
    m_filling = false;
}

bool TdlgWorkoutBrowser::Execute()
{
    // The order matters: the filter goes back to "All" so the refresh lists every file, and the
    // types gathered by that refresh then become the filter choices.
    ResetFilter();
    RefreshWorkoutList();
    actnUpdateTypeFilterExecute();
    // Nothing is chosen until a row loads, so OK without a selection leaves CurrentWorkout
    // cleared.
    CurrentWorkout.Clear();
    chartPlan1->hide();
    SetEditCopyEnabled(false);
    return Prompter().RunDialog(this) == QDialog::Accepted;
}

void TdlgWorkoutBrowser::RefreshWorkoutList()
{
    m_filling = true;
    WorkOutList->clear();
    m_filling = false;
    TypeList.clear();
    const QString filter = cbFilterType->currentText();
    // An index of -1, meaning an empty combo, is treated as "All".
    const bool all = cbFilterType->currentIndex() < 0 || filter == QLatin1String("All");
    const QStringList names = QDir(LibraryFolder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (QFileInfo(name).suffix() != QLatin1String("rzx"))
            continue;
        TSingleWorkoutPlan w;
        w.LoadWorkoutFile(LibraryFolder + name);
        // The filter matches the type exactly, case included.
        if (all || filter == w.Type) {
            auto *item = new QTreeWidgetItem;
            item->setText(colTitle, w.Title);
            item->setText(colTime, FormatFloat(QStringLiteral("0"), w.WorkoutMinutes()));
            item->setText(colType, w.Type);
            item->setText(colFilename, name);
            WorkOutList->addTopLevelItem(item);
        }
        // Every file's type is gathered, shown or not, so a filtered list still offers all types.
        // Types that differ only in case appear once, in the first spelling met.
        bool known = false;
        for (const QString &t : TypeList)
            known = known || t.compare(w.Type, Qt::CaseInsensitive) == 0;
        if (!known)
            TypeList.append(w.Type);
    }
}

void TdlgWorkoutBrowser::actnUpdateTypeFilterExecute()
{
    m_filling = true;
    cbFilterType->clear();
    cbFilterType->addItem(QStringLiteral("All"));
    cbFilterType->addItems(TypeList);
    // Rebuilding under m_filling keeps the clear and the refill from rereading the folder.
    cbFilterType->setCurrentIndex(0);
    m_filling = false;
}

void TdlgWorkoutBrowser::cbFilterTypeChange()
{
    if (!m_filling)
        RefreshWorkoutList();
}

void TdlgWorkoutBrowser::WorkOutListSelectItem(QTreeWidgetItem *item)
{
    // Edit and Copy are enabled as soon as a row is chosen, before its file is read.
    SetEditCopyEnabled(true);
    const QString path = LibraryFolder + item->text(colFilename);
    // A file that cannot be read or holds no workout is refused: the workout shown stays,
    // and is never taken for that file. One that is gone meanwhile is passed over.
    TSingleWorkoutPlan loaded;
    TFileRead why = TFileRead::Read;
    if (!loaded.LoadWorkoutFile(path, &why)) {
        if (why != TFileRead::Missing)
            ShowError(this, FileRefusedMessage(path, why));
        return;
    }
    CurrentWorkout = loaded;
    chartPlan1->show();
    DrawWorkoutChart(CurrentWorkout, Preview, nullptr, ZoneColors, false);
    // SelectedFile changes only with a workout that loaded.
    SelectedFile = path;
}

void TdlgWorkoutBrowser::SelectWorkoutFile(const QString &file)
{
    // Matching uses the file name alone, so any folder part of the argument is ignored.
    const QString name = QFileInfo(file).fileName();
    for (int i = 0; i < WorkOutList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = WorkOutList->topLevelItem(i);
        const bool match = item->text(colFilename) == name;
        item->setSelected(match);
        if (match) {
            // Making the row current with selection raises itemSelectionChanged, which loads and
            // previews the file. When no row matches, nothing ends up selected.
            WorkOutList->setCurrentItem(item, 0, QItemSelectionModel::Select);
            SetEditCopyEnabled(true);
        }
    }
}

QString TdlgWorkoutBrowser::SaveToLibrary(const TSingleWorkoutPlan &workout, const QString &fileName)
{
    QString name;
    if (fileName.isEmpty()) {
        // For example, title "Intervals", 30 minutes and type "Run" give the stem "Intervals 30
        // Run"; an empty title or type becomes "NoName" or "None".
        const QString stem = RemoveInvalidFileNameChars(
            (workout.Title.isEmpty() ? QStringLiteral("NoName") : workout.Title) + QLatin1Char(' ') +
            FormatFloat(QStringLiteral("0"), workout.WorkoutMinutes()) + QLatin1Char(' ') +
            (workout.Type.isEmpty() ? QStringLiteral("None") : workout.Type));
        name = stem + QStringLiteral(".rzx");
        // A generated name never lands on a workout already in the library.
        for (int n = 0; QFileInfo::exists(LibraryFolder + name); ++n)
            name = stem + FormatC(" (%d)", n) + QStringLiteral(".rzx");
    } else {
        // A given name is reduced to its file name and written in the library folder, replacing
        // the file there.
        name = QFileInfo(fileName).fileName();
    }
    if (!workout.SaveWorkoutFile(LibraryFolder + name)) {
        ShowError(this, QStringLiteral("The workout could not be saved as ") + LibraryFolder + name);
        // An empty result tells the callers that the save failed.
        return QString();
    }
    return name;
}

bool TdlgWorkoutBrowser::Design(const TSingleWorkoutPlan &workout)
{
    // The list is reread first so the designer's type box gets the library's current types; this
    // also clears the list's selection.
    RefreshWorkoutList();
    // The edited workout is read back afterwards from the Workout of the dialog that the owner
    // returns.
    return TDialogOwner::Of(this).Dialog<TdlgWorkPlan>().Execute(workout, TypeList);
}

// After a workout was written: the list shows the whole library again.
void TdlgWorkoutBrowser::ShowSavedLibrary()
{
    SetEditCopyEnabled(false);
    ResetFilter();
    RefreshWorkoutList();
    actnUpdateTypeFilterExecute();
}

void TdlgWorkoutBrowser::actnNewWorkoutExecute()
{
    TSingleWorkoutPlan w;
    w.Title = QStringLiteral("New Workout");
    if (!Design(w))
        return;
    const QString name = SaveToLibrary(TDialogOwner::Of(this).Dialog<TdlgWorkPlan>().Workout, QString());
    // If the save fails, SelectedFile keeps the file selected before, and that file is selected
    // again.
    if (!name.isEmpty())
        SelectedFile = LibraryFolder + name;
    ShowSavedLibrary();
    SelectWorkoutFile(SelectedFile);
}

void TdlgWorkoutBrowser::DesignSelected(bool asCopy)
{
    // Edit and Copy need the selected file to still be on disk.
    if (!QFileInfo(SelectedFile).isFile())
        return;
    if (Design(CurrentWorkout)) {
        // Edit writes back under the selected file's name; Copy writes under a generated name and
        // moves the selection to the new file.
        const QString name = SaveToLibrary(TDialogOwner::Of(this).Dialog<TdlgWorkPlan>().Workout, asCopy ? QString() : SelectedFile);
        if (asCopy && !name.isEmpty())
            SelectedFile = LibraryFolder + name;
        ShowSavedLibrary();
    }
    // Design's refresh cleared the selection, so the file is selected again whether or not the
    // designer was accepted.
    SelectWorkoutFile(SelectedFile);
}

void TdlgWorkoutBrowser::actnEditWorkoutExecute()
{
    DesignSelected(false);
}

void TdlgWorkoutBrowser::actnCopyWorkoutExecute()
{
    DesignSelected(true);
}
