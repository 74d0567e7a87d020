/*
 * Edits the zone method, its five limits and the estimated-maximum flag, all held in the dialog's
 * public members. Execute writes ZonePercents into the edits, runs the dialog and reads the edits
 * back. MethodPercents keeps one set of limits for each method that uses limits, so
 * eWorkoutZoneChange can load the chosen method's own set. m_filling marks method changes made by
 * the program, which must not reload the edits.
 */
#include "WorkOutZoneDialog.h"

#include "DialogButtons.h"
#include "platform/ui/Prompts.h"
#include "records/TrainingZones.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char *const kEditNames[kZoneLimits] = {"eZoneLowIntensityLower", "eZoneLowIntensityUpper",
                                             "eZoneModerateIntensityUpper", "eZoneHighIntensityUpper",
                                             "eZonePeakIntensityUpper"};
const char *const kLabelTexts[kZoneLimits] = {"Low Intensity Lower Limit (%)", "Low Intensity Upper Limit (%)",
                                              "Moderate Intensity Upper Limit (%)", "High Intensity Upper Limit (%)",
                                              "Peak Intensity Upper Limit (%)"};

// Only methods in this range have editable limits; for any other method the edits are disabled.
bool UsesLimits(int method)
{
    return method >= zmVO2Reserve && method <= zmHRAnaerobicThreshold;
}
}

TdlgWorkoutZone::TdlgWorkoutZone(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgWorkoutZone"));
    setWindowTitle(QStringLiteral("Workout Zones"));
    auto *box = new QVBoxLayout(this);
    eWorkoutZone = new QComboBox;
    eWorkoutZone->setObjectName(QStringLiteral("eWorkoutZone"));
    for (const char *t : ZoneMethodTexts)
        eWorkoutZone->addItem(QString::fromLatin1(t));
    box->addWidget(eWorkoutZone);

    gbZonePercents = new QGroupBox(QStringLiteral("Zone Divisions"));
    gbZonePercents->setObjectName(QStringLiteral("gbZonePercents"));
    auto *grid = new QGridLayout(gbZonePercents);
    for (int i = 0; i < kZoneLimits; ++i) {
        ZoneLabels[i] = new QLabel(QString::fromLatin1(kLabelTexts[i]));
        ZoneEdits[i] = new QDoubleSpinBox;
        ZoneEdits[i]->setObjectName(QString::fromLatin1(kEditNames[i]));
        // With the C locale the decimal separator is a point, whatever the system locale.
        ZoneEdits[i]->setLocale(QLocale::c());
        ZoneEdits[i]->setRange(0, 120);
        ZoneEdits[i]->setSingleStep(1);
        // Stored limits may carry a fraction; it is shown and kept, not rounded away.
        ZoneEdits[i]->setDecimals(1);
        grid->addWidget(ZoneLabels[i], i, 0);
        grid->addWidget(ZoneEdits[i], i, 1);
    }
    box->addWidget(gbZonePercents);

    cbUseEstMax = new QCheckBox(QStringLiteral("Use Estimated Max HR"));
    cbUseEstMax->setObjectName(QStringLiteral("cbUseEstMax"));
    box->addWidget(cbUseEstMax);

    auto *row = new QHBoxLayout;
    btnDefaults = new QPushButton(QStringLiteral("Default"));
    btnDefaults->setObjectName(QStringLiteral("btnDefaults"));
    row->addWidget(btnDefaults);
    row->addStretch();
    row->addWidget(MakeOkCancelButtons(this));
    box->addLayout(row);

    connect(eWorkoutZone, &QComboBox::currentIndexChanged, this, [this]() { eWorkoutZoneChange(); });
    connect(btnDefaults, &QPushButton::clicked, this, [this]() { btnDefaultsClick(); });
}

bool TdlgWorkoutZone::Execute()
{
    m_filling = true;
    // A method out of range opens as the first one. Under m_filling the change does not load
    // MethodPercents into the edits, so the dialog opens showing ZonePercents.
    eWorkoutZone->setCurrentIndex(ZoneMethod >= 0 && ZoneMethod < kZoneMethodCount ? ZoneMethod : 0);
    for (int i = kZoneLimits - 1; i >= 0; --i)
        ZoneEdits[i]->setValue(ZonePercents[i]);
    cbUseEstMax->setChecked(UseEstimatedMax);
    m_filling = false;
    // Called directly because the change handler was skipped while filling.
    actnEnableDisableExecute();
    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;
    ZoneMethod = eWorkoutZone->currentIndex();
    for (int i = 0; i < kZoneLimits; ++i) {
        // ZonePercents is taken from the edits even for a method without limits, where the
        // disabled edits keep their last values.
        ZonePercents[i] = float(ZoneEdits[i]->value());
        if (UsesLimits(ZoneMethod))
            MethodPercents[i][ZoneMethod] = ZonePercents[i];
    }
    UseEstimatedMax = cbUseEstMax->isChecked();
    return true;
}

void TdlgWorkoutZone::actnEnableDisableExecute()
{
    const bool on = UsesLimits(eWorkoutZone->currentIndex());
    gbZonePercents->setEnabled(on);
    for (int i = 0; i < kZoneLimits; ++i) {
        ZoneEdits[i]->setEnabled(on);
        ZoneLabels[i]->setEnabled(on);
    }
}

void TdlgWorkoutZone::eWorkoutZoneChange()
{
    if (m_filling)
        return;
    actnEnableDisableExecute();
    const int method = eWorkoutZone->currentIndex();
    if (UsesLimits(method))
        for (int i = 0; i < kZoneLimits; ++i)
            ZoneEdits[i]->setValue(MethodPercents[i][method]);
}

void TdlgWorkoutZone::btnDefaultsClick()
{
    m_filling = true;
    // Set quietly so the edits are not reloaded. The new defaults appear when a limit method is
    // next chosen; the column at index 3, for example, gives 50, 60, 70, 80 and 90.
    eWorkoutZone->setCurrentIndex(zmATVT);
    m_filling = false;
    actnEnableDisableExecute();
    for (int i = 0; i < kZoneLimits; ++i)
        for (int m = zmVO2Reserve; m <= zmHRAnaerobicThreshold; ++m)
            MethodPercents[i][m] = kDefaultZonePercents[i][m];
}
