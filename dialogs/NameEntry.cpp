/*
 * Builds a modal form with three line edits for a first name, a middle initial and a last name
 * inside one group box, plus OK and Cancel buttons wired to accept and reject. The caller reads
 * the entries from the public edit fields after the dialog returns.
 */
#include "NameEntry.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDlgNameEntry::TDlgNameEntry(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Patient Name"));
    auto *layout = new QVBoxLayout(this);
    auto *frame = new QGroupBox(this);
    auto *form = new QFormLayout(frame);
    eFirstName = new QLineEdit(frame);
    // First and last name take at most 29 characters each; the initial takes one.
    eFirstName->setMaxLength(29);
    eMiddleInitial = new QLineEdit(frame);
    eMiddleInitial->setMaxLength(1);
    eLastName = new QLineEdit(frame);
    eLastName->setMaxLength(29);
    form->addRow(QStringLiteral("First Name:"), eFirstName);
    form->addRow(QStringLiteral("Middle Initial:"), eMiddleInitial);
    form->addRow(QStringLiteral("Last Name:"), eLastName);
    layout->addWidget(frame);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Making OK the default button lets Enter in any of the edits accept the dialog.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}
