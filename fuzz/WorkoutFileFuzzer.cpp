// Feeds arbitrary bytes as a file to the workout and workout plan readers.
// Besides crashes and sanitizer reports it checks that what was read stays inside the model
// (step and workout counts, zones, repeats, plan length), that the estimates and texts of
// any workout can be made, and that a workout or plan read from any file survives a save
// and a load unchanged.

#include "FuzzSupport.h"
#include "records/PatientInformation.h"
#include "workouts/Workoutplans.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
const TPatientInformation &zoneTest()
{
    static const TPatientInformation test = [] {
        TPatientInformation p;
        TPulsavoTestRecord &r = p.TestRecord;
        r.Weight_Kg = 750;
        r.MIN_HeartRate = 60, r.VT_HeartRate = 120, r.AT_HeartRate = 150, r.MAX_HeartRate = 190;
        r.MIN_VO2 = 50, r.VT_VO2 = 200, r.AT_VO2 = 300, r.MAX_VO2 = 450;
        for (int z = 0; z < kZoneCount; ++z) {
            r.HR_Zone[z] = {static_cast<int16_t>(100 + 20 * z), static_cast<int16_t>(119 + 20 * z)};
            r.Cal_Zone[z] = {static_cast<int16_t>(300 + 200 * z), static_cast<int16_t>(499 + 200 * z)};
        }
        return p;
    }();
    return test;
}

void checkWorkout(const TSingleWorkoutPlan &w)
{
    if (w.StepCount() < 0 || w.StepCount() > kMaxWorkoutSteps || w.Repeat < 1 || w.Repeat > kMaxWorkoutRepeat)
        std::abort();
    long long seconds = 0;
    for (int i = 0; i < kMaxWorkoutSteps; ++i) {
        const auto [s, z] = w.GetWorkoutStep(i);
        if (i < w.StepCount() ? (s <= 0 || z < 0 || z >= kWorkoutZones) : (s != 0 || z != 0))
            std::abort();
        seconds += s;
        (void)w.StepText(i);
    }
    if (seconds * w.Repeat > kMaxWorkoutSeconds)
        std::abort();
    if (w.WorkoutCalories(zoneTest()) < 0 || w.EPOCCalories(zoneTest()) < 0)
        std::abort();
    (void)w.MinutesText();
}

bool sameWorkout(const TSingleWorkoutPlan &a, const TSingleWorkoutPlan &b)
{
    if (a.Title != b.Title || a.Type != b.Type || a.Day != b.Day || a.Repeat != b.Repeat || a.Count != b.Count)
        return false;
    for (int i = 0; i < kMaxWorkoutSteps; ++i)
        if (a.GetWorkoutStep(i) != b.GetWorkoutStep(i))
            return false;
    return true;
}

// What was read is what a save and a load give back.
template <class T, class Same>
void roundTrip(const T &read, Same same, const char *what)
{
    const QString a = FuzzScratchFolder() + QStringLiteral("/a");
    T back;
    if (!read.Save(a) || !back.Load(a) || !same(read, back)) {
        std::fprintf(stderr, "%s: save and load differ\n", what);
        std::abort();
    }
}

// Save and Load under one name for both kinds.
struct TWorkout : TSingleWorkoutPlan {
    bool Save(const QString &p) const { return SaveWorkoutFile(p); }
    bool Load(const QString &p) { return LoadWorkoutFile(p); }
};
struct TPlan : TWorkoutPlan {
    bool Save(const QString &p) const { return SavePlanFile(p); }
    bool Load(const QString &p) { return LoadPlanFile(p); }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = FuzzScratchFolder() + QStringLiteral("/input");
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    WriteFuzzFile(input, bytes);

    TWorkout w;
    w.LoadWorkoutFile(input);
    checkWorkout(w);
    roundTrip(w, sameWorkout, "workout");

    TPlan plan;
    // A file that reads but holds no plan is refused and leaves the plan as it was.
    TFileRead why = TFileRead::Missing;
    if (!plan.LoadPlanFile(input, &why)) {
        if (why != TFileRead::Read || plan.WorkoutCount() != 0 || !plan.Title.isEmpty() || plan.Days != 7)
            std::abort();
        return 0;
    }
    if (plan.WorkoutCount() < 0 || plan.WorkoutCount() > kMaxPlanWorkouts || plan.Days < 1 ||
        plan.Days > kMaxPlanDays || plan.Description.size() != TWorkoutPlan::kDescriptionLines)
        std::abort();
    for (int i = 0; i < plan.WorkoutCount(); ++i)
        checkWorkout(plan.GetWorkout(i));
    for (int day = 0; day < kMaxPlanDays; ++day)
        (void)plan.GetWorkoutForDay(day);
    // Every plan file holds all 84 slots; an empty plan's file is left to the unit tests.
    if (plan.WorkoutCount() > 0 || !plan.Title.isEmpty() || plan.Days != 7 || !plan.Description.join(QString()).isEmpty())
        roundTrip(plan, [](const TWorkoutPlan &a, const TWorkoutPlan &b) {
            bool same = a.Title == b.Title && a.Days == b.Days && a.Description == b.Description && a.Count == b.Count;
            for (int i = 0; same && i < kMaxPlanWorkouts; ++i)
                same = sameWorkout(a.Workouts[i], b.Workouts[i]);
            return same;
        }, "plan");
    return 0;
}
