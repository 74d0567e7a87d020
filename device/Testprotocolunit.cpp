#include "Testprotocolunit.h"

#include "platform/core/NumberFormat.h"
#include "platform/core/TextCodec.h"
#include "records/GeneralFunctions.h"
#include "records/Quickinireader.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace {

class TEventLoopTimer : public TProtocolTimer
{
public:
    TEventLoopTimer()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (OnTimeout)
                OnTimeout();
        });
    }
    void Start(int milliseconds) override
    {
        if (milliseconds <= 0) {
            m_timer.stop();
            return;
        }
        m_timer.start(milliseconds);
    }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }
    int Interval() const override { return m_timer.isActive() ? m_timer.interval() : 0; }

private:
    QTimer m_timer;
};

class TSystemClock : public TProtocolClock
{
public:
    TDateTime Now() const override { return ::Now(); }
    std::unique_ptr<TProtocolTimer> MakeTimer() override { return std::make_unique<TEventLoopTimer>(); }
};

constexpr double kSecondsPerDay = 86400.0;

// A text on one line of a protocol file: a line break would start a line without meaning.
QString OneLine(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return s;
}

void AppendLine(QByteArray &out, const QString &line)
{
    out.append(EncodeText(line));
    out.append("\r\n");
}

QString StepKey(const char *name, int step)
{
    return QString::fromLatin1(name) + FormatC("_%02d", step);
}

} // namespace

QString ProtocolUnitText(int quantity, int code)
{
    switch (quantity) {
    case 0:
        return code == 0 ? QStringLiteral("watts") : code == 1 ? QStringLiteral("%") : QString();
    case 1:
        return code == 1 ? QStringLiteral("kph") : code == 2 ? QStringLiteral("rpm") : QStringLiteral("mph");
    case 2:
        return code == 0 ? QStringLiteral("%") : QString();
    default:
        return QString();
    }
}

TProtocolClock &SystemProtocolClock()
{
    static TSystemClock clock;
    return clock;
}

// ---- TTestProtocolLevel ----

void TTestProtocolLevel::Clear()
{
    StepCount = 0;
    for (TWorkLoad &s : Steps)
        s = TWorkLoad();
    Description.clear();
}

bool TTestProtocolLevel::AddStep(float watts, float speed, float grade, int seconds, const QString &text)
{
    return InsertStep(StepCount, watts, speed, grade, seconds, text);
}

bool TTestProtocolLevel::InsertStep(int index, float watts, float speed, float grade, int seconds, const QString &text)
{
    if (index < 0 || StepCount >= kMaxProtocolSteps)
        return false;
    if (index > StepCount)
        index = StepCount;
    for (int i = StepCount; i > index; --i)
        Steps[i] = Steps[i - 1];
    TWorkLoad &s = Steps[index];
    s.Watts = watts;
    s.Speed = speed;
    s.Grade = grade;
    s.Time = seconds;
    s.Desc = text;
    ++StepCount;
    return true;
}

bool TTestProtocolLevel::DeleteStep(int index)
{
    if (index < 0 || index >= StepCount || StepCount <= 0)
        return false;
    for (int i = index; i < StepCount - 1; ++i)
        Steps[i] = Steps[i + 1];
    --StepCount;
    Steps[StepCount] = TWorkLoad();
    return true;
}

void TTestProtocolLevel::MoveStep(int index, int delta)
{
    if (delta == 0 || index < 0 || index >= StepCount)
        return;
    const int target = std::clamp(index + delta, 0, StepCount - 1);
    const TWorkLoad s = Steps[index];
    DeleteStep(index);
    InsertStep(target, s.Watts, s.Speed, s.Grade, s.Time, s.Desc);
}

float TTestProtocolLevel::MaxStepValue(int kind) const
{
    if (kind < 0 || kind > 2)
        return -1.0f;
    float best = -1.0f;
    for (int i = 0; i < StepCount; ++i) {
        const TWorkLoad &s = Steps[i];
        const float v = kind == 0 ? s.Watts : kind == 1 ? s.Speed : s.Grade;
        best = std::max(best, v);
    }
    return best;
}

int TTestProtocolLevel::CumulativeSeconds(int step) const
{
    if (StepCount <= 0)
        return 0;
    if (step < 0)
        step = StepCount - 1;
    const int last = std::min(step, StepCount - 1);
    int sum = 0;
    for (int i = 0; i <= last; ++i)
        sum += Steps[i].Time;
    return sum;
}

TWorkLoad TTestProtocolLevel::StepAt(int index) const
{
    if (index < 0 || index >= StepCount)
        return TWorkLoad();
    return Steps[index];
}

bool TTestProtocolLevel::WriteLevelSection(QByteArray &out, const QString &section) const
{
    AppendLine(out, QLatin1Char('[') + section + QLatin1Char(']'));
    const int n = std::clamp(StepCount, 0, kMaxProtocolSteps);
    AppendLine(out, FormatC("NUM_STEPS=%d", n));
    AppendLine(out, QStringLiteral("DESC=") + OneLine(Description));
    for (int s = 0; s < n; ++s) {
        const TWorkLoad &w = Steps[s];
        AppendLine(out, FormatC("WATTS_%02d=%f", s, double(w.Watts)));
        AppendLine(out, FormatC("SPEED_%02d=%f", s, double(w.Speed)));
        AppendLine(out, FormatC("GRADE_%02d=%f", s, double(w.Grade)));
        AppendLine(out, FormatC("TIME_%02d=%d", s, w.Time));
        AppendLine(out, FormatC("DESC_%02d=", s) + OneLine(w.Desc));
    }
    return true;
}

bool TTestProtocolLevel::ReadLevelSection(TQuickIniReader &reader, const QString &section)
{
    Clear();
    // The table has 50 slots; a count beyond it is cut, never read past.
    StepCount = std::clamp(reader.ReadIniInteger(section, QStringLiteral("NUM_STEPS"), 0), 0, kMaxProtocolSteps);
    Description = reader.ReadIniString(section, QStringLiteral("DESC"), QString());
    for (int s = 0; s < StepCount; ++s) {
        TWorkLoad &w = Steps[s];
        w.Watts = reader.ReadIniFloat(section, StepKey("WATTS", s), 0.0f);
        w.Speed = reader.ReadIniFloat(section, StepKey("SPEED", s), 0.0f);
        w.Grade = reader.ReadIniFloat(section, StepKey("GRADE", s), 0.0f);
        w.Time = reader.ReadIniInteger(section, StepKey("TIME", s), 0);
        w.Desc = reader.ReadIniString(section, StepKey("DESC", s), QString());
    }
    return true;
}

// ---- TTestProtocol: building ----

TTestProtocol::TTestProtocol(TProtocolClock *clock)
    : m_clock(clock ? clock : &SystemProtocolClock())
{
    ClearProtocol();
}

TTestProtocol::~TTestProtocol() = default;

TTestProtocol::TTestProtocol(const TTestProtocol &other)
    : m_clock(other.m_clock)
{
    CopyData(other);
}

TTestProtocol &TTestProtocol::operator=(const TTestProtocol &other)
{
    if (this != &other)
        CopyData(other);
    return *this;
}

void TTestProtocol::CopyData(const TTestProtocol &other)
{
    Title = other.Title;
    Description = other.Description;
    WattsLabel = other.WattsLabel;
    SpeedLabel = other.SpeedLabel;
    GradeLabel = other.GradeLabel;
    Equipment = other.Equipment;
    UseWatts = other.UseWatts;
    UseSpeed = other.UseSpeed;
    UseGrade = other.UseGrade;
    WattsUnits = other.WattsUnits;
    SpeedUnits = other.SpeedUnits;
    GradeUnits = other.GradeUnits;
    LevelCount = other.LevelCount;
    CurrentLevelIndex = other.CurrentLevelIndex;
    for (int i = 0; i < kMaxProtocolLevels; ++i)
        Levels[i] = other.Levels[i];
}

TProtocolTimer &TTestProtocol::Timer()
{
    if (!m_timer) {
        m_timer = m_clock->MakeTimer();
        m_timer->OnTimeout = [this] { StepTimerTick(); };
    }
    return *m_timer;
}

void TTestProtocol::ClearProtocol()
{
    if (m_timer)
        m_timer->Stop();
    Title.clear();
    Description.clear();
    UseWatts = UseSpeed = UseGrade = false;
    WattsUnits = SpeedUnits = GradeUnits = 0;
    for (TTestProtocolLevel &l : Levels)
        l.Clear();
    CurrentLevelIndex = 0;
    LevelCount = 1;
    Levels[0].Description = FormatC("Level %d", 1);
    WattsLabel = QStringLiteral("Resistance");
    SpeedLabel = QStringLiteral("Speed");
    GradeLabel = QStringLiteral("Incline");
    Equipment = QStringLiteral("Equipment");
}

bool TTestProtocol::AddProtocolLevel()
{
    if (LevelCount >= kMaxProtocolLevels || LevelCount < 0)
        return false;
    Levels[LevelCount].Clear();
    Levels[LevelCount].Description = FormatC("Level %d", LevelCount + 1);
    ++LevelCount;
    CurrentLevelIndex = LevelCount - 1;
    return true;
}

const TTestProtocolLevel &TTestProtocol::Level() const
{
    return Levels[std::clamp(CurrentLevelIndex, 0, kMaxProtocolLevels - 1)];
}

TTestProtocolLevel TTestProtocol::CurrentLevel() const
{
    return Level();
}

QByteArray TTestProtocol::ProtocolFileBytes() const
{
    QByteArray out;
    AppendLine(out, QStringLiteral("[SETTINGS]"));
    AppendLine(out, QStringLiteral("TITLE=") + OneLine(Title));
    AppendLine(out, QStringLiteral("DESC=") + OneLine(Description));
    AppendLine(out, FormatC("USE_WATTS=%d", UseWatts ? 1 : 0));
    AppendLine(out, FormatC("USE_SPEED=%d", UseSpeed ? 1 : 0));
    AppendLine(out, FormatC("USE_GRADE=%d", UseGrade ? 1 : 0));
    AppendLine(out, FormatC("UNITS_WATTS=%d", WattsUnits));
    AppendLine(out, FormatC("UNITS_SPEED=%d", SpeedUnits));
    AppendLine(out, FormatC("UNITS_GRADE=%d", GradeUnits));
    AppendLine(out, QStringLiteral("EQUIP_DESC=") + OneLine(Equipment));
    const int levels = std::clamp(LevelCount, 0, kMaxProtocolLevels);
    AppendLine(out, FormatC("NUM_SETS=%d", levels));
    for (int i = 0; i < levels; ++i)
        Levels[i].WriteLevelSection(out, FormatC("LEVEL %02d", i));
    return out;
}

QString ProtocolFileName(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString base = info.suffix().isEmpty() ? fileName : fileName.left(fileName.size() - info.suffix().size() - 1);
    return base + QStringLiteral(".ptcl");
}

bool TTestProtocol::SaveProtocolFile(const QString &fileName) const
{
    return WriteFileReplacing(ProtocolFileName(fileName), ProtocolFileBytes());
}

bool TTestProtocol::LoadProtocolFile(const QString &fileName, TFileRead *why)
{
    TQuickIniReader reader(fileName);
    if (why)
        *why = reader.ReadResult();
    // A file that cannot be read is as good as missing. Any other loads: what it lacks (its
    // settings section too) takes the defaults.
    if (!reader.IsFileLoaded())
        return false;
    const QString s = QStringLiteral("SETTINGS");
    Title = reader.ReadIniString(s, QStringLiteral("TITLE"), QString());
    Description = reader.ReadIniString(s, QStringLiteral("DESC"), QString());
    UseWatts = reader.ReadIniInteger(s, QStringLiteral("USE_WATTS"), 0) > 0;
    UseSpeed = reader.ReadIniInteger(s, QStringLiteral("USE_SPEED"), 0) > 0;
    UseGrade = reader.ReadIniInteger(s, QStringLiteral("USE_GRADE"), 0) > 0;
    WattsUnits = reader.ReadIniInteger(s, QStringLiteral("UNITS_WATTS"), 0);
    SpeedUnits = reader.ReadIniInteger(s, QStringLiteral("UNITS_SPEED"), 0);
    GradeUnits = reader.ReadIniInteger(s, QStringLiteral("UNITS_GRADE"), 0);
    Equipment = reader.ReadIniString(s, QStringLiteral("EQUIP_DESC"), QStringLiteral("Equipment"));
    // The table has 10 slots; a count beyond it is cut, never read past.
    LevelCount = std::clamp(reader.ReadIniInteger(s, QStringLiteral("NUM_SETS"), 1), 0, kMaxProtocolLevels);
    for (int i = 0; i < kMaxProtocolLevels; ++i) {
        if (i < LevelCount)
            Levels[i].ReadLevelSection(reader, FormatC("LEVEL %02d", i));
        else
            Levels[i].Clear();
    }
    CurrentLevelIndex = 0;
    return true;
}

// ---- TTestProtocol: values ----

int TTestProtocol::StepIndex(int step) const
{
    const TTestProtocolLevel &l = Level();
    if (step >= l.StepCount)
        step = l.StepCount - 1;
    if (step < 0)
        step = CurrentStep;
    return step;
}

float TTestProtocol::ProtocolStepValue(int step, int kind) const
{
    const TTestProtocolLevel &l = Level();
    if (l.StepCount <= 0)
        return -1.0f;
    const int i = StepIndex(step);
    const TWorkLoad s = l.StepAt(i);
    switch (kind) {
    case pvkWatts: return UseWatts ? s.Watts : -1.0f;
    case pvkSpeed: return UseSpeed ? s.Speed : -1.0f;
    case pvkGrade: return UseGrade ? s.Grade : -1.0f;
    case pvkSeconds: return float(s.Time);
    case pvkCumulativeSeconds: return float(l.CumulativeSeconds(i));
    default: return -1.0f;
    }
}

float TTestProtocol::MaxStepValue(int kind) const
{
    float best = Levels[0].MaxStepValue(kind);
    const int levels = std::clamp(LevelCount, 0, kMaxProtocolLevels);
    for (int i = 1; i < levels; ++i)
        best = std::max(best, Levels[i].MaxStepValue(kind));
    return best;
}

int TTestProtocol::UsedQuantityCount() const
{
    return int(UseWatts) + int(UseSpeed) + int(UseGrade);
}

int TTestProtocol::NthUsedQuantity(int n) const
{
    const bool used[3] = {UseWatts, UseSpeed, UseGrade};
    for (int kind = 0; kind < 3; ++kind)
        if (used[kind] && --n == 0)
            return kind;
    return -1;
}

QString TTestProtocol::WattsUnitText() const
{
    return UseWatts ? ProtocolUnitText(0, WattsUnits) : QString();
}

QString TTestProtocol::SpeedUnitText() const
{
    return UseSpeed ? ProtocolUnitText(1, SpeedUnits) : QString();
}

QString TTestProtocol::GradeUnitText() const
{
    return UseGrade ? ProtocolUnitText(2, GradeUnits) : QString();
}

QString TTestProtocol::QuantityUnitText(int kind) const
{
    switch (kind) {
    case 0: return WattsUnitText();
    case 1: return SpeedUnitText();
    case 2: return GradeUnitText();
    default: return QString();
    }
}

QString TTestProtocol::QuantityLabel(int kind) const
{
    switch (kind) {
    case 0: return WattsLabel;
    case 1: return SpeedLabel;
    case 2: return GradeLabel;
    default: return QString();
    }
}

QString TTestProtocol::ProtocolStepText(int step, int kind, bool withUnit) const
{
    const TTestProtocolLevel &l = Level();
    if (l.StepCount <= 0)
        return QString();
    const int i = StepIndex(step);
    const TWorkLoad s = l.StepAt(i);
    QString text;
    switch (kind) {
    case pvkWatts:
        if (UseWatts)
            text = FormatFloat(WattsUnits == 1 ? QStringLiteral("0.0") : QStringLiteral("0"), s.Watts);
        break;
    case pvkSpeed:
        if (UseSpeed)
            text = FormatFloat(SpeedUnits == 2 ? QStringLiteral("0") : QStringLiteral("0.0"), s.Speed);
        break;
    case pvkGrade:
        if (UseGrade)
            text = FormatFloat(GradeUnits != 0 ? QStringLiteral("0") : QStringLiteral("0.0"), s.Grade);
        break;
    case pvkSeconds:
        return Paused ? QStringLiteral("-----") : FormatSeconds(s.Time);
    case pvkSecondsLeft: {
        if (Paused)
            return QStringLiteral("-----");
        // A step whose time ran out while paused has nothing left, not a negative time.
        const TDateTime left = std::max(0.0, StepEndTime - m_clock->Now());
        return FormatSeconds(TimeToSeconds(left));
    }
    case pvkCumulativeSeconds:
        return FormatSeconds(l.CumulativeSeconds(i));
    default:
        return QString();
    }
    if (withUnit)
        text += QLatin1Char(' ') + QuantityUnitText(kind);
    return text;
}

QString TTestProtocol::StepSettingsText(int step, bool withSeconds, bool lineBreaks) const
{
    const QString sep = lineBreaks ? QStringLiteral("\n") : QStringLiteral("  ");
    const int s = step < 0 ? CurrentStep : step;
    const TTestProtocolLevel &l = Level();
    if (s >= l.StepCount)
        return QString();
    QString text;
    for (int n = 1; n <= UsedQuantityCount(); ++n) {
        const int kind = NthUsedQuantity(n);
        text += QuantityLabel(kind) + QStringLiteral(": ") + ProtocolStepText(s, kind, true) + sep;
    }
    const TWorkLoad w = l.StepAt(s);
    if (withSeconds)
        text += QString::number(w.Time) + sep;
    text += w.Desc;
    return text;
}

QString TTestProtocol::UsedQuantityText(int n, bool withUnit, bool withLabel) const
{
    const int kind = NthUsedQuantity(n);
    if (!Running || kind < 0)
        return QString();
    QString text;
    if (withLabel)
        text = QuantityLabel(kind) + QStringLiteral(": ");
    return text + ProtocolStepText(-1, kind, withUnit);
}

// ---- TTestProtocol: the run ----

void TTestProtocol::ResetProtocolRun()
{
    CurrentStep = 0;
    Running = false;
    Timer().Stop();
}

void TTestProtocol::StartProtocolRun()
{
    CurrentStep = 0;
    Running = true;
    Paused = false;
    const int seconds = Level().StepAt(0).Time;
    Timer().Start(seconds * 1000);
    StepEndTime = m_clock->Now() + seconds / kSecondsPerDay;
    if (OnLevelStart)
        OnLevelStart();
}

void TTestProtocol::StepTimerTick()
{
    if (Paused) {
        Timer().Start(500);
        return;
    }
    ++CurrentStep;
    const int end = Level().StepCount;
    if (CurrentStep > end) {
        CurrentStep = end;
        Timer().Stop();
        return;
    }
    const int seconds = Level().StepAt(CurrentStep).Time;
    StepEndTime = m_clock->Now() + seconds / kSecondsPerDay;
    Timer().Start(seconds * 1000);
    if (OnStepChange)
        OnStepChange();
}

void TTestProtocol::SkipToLevelEnd()
{
    const int end = Level().StepCount;
    if (CurrentStep >= end)
        return;
    CurrentStep = end;
    StepEndTime = m_clock->Now();
    Timer().Stop();
    if (OnStepChange)
        OnStepChange();
}

void TTestProtocol::StopProtocolRun()
{
    if (OnRunStop)
        OnRunStop();
    Timer().Stop();
    CurrentStep = 0;
    Running = false;
    Paused = false;
}

bool TTestProtocol::StepTimerActive() const
{
    return m_timer && m_timer->IsActive();
}

int TTestProtocol::StepTimerInterval() const
{
    return m_timer ? m_timer->Interval() : 0;
}

// ---- The Protocols folder ----

int LoadProtocolFolder(const QString &folder, TTestProtocol *const *table, int max, QStringList *tooLarge)
{
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.ptcl")},
                          QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    int count = 0;
    for (const QFileInfo &entry : entries) {
        if (count >= max)
            break;
        const QString name = entry.fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || name.mid(dot).toUpper() != QLatin1String(".PTCL"))
            continue;
        if (!entry.isFile() || name.toUpper() == QLatin1String(".PTCL"))
            continue;
        // A file that fails to load takes no slot, and no older protocol stays behind in one.
        TFileRead why = TFileRead::Read;
        if (table[count]->LoadProtocolFile(entry.filePath(), &why))
            ++count;
        else if (tooLarge && why == TFileRead::TooLarge)
            *tooLarge << entry.filePath();
    }
    return count;
}
