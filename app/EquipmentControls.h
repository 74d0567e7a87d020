#pragma once

#include "device/Exercizedeviceunit.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSet>
#include <functional>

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

// The equipment's own place in the status bar, beside the device's texts. While the running
// equipment is silent it says so until the equipment answers again; otherwise it shows what
// the driver last reported. The event log gets when a silence began and ended, and each
// report once per run of the equipment (a treadmill that keeps missing one reading must not
// fill the log).
class TEquipmentWarning : public QLabel
{
    Q_OBJECT
public:
    explicit TEquipmentWarning(std::function<void(const QString &)> logEvent, QWidget *parent = nullptr);

    void Report(const QString &text);
    void SilenceChanged(const QString &equipment, bool silent);
    // The equipment started again: a silence before it counts no more.
    void Restarted();
    // The equipment stopped: nothing of its run stays.
    void Clear();
    bool ShowsSilence() const { return !m_silentEquipment.isEmpty(); }
    // Whether the text is broken onto a second line: only when the bar, with every other
    // panel at its text's width, has no room for it on one.
    bool ShowsTwoLines() const { return m_twoLines; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Show(const QString &text, bool alarm);
    void FitToBar();
    // The text's width on one line, and on two lines broken at the best space (contents only).
    int OneLineWidth() const;
    int TwoLineWidth() const;
    QSize WithFrame(int textWidth, int lines) const;

    std::function<void(const QString &)> m_logEvent;
    QString m_silentEquipment;
    QSet<QString> m_loggedReports;
    bool m_twoLines = false;
};
