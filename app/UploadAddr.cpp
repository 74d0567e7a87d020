#include "UploadAddr.h"

#include "platform/ui/Prompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void SetTextColor(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::WindowText, color);
    w->setPalette(p);
}

} // namespace

TdlgUploadAddr::TdlgUploadAddr(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Upload"));
    auto *grid = new QGridLayout;
    eEmail = new QLineEdit(this);
    eEmail2 = new QLineEdit(this);
    auto *label1 = new QLabel(QStringLiteral("Email:"), this);
    auto *label2 = new QLabel(QStringLiteral("Repeat Email:"), this);
    label1->setBuddy(eEmail);
    label2->setBuddy(eEmail2);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(eEmail, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(eEmail2, 1, 1);
    eEmail->setMinimumWidth(260);

    lblError = new QLabel(QStringLiteral(" "), this);
    SetTextColor(lblError, Qt::red);

    OKBtn = new QPushButton(QStringLiteral("Upload"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lblError);
    layout->addLayout(buttons);

    connect(eEmail, &QLineEdit::textChanged, this, [this] { EmailChange(eEmail); });
    connect(eEmail2, &QLineEdit::textChanged, this, [this] { EmailChange(eEmail2); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TdlgUploadAddr::Execute()
{
    eEmail->setText(Email);
    eEmail2->setText(Email);
    EmailChange(eEmail2);
    lblError->setText(QStringLiteral(" "));
    eEmail->setFocus();
    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;
    Email = eEmail->text();
    return true;
}

void TdlgUploadAddr::EmailChange(QLineEdit *changed)
{
    const QString a = eEmail->text().trimmed().toUpper();
    const QString b = eEmail2->text().trimmed().toUpper();
    const bool looksLikeAddress = a.contains(QLatin1Char('@')) && a.contains(QLatin1Char('.'));
    SetTextColor(changed, looksLikeAddress ? Qt::black : Qt::red);
    if (a == b) {
        OKBtn->setEnabled(true);
        SetTextColor(eEmail, Qt::black);
        SetTextColor(eEmail2, Qt::black);
    } else {
        OKBtn->setEnabled(false);
        if (changed == eEmail2)
            SetTextColor(eEmail2, Qt::red);
    }
}

void TdlgUploadAddr::OKBtnClick()
{
    const QString text = eEmail->text();
    if (!text.contains(QLatin1Char('@')) || !text.contains(QLatin1Char('.'))) {
        lblError->setText(QStringLiteral("Error:  Please check the email address provided"));
        return;
    }
    accept();
}

