#pragma once

#include "device/Testprotocolunit.h"
#include "records/PatientInformation.h"
#include "records/Patientdetails.h"

#include <QByteArray>
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;
class TChart;
class TChartSeries;
class TJvEnglishUnitsSpinEdit;
class TMainForm;

// "Start New Test" / "Edit Information": who is tested, by whom, their body values and, for a
// new test, the kind of test with its protocol and level or its equipment.
class TNewTestDlg2 : public QDialog
{
    Q_OBJECT
public:
    explicit TNewTestDlg2(QWidget *parent = nullptr);
    ~TNewTestDlg2() override;

    // Fills the dialog from the test and shows it; on OK writes the test back and fills
    // StartTestBlock, ProtocolIndex, LevelIndex and EquipmentIndex. Cancel leaves the test as it was.
    bool Execute(TPatientInformation &test, bool newTest, bool metricUnits, bool rmrMode);

    static void AddKeyedItem(QComboBox *list, const QString &text, int key);
    // Selects the first row with the key; none when no row has it.
    static void SelectKeyedItem(QComboBox *list, int key);
    // The chosen protocol's current level, drawn as stairs.
    void DrawEffortChart();

    // Handlers of the user's choices (public so tests can act as the user).
    void eCustomerNameSelect();
    void eTrainerNameSelect();
    void eCategorySelect();
    void btnNewCustomerClick();
    void btnNewTrainerClick();
    void btnNewCategoryClick();
    void eTestTypeChange();
    void eLevelChange();
    void cbMetricClick();
    void actnUpdateMetricEditsExecute();
    void actnUpdateUsersListsExecute();
    void actnUpdateFromCustomerExecute();

    TPatientData Customer;
    TPatientData Trainer;
    int CategoryKey = -1;
    bool EditMode = false;
    bool GoalFollowsWeight = false;
    bool FillGuard = false;
    int RmrItemIndex = -1;
    int FirstProtocolItem = 4;
    QByteArray StartTestBlock = QByteArray(14, '\0');
    int ProtocolIndex = -1;
    int LevelIndex = 0;
    int EquipmentIndex = -1;

    // The protocol the test type list has chosen, as the dialog's own copy (its level choice
    // stays here until the New Test command takes LevelIndex); null when none is chosen.
    const TTestProtocol *ChosenProtocol() const { return m_protocol.get(); }

    QFrame *Bevel1, *Bevel3, *Bevel4;
    QComboBox *eCustomerName;
    QPushButton *btnNewCustomer;
    TJvEnglishUnitsSpinEdit *eHeightIn;
    QSpinBox *eHeightCm;
    QSpinBox *eWeightLbs;
    QDoubleSpinBox *eWeightKg;
    QSpinBox *eGoalWeightLbs;
    QDoubleSpinBox *eGoalWeightKg;
    QSpinBox *eAge;
    QComboBox *eGender;
    QCheckBox *cbMetric;
    QComboBox *eTrainerName;
    QPushButton *btnNewTrainer;
    QComboBox *eCategory;
    QPushButton *btnNewCategory;
    QComboBox *eTestType;
    QComboBox *eEquipment;
    QComboBox *eLevel;
    TChart *chtEffort;
    TChartSeries *seriesWatts, *seriesSpeed, *seriesGrade;
    QLabel *lblProtocolDescription;
    QPushButton *btnOK, *btnCancel;
    QLabel *lblHeightIn, *lblHeightCm, *lblWeightLbs, *lblWeightKg, *lblGoalLbs, *lblGoalKg;
    QLabel *lblTestType, *lblEquipment, *lblLevel;

private:
    TMainForm *Main() const;
    // A person from the customer dialog, new (as a trainer when asked); true when stored.
    bool AddPerson(bool trainer);
    void SetWeightFields(QSpinBox *lbs, QDoubleSpinBox *kg, int kgTenths);
    void WeightChanged(bool metric);
    void GoalWeightChanged();
    void ShowProtocolDescription();
    bool RmrSelected() const;
    // A name list's choice: the key of the chosen row, a separator moving on to "None".
    int ChosenKey(QComboBox *list);

    // Part of the window that holds the test type and what follows it.
    QWidget *m_testPart = nullptr;
    std::unique_ptr<TTestProtocol> m_protocol;
    // Whether the goal weight was before the user: its fields shown, or a person's values taken.
    bool m_goalWeightShown = false;
    // The unit codes of the test being edited, which choose the effort chart's scales.
    int m_wattsUnit = 0, m_speedUnit = 0, m_gradeUnit = 0;
    // The body fields as filled in from the test, to tell which ones the user changed.
    struct {
        int heightIn = 0, heightCm = 0, weightLbs = 0, goalLbs = 0;
        double weightKg = 0, goalKg = 0;
    } m_filled;
};
