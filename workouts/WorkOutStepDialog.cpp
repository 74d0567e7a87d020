/*
 * Asks for one workout step's zone and time. Execute preloads both, and on OK copies them into
 * Zone and Seconds for the caller.
 */
#include "WorkOutStepDialog.h"

#include "DialogButtons.h"
#include "platform/ui/EnglishUnitsSpinEdit.h"
#include "platform/ui/Prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

TdlgStep::TdlgStep(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgStep"));
    setWindowTitle(QStringLiteral("Workout Step"));
    auto *box = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    eZone = new QComboBox;
    eZone->setObjectName(QStringLiteral("eZone"));
    // The list position is the zone number returned in Zone, from 0 for Rest to 4 for Peak.
    eZone->addItems({QStringLiteral("Rest"), QStringLiteral("Low"), QStringLiteral("Moderate"), QStringLiteral("High"),
                     QStringLiteral("Peak")});
    form->addRow(QStringLiteral("Workout Zone"), eZone);
    eTime = NewStepTimeEdit();
    eTime->setObjectName(QStringLiteral("eTime"));
    eTime->CheckOptions = coCheckOnExit | coCropBeyondLimit;
    eTime->SetValue(300);
    form->addRow(QStringLiteral("Time (m:ss):"), eTime);
    box->addLayout(form);
    box->addWidget(MakeOkCancelButtons(this));
}

bool TdlgStep::Execute(int seconds, int zone)
{
    // A zone outside the list opens as Rest.
    eZone->setCurrentIndex(zone >= 0 && zone < eZone->count() ? zone : 0);
    eTime->SetValue(seconds);
    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;
    Zone = eZone->currentIndex();
    // The typed text is read and held to the limits as leaving the control would.
    Seconds = int(eTime->CheckValue(eTime->GetValue()));
    return true;
}
