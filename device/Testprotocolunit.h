#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/TextCodec.h"
#include "records/PatientInformation.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TQuickIniReader;
class QByteArray;

// Units of the workload quantities, as stored with a test (WATTS_UNIT, SPEED_UNIT, GRADE_UNIT).
namespace WorkloadUnitCode {
enum : int { WattsWatts = 0, WattsPercent = 1, WattsLevel = 2 };
enum : int { SpeedMph = 0, SpeedKph = 1, SpeedRpm = 2 };
enum : int { GradePercent = 0, GradeLevel = 1 };
}

// What ProtocolStepValue and ProtocolStepText read of a step.
enum ProtocolValueKind : int {
    pvkWatts = 0,
    pvkSpeed = 1,
    pvkGrade = 2,
    pvkSeconds = 3,
    pvkSecondsLeft = 4,
    pvkCumulativeSeconds = 5
};

// The unit text of a quantity (0 resistance, 1 speed, 2 grade) by its unit code; the charts
// title their workload axes with it.
QString ProtocolUnitText(int quantity, int code);

// A one-shot-or-periodic step timer and the clock it runs on. Production uses the event loop
// and the wall clock; tests step a clock of their own without sleeping.
class TProtocolTimer
{
public:
    virtual ~TProtocolTimer() = default;
    // (Re)starts with the interval; 0 stops (a zero interval must never fire).
    virtual void Start(int milliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual int Interval() const = 0;
    std::function<void()> OnTimeout;
};

class TProtocolClock
{
public:
    virtual ~TProtocolClock() = default;
    virtual TDateTime Now() const = 0;
    virtual std::unique_ptr<TProtocolTimer> MakeTimer() = 0;
};

// The event loop's timers and the local time.
TProtocolClock &SystemProtocolClock();

constexpr int kMaxProtocolLevels = 10;
constexpr int kMaxProtocolSteps = 50;

class TTestProtocolLevel
{
public:
    TTestProtocolLevel() = default;

    int StepCount = 0;
    QString Description;
    TWorkLoad Steps[kMaxProtocolSteps];

    void Clear();
    bool AddStep(float watts, float speed, float grade, int seconds, const QString &text);
    bool InsertStep(int index, float watts, float speed, float grade, int seconds, const QString &text);
    bool DeleteStep(int index);
    void MoveStep(int index, int delta);
    float MaxStepValue(int kind) const;
    int CumulativeSeconds(int step) const;
    // The step at index; the end position and anything past it read as zeros.
    TWorkLoad StepAt(int index) const;

    // The level's lines of a protocol file, appended to out with CR LF line ends.
    bool WriteLevelSection(QByteArray &out, const QString &section) const;
    bool ReadLevelSection(TQuickIniReader &reader, const QString &section);
};

// One exercise test protocol: up to 10 levels of up to 50 steps, and its step run.
class TTestProtocol
{
public:
    explicit TTestProtocol(TProtocolClock *clock = nullptr);
    ~TTestProtocol();
    // Copies carry the protocol's data (texts, flags, units, levels); the copy's run state,
    // timer and callbacks stay its own.
    TTestProtocol(const TTestProtocol &other);
    TTestProtocol &operator=(const TTestProtocol &other);

    TDateTime StepEndTime = 0;
    int CurrentStep = 0;
    bool Running = false;
    bool Paused = false;
    QString Title;
    QString Description;
    QString WattsLabel;
    QString SpeedLabel;
    QString GradeLabel;
    QString Equipment;
    bool UseWatts = false;
    bool UseSpeed = false;
    bool UseGrade = false;
    int WattsUnits = 0;
    int SpeedUnits = 0;
    int GradeUnits = 0;
    int LevelCount = 1;
    int CurrentLevelIndex = 0;
    TTestProtocolLevel Levels[kMaxProtocolLevels];
    std::function<void()> OnStepChange;
    std::function<void()> OnLevelStart;
    std::function<void()> OnRunStop;

    // Building and editing.
    void ClearProtocol();
    bool AddProtocolLevel();
    TTestProtocolLevel CurrentLevel() const;
    // Replaces the name's extension by ".ptcl"; false when the file could not be written
    // (an existing file is then left as it was).
    bool SaveProtocolFile(const QString &fileName) const;
    // The protocol file's bytes as SaveProtocolFile writes them.
    QByteArray ProtocolFileBytes() const;
    // False when the file could not be read; why tells the reason when given.
    bool LoadProtocolFile(const QString &fileName, TFileRead *why = nullptr);

    // Reading values.
    float ProtocolStepValue(int step, int kind) const;
    float MaxStepValue(int kind) const;
    int UsedQuantityCount() const;
    int NthUsedQuantity(int n) const;
    QString QuantityUnitText(int kind) const;
    QString WattsUnitText() const;
    QString SpeedUnitText() const;
    QString GradeUnitText() const;
    QString QuantityLabel(int kind) const;
    QString ProtocolStepText(int step, int kind, bool withUnit) const;
    QString StepSettingsText(int step, bool withSeconds, bool lineBreaks) const;
    QString UsedQuantityText(int n, bool withUnit, bool withLabel) const;

    // The run.
    void ResetProtocolRun();
    void StartProtocolRun();
    void SkipToLevelEnd();
    void StopProtocolRun();
    void StepTimerTick();
    // The step timer's state, for the live display and tests.
    bool StepTimerActive() const;
    int StepTimerInterval() const;

private:
    const TTestProtocolLevel &Level() const;
    int StepIndex(int step) const;
    void CopyData(const TTestProtocol &other);
    TProtocolTimer &Timer();

    TProtocolClock *m_clock;
    std::unique_ptr<TProtocolTimer> m_timer;
};

// The name with its extension replaced by ".ptcl" (added when it has none).
QString ProtocolFileName(const QString &fileName);

// Fills table[0..max-1] from the ".ptcl" files of folder, in name order; returns how many
// loaded. Files that fail to load take no slot; those far too large to read are added to
// tooLarge when it is given.
int LoadProtocolFolder(const QString &folder, TTestProtocol *const *table, int max,
                       QStringList *tooLarge = nullptr);
