#pragma once

#include "app/LastFiles.h"
#include "platform/ui/TColor.h"
#include "workouts/WorkOutZoneDialog.h"
#include "workouts/Workoutplans.h"

class TDBase;
class TMainForm;
class TPatientInformation;
struct TAnalysisSettings;

// The window's workout planning: the heart-rate zone settings, the workout plan in hand with its
// design and print commands, the recent plan files and the report style. The window owns it and
// its workout commands delegate to it.
class TWorkoutCommands
{
public:
    explicit TWorkoutCommands(TMainForm &form);
    TWorkoutCommands(const TWorkoutCommands &) = delete;
    TWorkoutCommands &operator=(const TWorkoutCommands &) = delete;

    // The settings, first-run values included, in the window's order of its other settings.
    void SetDefaults();
    void ReadSettings(TDBase &db);
    void WriteSettings(TDBase &db) const;
    // The settings section of the recent plan files: one list, not keys of their own.
    static QString RecentPlansSection();

    // The heart-rate zones of test by the zone settings.
    void CalcZones(TPatientInformation &test) const;
    // The zone settings into the analysis settings.
    void FillZoneSettings(TAnalysisSettings &analysis) const;
    // The zone colours into the workout dialogs, which draw with them.
    void CopyZoneColorsToDialogs();

    // The commands. Each returns when it is done or the user cancelled.
    // The zone settings dialog; true when changed.
    bool EditZones();
    void NewPlan();
    void NewCopyPlan();
    void EditPlan();
    void DesignWorkout();
    // Prints a plan file the user chooses, or the recent plan of index, for the test on show.
    void SelectPlan();
    void OpenRecentPlan(int index);

    // The plan the reports print and the plan dialogs edit.
    TWorkoutPlan WorkoutPlan;
    TLastFiles LastWorkoutFiles;
    // [limit][method]: each method keeps its own limits.
    float MethodZonePercents[kZoneLimits][kZoneMethodCount] = {};
    int WorkoutZoneMethod = 0;
    float WorkoutZonePercents[kZoneLimits] = {50, 60, 70, 80, 90};
    bool UsePredictedMaxHR = false;
    // Rest, Low, Moderate, High and Peak.
    TColor WorkoutZoneColors[5] = {};
    // The plan report style: 5 weekly, 10 calendar (the report dispatcher's numbers).
    int WorkoutReportKind = 5;

private:
    QString AskOpenPlan();
    QString AskSavePlan(const QString &proposed);
    void DesignAndSavePlan(const QString &path);
    bool LoadPlan(const QString &path);
    void LoadAndPrintPlan(const QString &path);

    TMainForm &m_form;
    QString m_planFolder;
};
