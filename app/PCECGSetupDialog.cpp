/*
 * Builds the PC ECG Setup window as one fixed column: the transfer-file picker, a status label,
 * two check boxes and OK/Cancel. It also creates the link object as a child of the dialog. Execute
 * runs the window modally through Prompter. Nothing in this file reads the fields back or starts
 * the link.
 */
#include "PCECGSetupDialog.h"

#include "device/Pcecglinkmodule.h"
#include "platform/ui/FilenameEdit.h"
#include "platform/ui/Prompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TdlgPCECGSetup::TdlgPCECGSetup(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("PC ECG Setup"));
    setObjectName(QStringLiteral("dlgPCECGSetup"));
    auto *layout = new QVBoxLayout(this);
    lblFileLocation = new QLabel(QStringLiteral("TRNSF.TXT File Location"), this);
    eTRNSF = new TFilenameEdit(this);
    eTRNSF->setObjectName(QStringLiteral("eTRNSF"));
    eTRNSF->Filter = QStringLiteral("Text|*.txt");
    // The picker starts with a bare file name, with no folder.
    eTRNSF->setText(QStringLiteral("trnsf.txt"));
    // The status label starts empty; nothing here sets its text.
    lblLinkStatus = new QLabel(this);
    lblLinkStatus->setObjectName(QStringLiteral("lblLinkStatus"));
    cbUsePCECG = new QCheckBox(QStringLiteral("Use PC ECG for Heart Rate"), this);
    cbUsePCECG->setObjectName(QStringLiteral("cbUsePCECG"));
    cbAutoControl = new QCheckBox(QStringLiteral("Auto Control PC ECG"), this);
    cbAutoControl->setObjectName(QStringLiteral("cbAutoControl"));
    auto *buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QWidget *w : std::initializer_list<QWidget *>{lblFileLocation, eTRNSF, lblLinkStatus, cbUsePCECG, cbAutoControl, buttons})
        layout->addWidget(w);
    // The window takes its layout's size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The dialog is the Qt parent, so the link is deleted along with the dialog.
    Link = new TPCECGLink(this);
}

bool TdlgPCECGSetup::Execute()
{
    // Cancel, Escape or closing the window all return false; only the accept role returns true.
    return Prompter().RunDialog(this) == QDialog::Accepted;
}
