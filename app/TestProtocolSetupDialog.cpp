/*
 * Edits a protocol's title, description and equipment, and which of resistance, speed and grade it
 * sets, each with its unit. Execute fills the widgets from Protocol, runs the dialog, and on OK
 * copies the widgets back into Protocol. The equipment list is two fixed entries followed by the
 * main window's LiveRun equipment. Picking a device presets the check boxes and units from it.
 * UseBoxChange keeps each unit box enabled only while its quantity is checked.
 */
#include "TestProtocolSetupDialog.h"

#include "LiveRun.h"
#include "Main.h"

#include "device/Exercizedeviceunit.h"
#include "platform/ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Device entries in the equipment list start after these two entries, so list index 2 is device 0.
constexpr int kFixedEquipmentItems = 2;   // "Cycle", "Treadmill"

} // namespace

TdlgTestProtocolSetup::TdlgTestProtocolSetup(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Test Protocol Setup"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout();
    layout->addLayout(grid);
    eTitle = new QLineEdit(this);
    eDescription = new QLineEdit(this);
    eEquipmentDescription = new QComboBox(this);
    // The combo is editable, so equipment can also be typed as free text that matches no entry.
    eEquipmentDescription->setEditable(true);
    grid->addWidget(new QLabel(QStringLiteral("Title"), this), 0, 0);
    grid->addWidget(eTitle, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Description"), this), 1, 0);
    grid->addWidget(eDescription, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Equipment"), this), 2, 0);
    grid->addWidget(eEquipmentDescription, 2, 1);

    cbUseWatts = new QCheckBox(QStringLiteral("Resistance"), this);
    cbUseSpeed = new QCheckBox(QStringLiteral("Speed"), this);
    cbUseGrade = new QCheckBox(QStringLiteral("Grade"), this);
    eWatts = new QComboBox(this);
    // A unit box's item index is the unit code stored in the protocol. eEquipmentDescriptionSelect
    // uses the WorkloadUnitCode values as indices, so the order of the items must match those
    // codes.
    eWatts->addItems({QStringLiteral("Watts"), QStringLiteral("%"), QStringLiteral("Level")});
    eSpeed = new QComboBox(this);
    eSpeed->addItems({QStringLiteral("MPH"), QStringLiteral("KPH"), QStringLiteral("RPM")});
    eGrade = new QComboBox(this);
    eGrade->addItems({QStringLiteral("%"), QStringLiteral("Level")});
    grid->addWidget(cbUseWatts, 3, 0);
    grid->addWidget(eWatts, 3, 1);
    grid->addWidget(cbUseSpeed, 4, 0);
    grid->addWidget(eSpeed, 4, 1);
    grid->addWidget(cbUseGrade, 5, 0);
    grid->addWidget(eGrade, 5, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QCheckBox *box : {cbUseWatts, cbUseSpeed, cbUseGrade})
        connect(box, &QCheckBox::toggled, this, &TdlgTestProtocolSetup::UseBoxChange);
    // activated fires only when the user picks an entry, not on the index and text that Execute
    // sets. Opening the dialog therefore never overwrites the protocol's quantities from a device.
    connect(eEquipmentDescription, &QComboBox::activated, this, &TdlgTestProtocolSetup::eEquipmentDescriptionSelect);
    resize(320, 230);
}

TMainForm *TdlgTestProtocolSetup::Main() const
{
    if (auto *main = qobject_cast<TMainForm *>(parentWidget()))
        return main;
    return MainForm;
}

void TdlgTestProtocolSetup::UseBoxChange()
{
    eWatts->setEnabled(cbUseWatts->isChecked());
    eSpeed->setEnabled(cbUseSpeed->isChecked());
    eGrade->setEnabled(cbUseGrade->isChecked());
}

bool TdlgTestProtocolSetup::Execute()
{
    // The list is rebuilt on each run, so it matches the current equipment. A null device still
    // gets an empty entry, so that each list index keeps mapping to the same device slot.
    eEquipmentDescription->clear();
    eEquipmentDescription->addItems({QStringLiteral("Cycle"), QStringLiteral("Treadmill")});
    if (TMainForm *main = Main())
        for (TExerciseDevice *d : main->LiveRun().EquipmentList)
            eEquipmentDescription->addItem(d ? d->DeviceName : QString());
    eTitle->setText(Protocol.Title);
    eDescription->setText(Protocol.Description);
    // With no item selected, the stored equipment text is shown even when it matches no entry.
    eEquipmentDescription->setCurrentIndex(-1);
    eEquipmentDescription->setEditText(Protocol.Equipment);
    cbUseWatts->setChecked(Protocol.UseWatts);
    cbUseSpeed->setChecked(Protocol.UseSpeed);
    cbUseGrade->setChecked(Protocol.UseGrade);
    eWatts->setCurrentIndex(Protocol.WattsUnits);
    eSpeed->setCurrentIndex(Protocol.SpeedUnits);
    eGrade->setCurrentIndex(Protocol.GradeUnits);
    // setChecked emits toggled only when the state changes, so the unit boxes are enabled here
    // explicitly.
    UseBoxChange();

    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;
    Protocol.Title = eTitle->text();
    Protocol.Description = eDescription->text();
    Protocol.Equipment = eEquipmentDescription->currentText();
    Protocol.UseWatts = cbUseWatts->isChecked();
    Protocol.UseSpeed = cbUseSpeed->isChecked();
    Protocol.UseGrade = cbUseGrade->isChecked();
    // An index of -1, meaning no item is selected, is stored as unit 0.
    Protocol.WattsUnits = std::max(0, eWatts->currentIndex());
    Protocol.SpeedUnits = std::max(0, eSpeed->currentIndex());
    Protocol.GradeUnits = std::max(0, eGrade->currentIndex());
    return true;
}

void TdlgTestProtocolSetup::eEquipmentDescriptionSelect(int index)
{
    // Picking Cycle or Treadmill gives a negative slot and changes nothing. Picking list index 3
    // reads device slot 1. Slots from 4 up and empty slots are ignored.
    const int driver = index - kFixedEquipmentItems;
    TMainForm *main = Main();
    if (!main || driver < 0 || driver >= 4 || !main->LiveRun().EquipmentList[driver])
        return;
    const TExerciseDevice &d = *main->LiveRun().EquipmentList[driver];
    cbUseWatts->setChecked(d.HasWatts);
    cbUseSpeed->setChecked(d.HasSpeed);
    cbUseGrade->setChecked(d.HasGrade);
    UseBoxChange();
    // For speed, RPM is chosen before MPH, and MPH before KPH. When a device reports none of
    // these, the unit box keeps its choice; grade and watts work the same way.
    if (d.SpeedInRpm)
        eSpeed->setCurrentIndex(WorkloadUnitCode::SpeedRpm);
    else if (d.SpeedInMph)
        eSpeed->setCurrentIndex(WorkloadUnitCode::SpeedMph);
    else if (d.SpeedInKph)
        eSpeed->setCurrentIndex(WorkloadUnitCode::SpeedKph);
    if (d.GradeInPercent)
        eGrade->setCurrentIndex(WorkloadUnitCode::GradePercent);
    else if (d.GradeInLevels)
        eGrade->setCurrentIndex(WorkloadUnitCode::GradeLevel);
    if (d.WattsInWatts)
        eWatts->setCurrentIndex(WorkloadUnitCode::WattsWatts);
    else if (d.WattsInPercent)
        eWatts->setCurrentIndex(WorkloadUnitCode::WattsPercent);
    else if (d.WattsInLevels)
        eWatts->setCurrentIndex(WorkloadUnitCode::WattsLevel);
}
