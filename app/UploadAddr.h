#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the e-mail address a test's results are uploaded for, typed twice.
class TdlgUploadAddr : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgUploadAddr(QWidget *parent = nullptr);

    // Shows Email in both edits; on "Upload" Email holds the first edit's text as typed.
    bool Execute();

    QString Email;

    QLineEdit *eEmail;
    QLineEdit *eEmail2;
    QLabel *lblError;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

private:
    void EmailChange(QLineEdit *changed);
    void OKBtnClick();
};

