#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;

constexpr int kZoneLimits = 5;
constexpr int kZoneMethodCount = 6;

// The "Default" limits of each method, [limit][method]; method 0 (AT/VT zones) uses none.
inline constexpr float kDefaultZonePercents[kZoneLimits][kZoneMethodCount] = {
    {0, 0, 0, 50, 50, 78},
    {0, 40, 40, 60, 60, 85},
    {0, 60, 60, 70, 70, 91},
    {0, 80, 80, 80, 80, 96},
    {0, 85, 85, 90, 90, 100},
};

// "Workout Zones": the zone method, its five limits in percent and the estimated-maximum
// flag. Each method keeps its own limits, so switching methods brings them back.
class TdlgWorkoutZone : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgWorkoutZone(QWidget *parent);

    // Shows the members; on OK they hold the new values.
    bool Execute();

    int ZoneMethod = 0;
    float ZonePercents[kZoneLimits] = {50, 60, 70, 80, 90};
    bool UseEstimatedMax = true;
    // [limit][method]; methods 1 to 5 are used.
    float MethodPercents[kZoneLimits][kZoneMethodCount] = {};

    QComboBox *eWorkoutZone = nullptr;
    QGroupBox *gbZonePercents = nullptr;
    // Limits 0 to 4: low lower, low upper, moderate upper, high upper, peak upper.
    QDoubleSpinBox *ZoneEdits[kZoneLimits] = {};
    QLabel *ZoneLabels[kZoneLimits] = {};
    QCheckBox *cbUseEstMax = nullptr;
    QPushButton *btnDefaults = nullptr;

    void actnEnableDisableExecute();
    void eWorkoutZoneChange();
    void btnDefaultsClick();

private:
    bool m_filling = false;
};
