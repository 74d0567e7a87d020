#include "DialogSelectRecord.h"

#include "platform/ui/Prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TdlgRecordNumber::TdlgRecordNumber(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Test"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("Test ID:"), this));
    eRecordNumber = new QSpinBox(this);
    row->addWidget(eRecordNumber, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TdlgRecordNumber::Execute(int topId, int count)
{
    eRecordNumber->setRange(topId - count, topId);
    eRecordNumber->setValue(topId);
    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return -1;
    return topId - eRecordNumber->value();
}
