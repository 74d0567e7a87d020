/*
 * Keeps workouts (steps of seconds and zone, run Repeat times) and plans of up to 84 workouts, and
 * reads and writes them as INI-style text. A workout file has one WORKOUT section. A plan file has
 * PLAN_INFORMATION, DESCRIPTION and WORKOUT00 to WORKOUT83. Writing emits every step slot and
 * every workout slot, empty ones included. Reading keeps only steps with positive seconds, packed
 * from the start. The step methods clamp each zone to 0–4 so the zone-indexed tables are never
 * read past. The calorie estimates turn a test's four zone bounds into one rate per zone.
 */
#include "Workoutplans.h"

#include "platform/core/NumberFormat.h"
#include "platform/core/TextCodec.h"
#include "records/PatientInformation.h"
#include "records/Quickinireader.h"

#include <QByteArray>
#include <algorithm>

namespace {
// Indexed by zone, in the order of WorkoutZone.
const char *const kZoneNames[kWorkoutZones] = {"Rest", "Low", "Mod", "High", "Peak"};

// Every table of the workout is five zones long; a code from a file outside them is kept
// inside them rather than read past the tables.
int ValidZone(int zone)
{
    return std::clamp(zone, 0, kWorkoutZones - 1);
}

void AppendLine(QByteArray &out, const QString &line)
{
    out += EncodeText(line);
    out += "\r\n";
}

// "Step%02d" and the kind; formatted by hand, a plan file has some 40000 of these keys.
QByteArray StepKey(int i, const char *kind)
{
    QByteArray key("Step");
    // Only numbers below 10 get a leading zero. For example, StepKey(7, "_Min") gives "Step07_Min"
    // and StepKey(123, "_Int") gives "Step123_Int".
    if (i < 10)
        key += '0';
    key += QByteArray::number(i);
    key += kind;
    return key;
}

void AppendValueLine(QByteArray &out, const QByteArray &key, int value)
{
    out += key;
    out += '=';
    out += QByteArray::number(value);
    out += "\r\n";
}

// The rate of a zone from the test's four zone bounds: the first zone's lower bound at rest,
// else the truncated mean of the zone's bounds.
template <class Bounds>
void ZoneRates(const Bounds &zones, int rate[kWorkoutZones])
{
    // For example, with zone bounds 100–120 and 120–140, Rest gets 100 and Low gets (100 + 120) /
    // 2 = 110.
    rate[wzRest] = zones[0].Low;
    for (int z = 1; z < kWorkoutZones; ++z)
        rate[z] = (int(zones[z - 1].Low) + int(zones[z - 1].High)) / 2;
}
}

QString WorkoutTimeText(int seconds)
{
    // Minutes are not wrapped into hours. For example, 95 gives "1:35" and 3600 gives "60:00".
    return FormatC("%d:%02d", seconds / 60, seconds % 60);
}

// ---- TSingleWorkoutPlan ----

TSingleWorkoutPlan::TSingleWorkoutPlan()
{
    Clear();
}

void TSingleWorkoutPlan::Clear()
{
    Count = 0;
    for (TWorkoutStep &s : Steps)
        s = TWorkoutStep();
    Title.clear();
    Type.clear();
    Day = -1;
    Repeat = 1;
}

bool TSingleWorkoutPlan::AddWorkoutStep(int seconds, int zone)
{
    if (Count >= kMaxWorkoutSteps)
        return false;
    // The check adds this step's seconds to the current total, repeats included, and refuses when
    // the sum would pass 28800.
    if (WorkoutMinutes() * 60.0f + float(seconds) > float(kMaxWorkoutSeconds))
        return false;
    Steps[Count++] = {seconds, ValidZone(zone)};
    return true;
}

bool TSingleWorkoutPlan::InsertWorkoutStep(int index, int seconds, int zone)
{
    // An index outside the steps, or a full table, falls back to AddWorkoutStep, which appends or
    // refuses.
    if (index < 0 || index >= Count || Count >= kMaxWorkoutSteps)
        return AddWorkoutStep(seconds, zone);
    // Shifts steps index to Count-1 up one slot. There is room because Count is below 240 here.
    std::move_backward(Steps + index, Steps + Count, Steps + Count + 1);
    Steps[index] = {seconds, ValidZone(zone)};
    ++Count;
    return true;
}

bool TSingleWorkoutPlan::ModifyWorkoutStep(int index, int seconds, int zone)
{
    if (index < 0 || index >= Count)
        return false;
    Steps[index] = {seconds, ValidZone(zone)};
    return true;
}

bool TSingleWorkoutPlan::DeleteWorkoutStep(int index)
{
    if (index < 0 || index >= Count)
        return false;
    std::move(Steps + index + 1, Steps + Count, Steps + index);
    --Count;
    // Resets the freed last slot, so written files show zeros beyond Count.
    Steps[Count] = TWorkoutStep();
    return true;
}

std::pair<int, int> TSingleWorkoutPlan::GetWorkoutStep(int index) const
{
    if (index < 0 || index >= Count)
        return {0, 0};
    return {Steps[index].Seconds, Steps[index].Zone};
}

long long TSingleWorkoutPlan::WorkoutSeconds() const
{
    long long sum = 0;
    for (int i = 0; i < Count; ++i)
        sum += Steps[i].Seconds;
    // Summed in long long before multiplying by Repeat.
    return sum * Repeat;
}

float TSingleWorkoutPlan::WorkoutMinutes() const
{
    return float(WorkoutSeconds()) / 60.0f;
}

QString TSingleWorkoutPlan::MinutesText() const
{
    // Kept within int range before formatting.
    return WorkoutTimeText(int(std::clamp<long long>(WorkoutSeconds(), 0, 1LL << 30)));
}

QString TSingleWorkoutPlan::ZoneName(int zone)
{
    if (zone < 0 || zone >= kWorkoutZones)
        return QString();
    return QString::fromLatin1(kZoneNames[zone]);
}

QString TSingleWorkoutPlan::StepText(int index) const
{
    const auto [seconds, zone] = GetWorkoutStep(index);
    if (seconds <= 0)
        return QString();
    // A step of up to 60 seconds reads "Minute". For example, 45 gives "0:45 Minute" and 90 gives
    // "1:30 Minutes".
    return WorkoutTimeText(seconds) + (seconds <= 60 ? QStringLiteral(" Minute") : QStringLiteral(" Minutes")) +
           QStringLiteral(" at ") + ZoneName(zone);
}

int TSingleWorkoutPlan::WorkoutCalories(const TPatientInformation &test) const
{
    int rate[kWorkoutZones];
    ZoneRates(test.TestRecord.Cal_Zone, rate);
    float sum = 0.0f;
    for (int p = 0; p < Repeat; ++p)
        for (int i = 0; i < Count; ++i)
            sum += float(rate[ValidZone(Steps[i].Zone)] * Steps[i].Seconds);
    // The sum is rate × seconds over every step of every pass, divided by 3600. For example, a
    // zone of rate 600 held for 1800 seconds adds 300.
    return int(sum * (1.0f / 3600.0f));
}

int TSingleWorkoutPlan::EPOCCalories(const TPatientInformation &test) const
{
    const int16_t maxVO2 = test.TestRecord.MAX_VO2;
    // Without a maximum VO2 there is nothing to compare the zones with.
    if (maxVO2 <= 0)
        return 0;
    int heartRate[kWorkoutZones];
    ZoneRates(test.TestRecord.HR_Zone, heartRate);
    // Both this maximum and VO2AtHeartRate's result are scaled by 0.1, so the ratio below does not
    // depend on that scale.
    const float vo2max = float(maxVO2) * 0.1f;
    float minutes[kWorkoutZones] = {};
    for (int p = 0; p < Repeat; ++p)
        for (int i = 0; i < Count; ++i)
            minutes[ValidZone(Steps[i].Zone)] += float(Steps[i].Seconds);
    float total = 0.0f;
    for (float &m : minutes) {
        // Each zone's seconds over all passes become minutes, and total is the whole workout in
        // minutes.
        m = m * (1.0f / 60.0f);
        total += m;
    }
    const float weight = test.WeightKg();
    bool reached = false;
    float epoc = 1.5f;
    for (int z = 0; z < kWorkoutZones; ++z) {
        // All five zone rates are tested, including zones where the workout spends no time.
        const float vo2 = float(test.VO2AtHeartRate(heartRate[z])) * 0.1f;
        const float ratio = vo2 / vo2max;
        if (ratio >= 0.3f)
            reached = true;
        const float d = ratio - 0.28f;
        // Each zone adds its minutes times a term that is quadratic in the distance of its ratio
        // from 0.28, times vo2max and weight. These terms are added to the base of 1.5.
        const float part = (minutes[z] * 0.05f) * (4.8f * (d * d)) * (vo2max * weight) * 0.001f;
        epoc += part;
    }
    if (!reached || total < 20.0f)
        epoc = 0.0f;
    // The result is truncated. For example, if every term is zero and the workout lasts 25
    // minutes, 1.5 × 4.98 = 7.47 gives 7.
    return int(epoc * 4.98f);
}

bool TSingleWorkoutPlan::WriteWorkoutSection(QByteArray *out, const QString &section) const
{
    if (!out)
        return false;
    AppendLine(*out, QLatin1Char('[') + section + QLatin1Char(']'));
    AppendLine(*out, QStringLiteral("Title=") + Title);
    AppendLine(*out, FormatC("Count=%d", Count));
    AppendLine(*out, FormatC("Day=%d", Day));
    AppendLine(*out, QStringLiteral("Type=") + Type);
    AppendLine(*out, FormatC("Repeat=%d", Repeat));
    // All 240 slots are written, not just Count, so the set of keys is the same for every workout.
    for (int i = 0; i < kMaxWorkoutSteps; ++i) {
        AppendValueLine(*out, StepKey(i, "_Min"), Steps[i].Seconds);
        AppendValueLine(*out, StepKey(i, "_Int"), Steps[i].Zone);
    }
    return true;
}

bool TSingleWorkoutPlan::ReadWorkoutSection(TQuickIniReader &reader, const QString &section)
{
    // Cleared first, so a missing section leaves an empty workout.
    Clear();
    if (!reader.SectionExists(section))
        return false;
    Title = reader.ReadIniString(section, QStringLiteral("Title"), QString());
    Day = reader.ReadIniInteger(section, QStringLiteral("Day"), -1);
    Type = reader.ReadIniString(section, QStringLiteral("Type"), QStringLiteral("None"));
    // The designer's range: a count from a file beyond it would make every pass over the
    // workout (calories, charts) run for ever.
    Repeat = std::clamp(reader.ReadIniInteger(section, QStringLiteral("Repeat"), 1), 1, kMaxWorkoutRepeat);
    for (int i = 0; i < kMaxWorkoutSteps; ++i) {
        const int seconds = reader.ReadIniInteger(section, QString::fromLatin1(StepKey(i, "_Min")), 0);
        const int zone = reader.ReadIniInteger(section, QString::fromLatin1(StepKey(i, "_Int")), 0);
        // Empty slots are skipped, so later steps move down. A step that AddWorkoutStep refuses is
        // dropped.
        if (seconds > 0)
            AddWorkoutStep(seconds, zone);
    }
    return true;
}

bool TSingleWorkoutPlan::SaveWorkoutFile(const QString &path) const
{
    QByteArray out;
    WriteWorkoutSection(&out, QStringLiteral("WORKOUT"));
    return WriteFileReplacing(path, out);
}

bool TSingleWorkoutPlan::LoadWorkoutFile(const QString &path, TFileRead *why)
{
    TQuickIniReader reader(path);
    if (why)
        *why = reader.ReadResult();
    // A file that cannot be read (or is far too large to read) leaves the workout as it was.
    if (!reader.IsFileLoaded())
        return false;
    Clear();
    return ReadWorkoutSection(reader, QStringLiteral("WORKOUT"));
}

// ---- TWorkoutPlan ----

TWorkoutPlan::TWorkoutPlan()
{
    Clear();
}

void TWorkoutPlan::Clear()
{
    Count = 0;
    Title.clear();
    Days = 7;
    for (TSingleWorkoutPlan &w : Workouts)
        w.Clear();
}

void TWorkoutPlan::Assign(const TWorkoutPlan &other)
{
    // Without this guard, Clear would empty the source before it is copied.
    if (&other == this)
        return;
    Clear();
    Title = other.Title;
    Days = other.Days;
    Count = 0;
    Description = other.Description;
    // Copied through AddWorkout, which stops at 84.
    for (int i = 0; i < other.WorkoutCount(); ++i)
        AddWorkout(other.GetWorkout(i));
}

TSingleWorkoutPlan TWorkoutPlan::GetWorkout(int index) const
{
    if (index < 0 || index >= Count)
        return TSingleWorkoutPlan();
    return Workouts[index];
}

TSingleWorkoutPlan TWorkoutPlan::GetWorkoutForDay(int day) const
{
    // Returns the first workout on that day. Day -1 matches the first unscheduled one.
    for (int i = 0; i < Count; ++i)
        if (Workouts[i].Day == day)
            return Workouts[i];
    return TSingleWorkoutPlan();
}

bool TWorkoutPlan::AddWorkout(const TSingleWorkoutPlan &workout)
{
    if (Count >= kMaxPlanWorkouts)
        return false;
    Workouts[Count++] = workout;
    return true;
}

bool TWorkoutPlan::SetWorkout(int index, const TSingleWorkoutPlan &workout)
{
    if (index < 0 || index >= Count)
        return false;
    Workouts[index] = workout;
    return true;
}

bool TWorkoutPlan::DeleteWorkout(int index)
{
    if (index < 0 || index >= Count || Count == 0)
        return false;
    std::move(Workouts + index + 1, Workouts + Count, Workouts + index);
    --Count;
    // The freed last slot is cleared, so written plans show an empty section there.
    Workouts[Count].Clear();
    return true;
}

bool TWorkoutPlan::RemoveUnscheduledWorkouts()
{
    bool removed = false;
    // Walks backward so that deletions do not shift the indices still to check. DeleteWorkout is
    // called before the ||, so it runs on every match.
    for (int i = Count - 1; i >= 0; --i)
        if (Workouts[i].Day < 0)
            removed = DeleteWorkout(i) || removed;
    return removed;
}

bool TWorkoutPlan::SavePlanFile(const QString &path) const
{
    QByteArray out;
    // Room for 84 sections of about 8 KiB each.
    out.reserve(kMaxPlanWorkouts * 8 * 1024);
    AppendLine(out, QStringLiteral("[PLAN_INFORMATION]"));
    AppendLine(out, QStringLiteral("Title=") + Title);
    AppendLine(out, FormatC("Count=%d", Count));
    AppendLine(out, FormatC("Days=%d", Days));
    AppendLine(out, QString());
    AppendLine(out, QStringLiteral("[DESCRIPTION]"));
    for (int i = 0; i < kDescriptionLines && i < Description.size(); ++i)
        AppendLine(out, FormatC("%d=", i) + Description[i]);
    AppendLine(out, QString());
    for (int j = 0; j < kMaxPlanWorkouts; ++j)
        Workouts[j].WriteWorkoutSection(&out, FormatC("WORKOUT%02d", j));
    return WriteFileReplacing(path, out);
}

bool TWorkoutPlan::LoadPlanFile(const QString &path, TFileRead *why)
{
    TQuickIniReader reader(path);
    if (why)
        *why = reader.ReadResult();
    // A file that cannot be read (or is far too large to read) leaves the plan as it was; so
    // does one without the plan's own section (empty, foreign or in another encoding), which
    // would otherwise be taken for an empty plan and saved over.
    const QString info = QStringLiteral("PLAN_INFORMATION");
    if (!reader.IsFileLoaded() || !reader.SectionExists(info))
        return false;
    Clear();
    Title = reader.ReadIniString(info, QStringLiteral("Title"), QString());
    // A plan holds at most 84 workouts on at most twelve weeks, whatever a file claims.
    const int count = std::clamp(reader.ReadIniInteger(info, QStringLiteral("Count"), 0), 0, kMaxPlanWorkouts);
    Days = std::clamp(reader.ReadIniInteger(info, QStringLiteral("Days"), 7), 1, kMaxPlanDays);
    // Clear keeps the description, so it is emptied here. Afterwards it always holds 20 lines,
    // with empty text for missing keys.
    Description.clear();
    for (int i = 0; i < kDescriptionLines; ++i)
        Description.append(reader.ReadIniString(QStringLiteral("DESCRIPTION"), QString::number(i), QString()));
    for (int j = 0; j < count; ++j)
        Workouts[j].ReadWorkoutSection(reader, FormatC("WORKOUT%02d", j));
    // Set only after the sections are read, to the clamped count.
    Count = count;
    return true;
}
