#include "EquipmentControls.h"

#include <QLocale>

TEquipmentSpinEdit::TEquipmentSpinEdit(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    // '.' whatever the system's locale.
    setLocale(QLocale::c());
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setFocusPolicy(Qt::ClickFocus);
}
