#pragma once

#include "device/Testprotocolunit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

// "Test Protocol Setup": a protocol's title, description, equipment and the quantities it sets.
class TdlgTestProtocolSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgTestProtocolSetup(QWidget *parent = nullptr);

    // Shows Protocol; on OK its fields hold what was entered.
    bool Execute();

    // Handlers of the user's changes (public so tests can act as the user).
    void UseBoxChange();
    void eEquipmentDescriptionSelect(int index);

    TTestProtocol Protocol;

    QLineEdit *eTitle;
    QLineEdit *eDescription;
    QComboBox *eEquipmentDescription;
    QCheckBox *cbUseWatts, *cbUseSpeed, *cbUseGrade;
    QComboBox *eWatts, *eSpeed, *eGrade;

private:
    class TMainForm *Main() const;
};
