#pragma once

#include <QDialog>
#include <QPointer>

#include "device/Exercizedeviceunit.h"

class QFrame;
class QPushButton;
class QTimer;
class QWidget;
class TCaptionLabel;
class TEquipmentSpinEdit;
class TExerciseDevice;
class TTestProtocol;

// "Manual Control": a small tool window, always on top, through which the trainer sets watts,
// speed or grade by hand, pauses the protocol or stops the equipment while a test runs.
class TdlgDeviceManualControl : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgDeviceManualControl(QWidget *parent = nullptr);

    // Fills, lays out and shows the window for the driver (modeless); without a driver it
    // stays hidden.
    void ShowFor(TExerciseDevice *driver, TTestProtocol *protocol);

    void eWattsChange(QObject *sender);
    void btnStopClick();
    void btnPauseClick();
    void Timer1Timer();

    // Gone with the driver when the window lets go of the equipment.
    QPointer<TExerciseDevice> Device;
    TTestProtocol *Protocol = nullptr;
    int ChangeCountdown = 0;

    QWidget *pnlTitle;
    TCaptionLabel *lblDevName;
    QWidget *pnlWatts;
    TCaptionLabel *lblWattsLabel;
    TEquipmentSpinEdit *eWatts;
    TCaptionLabel *lblWattsUnit;
    QWidget *pnlSpeed;
    TCaptionLabel *lblSpeedLabel;
    TEquipmentSpinEdit *eSpeed;
    TCaptionLabel *lblSpeedUnit;
    QWidget *pnlGrade;
    TCaptionLabel *lblGradeLabel;
    TEquipmentSpinEdit *eGrade;
    TCaptionLabel *lblGradeUnit;
    QWidget *pnlStop;
    QPushButton *btnStop;
    QWidget *pnlPause;
    QPushButton *btnPause;
    QTimer *Timer1;

    static constexpr int kRowHeight = 29;
    static constexpr int kWidth = 180;
};
