#include "AboutBox.h"

#include "platform/ui/Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>


TAboutDlg::TAboutDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(20, 16, 20, 12);
    auto *top = new QHBoxLayout;
    ProgramIcon = new QLabel;
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                           : QApplication::windowIcon();
    ProgramIcon->setPixmap(icon.pixmap(48, 48));
    auto *texts = new QVBoxLayout;
    ProductName = new QLabel(QStringLiteral("Pulsavo Monitor 3"));
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Version = new QLabel;
    Version->setObjectName(QStringLiteral("Version"));
    for (QLabel *l : {ProductName, Version}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        texts->addWidget(l);
    }
    top->addWidget(ProgramIcon);
    top->addSpacing(12);
    top->addLayout(texts);
    top->addStretch();
    box->addLayout(top);
    box->addSpacing(12);
    OKButton = new QPushButton(QStringLiteral("OK"));
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();
    box->addLayout(buttons);
}

int TAboutDlg::Execute(const QString &version)
{
    setWindowTitle(QStringLiteral("About"));
    Version->setText(QStringLiteral("Version ") + version);
    return Prompter().RunDialog(this);
}

TdlgShowInfo::TdlgShowInfo(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgShowInfo"));
    setWindowTitle(QStringLiteral("Information"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto *box = new QVBoxLayout(this);
    lblText = new QLabel;
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cbDontShow = new QCheckBox(QStringLiteral("Skip this message in the future"));
    cbDontShow->setObjectName(QStringLiteral("cbDontShow"));
    CancelBtn = new QPushButton(QStringLiteral("Next"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    box->addWidget(lblText, 1);
    box->addWidget(cbDontShow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    box->addLayout(buttons);
}
