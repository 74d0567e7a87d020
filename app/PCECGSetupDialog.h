#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class TFilenameEdit;
class TPCECGLink;

// "PC ECG Setup": where the ECG program's transfer file lies and how its readings would be
// used. The link it owns stays switched off: no path, no polling.
class TdlgPCECGSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgPCECGSetup(QWidget *parent = nullptr);

    // Shows the dialog; true on OK.
    bool Execute();

    QLabel *lblFileLocation = nullptr;
    TFilenameEdit *eTRNSF = nullptr;
    QLabel *lblLinkStatus = nullptr;
    QCheckBox *cbUsePCECG = nullptr;
    QCheckBox *cbAutoControl = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    TPCECGLink *Link = nullptr;
    QString Text;
};
