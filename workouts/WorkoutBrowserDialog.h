#pragma once

#include "WorkoutChart.h"
#include "Workoutplans.h"

#include <QDialog>

class QAction;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

// "Browse Workouts": the workout library, the ".rzx" files of the "Plans" folder beside
// the program, with a type filter, a preview and New, Edit and Copy.
class TdlgWorkoutBrowser : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgWorkoutBrowser(QWidget *parent);

    // On OK the workout last selected is in CurrentWorkout (empty when none was).
    bool Execute();

    void RefreshWorkoutList();
    void actnUpdateTypeFilterExecute();
    void cbFilterTypeChange();
    void WorkOutListSelectItem(QTreeWidgetItem *item);
    // Selects the rows of that file (a path or a file name) and deselects the others.
    void SelectWorkoutFile(const QString &file);
    // Writes the workout into the library under that file name, or under a new name made
    // from its title, minutes and type when the name is empty; gives the name used, or an
    // empty text when the file could not be written (the user has been told).
    QString SaveToLibrary(const TSingleWorkoutPlan &workout, const QString &fileName);
    void actnNewWorkoutExecute();
    void actnEditWorkoutExecute();
    void actnCopyWorkoutExecute();

    QString LibraryFolder;
    QString SelectedFile;
    TSingleWorkoutPlan CurrentWorkout;
    QStringList TypeList;
    TColor ZoneColors[5] = {0x800000, 0xFF0000, 0x00FF00, 0x00FFFF, 0x0000FF};

    QTreeWidget *WorkOutList = nullptr;
    QComboBox *cbFilterType = nullptr;
    QAction *actnNewWorkout = nullptr;
    QAction *actnEditWorkout = nullptr;
    QAction *actnCopyWorkout = nullptr;
    TChart *chartPlan1 = nullptr;
    TWorkoutChart Preview;

    enum Column { colTitle, colTime, colType, colFilename };

private:
    void SetEditCopyEnabled(bool enabled);
    void ResetFilter();
    // Runs the designer on the current workout; true on OK.
    bool Design(const TSingleWorkoutPlan &workout);
    // Edit (the selected file rewritten) or Copy (written under a new name).
    void DesignSelected(bool asCopy);
    void ShowSavedLibrary();
    bool m_filling = false;
};
