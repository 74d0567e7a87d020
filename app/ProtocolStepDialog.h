#pragma once

#include "records/PatientInformation.h"

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class TJvEnglishUnitsSpinEdit;

// "Protocol Step": the values of one protocol step, only the quantities the protocol uses shown.
class TdlgProtocolStep : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgProtocolStep(QWidget *parent = nullptr);

    // Shows Step; on OK Step holds what was entered.
    bool Execute();

    bool ShowWatts = true, ShowSpeed = true, ShowGrade = true, ShowTime = true;
    int WattsUnits = 0, SpeedUnits = 0, GradeUnits = 0;
    int StepNumber = 1;
    TWorkLoad Step;

    // The designed panel width; a caption that needs more widens every panel.
    static constexpr int kPanelWidth = 90;
    int PanelWidth() const;

    QLabel *lblStepIdValue;
    QWidget *pnlWatts, *pnlSpeed, *pnlGrade, *pnlTime;
    QLabel *lblWatts, *lblSpeed, *lblGrade;
    QSpinBox *eWatts;
    QDoubleSpinBox *eSpeed, *eGrade;
    TJvEnglishUnitsSpinEdit *eTime;
    QPlainTextEdit *memoMessage;
    QPushButton *btnOK, *btnCancel;
};
