#pragma once

#include <QDialog>

class QLineEdit;

// "Patient Name": first name, middle initial and last name. No command opens it yet.
class TDlgNameEntry : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgNameEntry(QWidget *parent = nullptr);

    QLineEdit *eFirstName;
    QLineEdit *eMiddleInitial;
    QLineEdit *eLastName;
};
