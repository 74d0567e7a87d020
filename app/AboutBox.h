#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box: product name and the running version.
class TAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutDlg(QWidget *parent = nullptr);

    // Fills the box with the version text and shows it modally.
    int Execute(const QString &version);

    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QPushButton *OKButton = nullptr;
};

// The information dialog; no command shows it yet.
class TdlgShowInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgShowInfo(QWidget *parent = nullptr);

    QLabel *lblText = nullptr;
    class QCheckBox *cbDontShow = nullptr;
    QPushButton *CancelBtn = nullptr;
    QString Text;
};

