#pragma once

#include "device/Exercizedeviceunit.h"

#include <QDoubleSpinBox>
#include <QLabel>

// A label the equipment drivers can write their captions and read-outs into.
class TCaptionLabel : public QLabel, public TEquipmentLabel
{
    Q_OBJECT
public:
    explicit TCaptionLabel(const QString &text = QString(), QWidget *parent = nullptr) : QLabel(text, parent) {}
    void SetCaption(const QString &text) override { setText(text); }
};

// The manual set-point edit: limits checked, values beyond a limit cropped, a floating-point
// value. Tag is 1 while a driver programs it.
class TEquipmentSpinEdit : public QDoubleSpinBox, public TEquipmentEdit
{
    Q_OBJECT
public:
    explicit TEquipmentSpinEdit(QWidget *parent = nullptr);

    int Tag = 0;
    void SetTag(int tag) override { Tag = tag; }
    void SetLimits(double minimum, double maximum) override { setRange(minimum, maximum); }
    void SetIncrement(double increment) override { setSingleStep(increment); }
    void SetDecimals(int decimals) override { setDecimals(decimals); }
    void SetValue(double v) override { setValue(v); }
    double Value() const override { return value(); }
};
