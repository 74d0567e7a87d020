/*
 * Builds a small modal dialog with a time picker and a calendar date picker. Execute loads both
 * from a TDateTime, runs the dialog through the shared prompter and, only on OK, rebuilds
 * DateTimeValue from the two edits.
 */
#include "DialogTimeDate.h"

#include "platform/ui/Prompts.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QTimeEdit>
#include <QVBoxLayout>

TdlgTimeDate::TdlgTimeDate(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Date & Time"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    eTime = new QTimeEdit(this);
    // Seconds and milliseconds are not displayed, yet Execute still sets them in the edit and
    // reads them back.
    eTime->setDisplayFormat(QStringLiteral("h:mm AP"));
    eDate = new QDateEdit(this);
    eDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("Time"), eTime);
    form->addRow(QStringLiteral("Date"), eDate);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(183, 106);
}

bool TdlgTimeDate::Execute(TDateTime value)
{
    int year, month, day, hour, min, sec, msec;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
    eDate->setDate(QDate(year, month, day));
    eTime->setTime(QTime(hour, min, sec, msec));
    eTime->setFocus();
    // On Cancel DateTimeValue keeps whatever it held before, so callers must check the result
    // before reading it.
    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;
    const QDate d = eDate->date();
    const QTime t = eTime->time();
    // The date part and the time-of-day part are encoded separately and added.
    DateTimeValue = EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
    return true;
}
