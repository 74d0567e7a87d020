/*
 * The "Select Comm Port" dialog: it fills an editable combo box with serial ports, runs modally
 * and checks the chosen text, and can search the listed ports for the Pulsavo. Execute lists the
 * ports from ListPorts, preselects the given port and validates the result. btnSearchClick tries
 * each listed port through the link set by SetSearchLink and accepts the dialog on the first one
 * that answers, otherwise it restores the link's previous port. m_searching is true while a search
 * runs: it blocks both reject and a second search. CommSelectExecute sets the link, runs Execute
 * and writes the setting.
 */
#include "SelectComm.h"

#include "device/SerComm.h"
#include "platform/serial/SerialPort.h"
#include "platform/ui/Prompts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

const QString TSelectCommPortDlg::NoneText = QStringLiteral("None");

namespace {
// The help topic on finding the Pulsavo.
constexpr int kSearchHelpContext = 15;
}

TSelectCommPortDlg::TSelectCommPortDlg(QWidget *parent)
    : QDialog(parent)
    , ListPorts(AvailableSerialPorts)
{
    setWindowTitle(QStringLiteral("Select Comm Port"));
    auto *layout = new QVBoxLayout(this);
    auto *frame = new QGroupBox(this);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->addWidget(new QLabel(QStringLiteral("Comm Number:"), frame));
    PortList = new QComboBox(frame);
    PortList->setEditable(true);
    // Enter in the box must not make a typed text a listed port.
    PortList->setInsertPolicy(QComboBox::NoInsert);
    PortList->setMinimumWidth(160);
    frameLayout->addWidget(PortList, 1);
    layout->addWidget(frame);
    btnSearch = new QPushButton(QStringLiteral("Search"), this);
    layout->addWidget(btnSearch, 0, Qt::AlignLeft);
    auto *panel = new QHBoxLayout();
    panel->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    panel->addWidget(btnOk);
    panel->addWidget(btnCancel);
    layout->addLayout(panel);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TSelectCommPortDlg::reject);
    connect(btnSearch, &QPushButton::clicked, this, &TSelectCommPortDlg::btnSearchClick);
}

void TSelectCommPortDlg::reject()
{
    // The search talks to the ports with the event loop running; it ends the dialog itself.
    if (m_searching)
        return;
    QDialog::reject();
}

QString TSelectCommPortDlg::Execute(const QString &port, bool hideSearch)
{
    btnSearch->setText(QStringLiteral("Search"));
    btnSearch->setEnabled(true);
    PortList->setEnabled(true);
    LastPort = port;
    btnSearch->setVisible(!hideSearch);
    // The dialog is 128 pixels high without the Search button and 172 with it.
    resize(width(), hideSearch ? 128 : 172);

    // m_listed is kept as the list used for validation, so text typed into the box later is not
    // taken for a listed port.
    m_listed = ListPorts ? ListPorts() : QStringList();
    PortList->clear();
    PortList->addItems(m_listed);
    // For example, "COM3" listed third selects row 2; an empty or unlisted port gives -1, which
    // selects no row.
    const int index = port.isEmpty() ? -1 : int(m_listed.indexOf(port));
    PortList->setCurrentIndex(index);
    // With no row selected, the edit text shows the port only if it is a serial device path;
    // otherwise it shows "None".
    if (index < 0)
        PortList->setEditText(!port.isEmpty() && IsSerialDevicePath(port) ? port : NoneText);

    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return QString();
    const QString text = PortList->currentText().trimmed();
    if (text.isEmpty() || text == NoneText)
        return QString();
    // However the dialog was confirmed: a listed port, or a path that is a serial device.
    if (!m_listed.contains(text) && !IsSerialDevicePath(text)) {
        ShowError(parentWidget(), QStringLiteral("\"") + text
                                      + QStringLiteral("\" is not a serial port. The port stays as it was."));
        return QString();
    }
    // LastPort changes only on a valid choice; until then it keeps the port passed in.
    LastPort = text;
    return text;
}

void TSelectCommPortDlg::btnSearchClick()
{
    if (m_searching || !m_link)
        return;
    if (AskWithHelp(this, PromptKind::Warning, windowTitle(),
                    QStringLiteral("This could cause your computer to hang.\nSearch any way?"), PromptOk | PromptCancel,
                    kSearchHelpContext)
        != PromptOk)
        return;
    m_searching = true;
    btnSearch->setText(QStringLiteral("Searching..."));
    btnSearch->setEnabled(false);
    PortList->setEnabled(false);
    // A search that finds nothing leaves the device port as it was.
    const QString previous = m_link->PortName();
    // Ports are checked in list order at 19200 baud. A port counts as found only if OpenPort
    // returns 1 and the version text is not empty.
    for (int i = 0; i < PortList->count(); ++i) {
        const QString name = PortList->itemText(i);
        btnSearch->setText(QStringLiteral("Checking Comm(") + name + QStringLiteral(")"));
        if (m_link->OpenPort(name, 19200) == 1 && !m_link->GetVersionText(true).isEmpty()) {
            PortList->setCurrentIndex(i);
            btnSearch->setText(QStringLiteral("Pulsavo Found."));
            btnSearch->setEnabled(true);
            PortList->setEnabled(true);
            // The flag is cleared before accept, so the dialog can run again; Execute resets the
            // button text and the enabled state.
            m_searching = false;
            accept();
            return;
        }
    }
    // If no port was open before, the link is closed. Otherwise the previous port is reopened if
    // the search left the link on another port or closed.
    if (previous.isEmpty())
        m_link->ClosePort();
    else if (m_link->PortName() != previous || !m_link->IsPortOpen())
        m_link->OpenPort(previous, 19200);
    m_searching = false;
    AskWithHelp(this, PromptKind::Information, windowTitle(),
                QStringLiteral("No Pulsavo was found connected to your system.\nPlease ensure the Pulsavo is "
                               "connected and turned on."),
                PromptOk, kSearchHelpContext);
    btnSearch->setText(QStringLiteral("Search"));
    btnSearch->setEnabled(true);
    PortList->setEnabled(true);
}

void CommSelectExecute(TSelectCommPortDlg &dialog, TSerialCommunications &link,
                       const std::function<void(const QString &)> &writeSetting)
{
    // The port the link was last set to, also when it did not open (the device was off).
    const QString current = link.IsPortOpen() ? link.PortName() : link.LastSetPort();
    dialog.SetSearchLink(&link);
    const QString port = dialog.Execute(current, false);
    if (port.isEmpty())
        return;
    // The setting is cleared first, so a port that fails to open is not stored; the port is
    // written only after OpenPort returns 1.
    writeSetting(QString());
    if (link.OpenPort(port, 19200) == 1)
        writeSetting(port);
}
