#pragma once

#include "platform/core/TextCodec.h"

#include <QString>
#include <QStringList>
#include <utility>

class QByteArray;
class TPatientInformation;
class TQuickIniReader;

// Workouts and workout plans, and their ".rzx" and ".rzw" files. No widget here: the chart
// drawing of a workout is in WorkoutChart.h.

// The intensity of a workout step.
enum WorkoutZone : int { wzRest = 0, wzLow = 1, wzMod = 2, wzHigh = 3, wzPeak = 4 };

constexpr int kWorkoutZones = 5;
constexpr int kMaxWorkoutSteps = 240;
constexpr int kMaxPlanWorkouts = 84;
constexpr int kMaxWorkoutSeconds = 28800;   // eight hours, the repeats included
constexpr int kMaxWorkoutRepeat = 100;      // as far as the designer lets the repeat go
constexpr int kMaxPlanDays = 84;

// "m:ss" of whole seconds.
QString WorkoutTimeText(int seconds);

struct TWorkoutStep {
    int Seconds = 0;
    int Zone = wzRest;
};

// One workout: timed steps in zones, run Repeat times one after the other.
class TSingleWorkoutPlan
{
public:
    TSingleWorkoutPlan();

    void Clear();
    int StepCount() const { return Count; }
    bool AddWorkoutStep(int seconds, int zone);
    bool InsertWorkoutStep(int index, int seconds, int zone);
    bool ModifyWorkoutStep(int index, int seconds, int zone);
    bool DeleteWorkoutStep(int index);
    // (seconds, zone); (0, 0) for an index that is no step.
    std::pair<int, int> GetWorkoutStep(int index) const;

    // All steps, all repeats.
    float WorkoutMinutes() const;
    long long WorkoutSeconds() const;
    // "m:ss" of the whole workout, from its exact seconds.
    QString MinutesText() const;

    static QString ZoneName(int zone);
    // "1:30 Minutes at Mod"; empty for an index that is no step or a step of no time.
    QString StepText(int index) const;
    int WorkoutCalories(const TPatientInformation &test) const;
    int EPOCCalories(const TPatientInformation &test) const;
    int GetDay() const { return Day; }

    // The section "[name]" with its keys, CR LF line ends, appended to out; false without out.
    bool WriteWorkoutSection(QByteArray *out, const QString &section) const;
    // Clears the workout and reads the section; false when the file has no such section.
    bool ReadWorkoutSection(TQuickIniReader &reader, const QString &section);
    // False when the file could not be written completely; an existing file then stays.
    bool SaveWorkoutFile(const QString &path) const;
    // False (the workout untouched) for a file that could not be read, why telling the reason
    // when given; false and an empty workout for a file without a workout section.
    bool LoadWorkoutFile(const QString &path, TFileRead *why = nullptr);

    int Count = 0;
    TWorkoutStep Steps[kMaxWorkoutSteps];
    QString Title;
    QString Type;
    int Day = -1;       // plan day week × 7 + weekday from 0; -1 on no day
    int Repeat = 1;
};

// A plan of up to twelve weeks: workouts placed on its days, a title and a description.
class TWorkoutPlan
{
public:
    TWorkoutPlan();

    // Empties title, days and workouts; the description stays.
    void Clear();
    void Assign(const TWorkoutPlan &other);

    int WorkoutCount() const { return Count; }
    TSingleWorkoutPlan GetWorkout(int index) const;
    TSingleWorkoutPlan GetWorkoutForDay(int day) const;
    bool AddWorkout(const TSingleWorkoutPlan &workout);
    bool SetWorkout(int index, const TSingleWorkoutPlan &workout);
    bool DeleteWorkout(int index);
    // Drops every workout on no day; true when one was dropped.
    bool RemoveUnscheduledWorkouts();

    // False when the file could not be written completely; an existing file then stays.
    bool SavePlanFile(const QString &path) const;
    // False (the plan untouched) for a file that could not be read, why telling the reason
    // when given, and for one that holds no plan (why then says it was read).
    bool LoadPlanFile(const QString &path, TFileRead *why = nullptr);

    int Count = 0;
    TSingleWorkoutPlan Workouts[kMaxPlanWorkouts];
    QString Title;
    QStringList Description;   // the file keeps the first 20 lines
    int Days = 7;

    static constexpr int kDescriptionLines = 20;
};
