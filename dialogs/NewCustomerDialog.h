#pragma once

#include "records/Patientdetails.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TJvEnglishUnitsSpinEdit;

// Category list items carry these numbers; a stored category carries its FID.
enum TCategoryItem { ciNewCategory = -2, ciSeparator = -10, ciNone = -1 };

// "Customer Information": shows and fills Customer; the caller stores it.
class TNewCustDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TNewCustDlg(QWidget *parent = nullptr);

    // The caller prepares Customer first (cleared with key -2 for a new person, or loaded).
    // After true Customer holds the entries and MetricUnits the unit choice, which the
    // caller keeps.
    bool Execute(bool metricUnits);
    // Stores Customer as the dialog left it, trainer flag included. Unlike an import, a
    // category set back to "None" and an emptied e-mail are written as cleared.
    bool StoreCustomer();

    TPatientData Customer;
    int CategoryId = -1;
    bool MetricUnits = false;

    void actnUpdateMetricExecute();
    void actnUpdateMetricEditsExecute();
    void actnUpdateListsExecute();
    void eWeightLbsChange();
    void eWeightKgChange();
    void eGoalWeightLbsChange();
    void eGoalWeightKgChange();
    void eCategoryChange();

    // Whether the goal weight still follows the weight.
    bool GoalFollowsWeight() const { return m_followWeight; }

    QLineEdit *eCustId;
    QLineEdit *ePatFirstName;
    QLineEdit *ePatMiddleInitial;
    QLineEdit *ePatLastName;
    QDateEdit *eBirthday;
    TJvEnglishUnitsSpinEdit *eHeightIn;
    QSpinBox *eHeightCm;
    QSpinBox *eWeightLbs;
    QSpinBox *eGoalWeightLbs;
    QDoubleSpinBox *eWeightKg;
    QDoubleSpinBox *eGoalWeightKg;
    QComboBox *eGender;
    QComboBox *eCategory;
    QLineEdit *eEmail;
    QComboBox *eActivity;
    QCheckBox *cbMetric;
    QCheckBox *cbTrainer;
    QLabel *lblHeightIn, *lblHeightCm, *lblWeightLbs, *lblWeightKg, *lblGoalLbs, *lblGoalKg;

private:
    void GoalChanged();

    bool m_followWeight = false;
    bool m_guard = false;        // the dialog itself is changing the weight fields
    bool m_filling = false;      // the category list is being rebuilt
};
