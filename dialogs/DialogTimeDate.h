#pragma once

#include "platform/core/DateTime.h"

#include <QDialog>

class QDateEdit;
class QTimeEdit;

// "Date & Time": the date and time of the open test.
class TdlgTimeDate : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgTimeDate(QWidget *parent = nullptr);

    // Both pickers show the value; after OK DateTimeValue is eDate's date plus eTime's time.
    bool Execute(TDateTime value);

    TDateTime DateTimeValue = 0.0;
    QTimeEdit *eTime;
    QDateEdit *eDate;
};
