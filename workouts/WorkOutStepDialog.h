#pragma once

#include <QDialog>

class QComboBox;
class TJvEnglishUnitsSpinEdit;

// "Workout Step": one step's zone and time.
class TdlgStep : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgStep(QWidget *parent);

    // On OK Seconds and Zone hold the step.
    bool Execute(int seconds, int zone);

    int Seconds = 300;
    int Zone = 1;

    QComboBox *eZone = nullptr;
    TJvEnglishUnitsSpinEdit *eTime = nullptr;
};
