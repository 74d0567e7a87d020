#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class TPatientInformation;

// "AT Level": the level of the anaerobic threshold detection.
class TdlgATLevel : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgATLevel(QWidget *parent = nullptr);

    // Shows the level modally; true and the new Level on OK.
    bool Execute(float level);

    float Level = 2.0f;
    QDoubleSpinBox *eATLevel = nullptr;
};

// "VO2 Max Extrapolation": VO2 at an estimated maximal heart rate, along the line from the
// anaerobic threshold through the measured peak. Stays open beside the main window.
class TdlgExtrap : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgExtrap(QWidget *parent = nullptr);

    // Fills the inputs from the test's key values and shows the dialog without waiting.
    bool Execute(TPatientInformation &test);
    void UpdateEstimate();

    bool Updating = false;
    QSpinBox *eATHR = nullptr;
    QDoubleSpinBox *eATVO2 = nullptr;
    QSpinBox *eMaxHR = nullptr;
    QDoubleSpinBox *eMaxVO2 = nullptr;
    QSpinBox *eEstMaxHR = nullptr;
    QLabel *eExtrVO2 = nullptr;
};
