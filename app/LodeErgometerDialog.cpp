/*
 * Sets up the port of one ergometer driver and, in mode 0, checks the device on that port. Execute
 * fills the port list and runs the dialog modally. On OK it validates the typed text with
 * ChosenPort and only then writes PortNumber. A check started by Execute or by Check Device swaps
 * the driver's OnStatus to gather fault texts and tags its answers with a number in m_check.
 * EndCheck bumps that number and gives the old OnStatus back. The driver can be released while the
 * dialog is open, so each step tests DriverGone before touching it.
 */
#include "LodeErgometerDialog.h"

#include "device/Lodeergometercomm.h"
#include "platform/serial/SerialPort.h"
#include "platform/ui/Prompts.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

const QString TdlgLodeErgometer::NoneText = QStringLiteral("None");

TdlgLodeErgometer::TdlgLodeErgometer(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgLodeErgometer"));
    setWindowTitle(QStringLiteral("Lode Ergometer"));
    auto *layout = new QVBoxLayout(this);

    grpComm = new QGroupBox(QStringLiteral("Comm Port"), this);
    auto *commRow = new QHBoxLayout(grpComm);
    commRow->addWidget(new QLabel(QStringLiteral("Comm Number:"), grpComm));
    PortList = new QComboBox(grpComm);
    PortList->setObjectName(QStringLiteral("PortList"));
    PortList->setEditable(true);
    PortList->setMinimumWidth(150);
    commRow->addWidget(PortList, 1);
    btnInitDevice = new QPushButton(QStringLiteral("Check Device"), grpComm);
    btnInitDevice->setObjectName(QStringLiteral("btnInitDevice"));
    commRow->addWidget(btnInitDevice);
    layout->addWidget(grpComm);

    grpInfo = new QGroupBox(QStringLiteral("Info"), this);
    auto *info = new QGridLayout(grpInfo);
    info->addWidget(new QLabel(QStringLiteral("Version:"), grpInfo), 0, 0);
    lblVersion = new QLabel(grpInfo);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    info->addWidget(lblVersion, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("Serial No:"), grpInfo), 1, 0);
    lblSerialNumber = new QLabel(grpInfo);
    lblSerialNumber->setObjectName(QStringLiteral("lblSerialNumber"));
    info->addWidget(lblSerialNumber, 1, 1);
    info->setColumnStretch(1, 1);
    layout->addWidget(grpInfo);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnInitDevice, &QPushButton::clicked, this, &TdlgLodeErgometer::btnInitDeviceClick);
    // The default lists the system's ports; Execute calls ListPorts again on each run, so a
    // replaced function takes effect the next time the dialog opens.
    ListPorts = [] { return AvailableSerialPorts(); };
}

bool TdlgLodeErgometer::ChosenPort(QString &port) const
{
    const QString text = PortList->currentText().trimmed();
    port.clear();
    // Leaving the box empty or showing "None" is a valid choice of no port, so the result is true
    // with an empty port.
    if (text.isEmpty() || text == NoneText)
        return true;
    // A typed name must be a listed port or a device path that exists.
    if (PortList->findText(text) < 0 && !QFileInfo::exists(text))
        return false;
    port = text;
    return true;
}

bool TdlgLodeErgometer::DriverGone() const
{
    return !LodeErgometer || LodeErgometer->Released();
}

bool TdlgLodeErgometer::CheckCutShort() const
{
    return DriverGone() || LodeErgometer->Stopping();
}

void TdlgLodeErgometer::EndCheck()
{
    if (!m_checking)
        return;
    m_checking = false;
    // Bumping the number makes answers still on their way from this check fail the check ==
    // m_check test in its callbacks. For example, check 1 is running and the user clicks Check
    // Device again: EndCheck raises m_check to 2, the new check takes 3, and check 1's answers are
    // dropped.
    ++m_check;
    if (!DriverGone())
        LodeErgometer->OnStatus = m_keptStatus;
    m_keptStatus = nullptr;
}

void TdlgLodeErgometer::CheckDevice(const QString &port)
{
    if (DriverGone())
        return;
    // A check still running gets its OnStatus back first, so m_keptStatus below saves the driver's
    // own handler, not the previous check's.
    EndCheck();
    const int check = ++m_check;
    m_checking = true;
    m_problems.clear();
    // The driver's texts say why a check failed; the user sees them here.
    m_keptStatus = LodeErgometer->OnStatus;
    LodeErgometer->OnStatus = [this, check](const QString &text, TStatusKind kind) {
        if (check == m_check && kind == TStatusKind::Fault)
            m_problems.append(text);
    };
    LodeErgometer->PortName = port;
    QPointer<TdlgLodeErgometer> self(this);
    // The box opens from the event loop, never inside a callback of the driver.
    auto report = [self](const QStringList &problems) {
        if (!problems.isEmpty())
            QTimer::singleShot(0, self, [self, problems] {
                if (self)
                    ShowError(self, problems.join(QLatin1Char('\n')));
            });
    };
    if (!LodeErgometer->Start()) {
        // The problems are copied before EndCheck, so the report shows only this check's texts.
        const QStringList problems = m_problems;
        EndCheck();
        report(problems);
        return;
    }
    // Polling is turned off so that only the two reads below use the port during the check.
    LodeErgometer->SetPollEnabled(false);
    // A driver stopped or let go meanwhile (the window closed) ends the check without a word.
    LodeErgometer->ReadVersion([self, check](const QString &version) {
        if (self && check == self->m_check && !self->CheckCutShort())
            self->lblVersion->setText(version);
    });
    LodeErgometer->ReadSerialNumber([self, check, port, report](const QString &serial) {
        if (!self || check != self->m_check || self->CheckCutShort())
            return;
        self->lblSerialNumber->setText(serial);
        QStringList problems;
        // The device counts as not answering only when the version label and the serial are both
        // empty. The driver's own fault texts are then listed before the "does not answer" line.
        if (self->lblVersion->text().isEmpty() && serial.isEmpty())
            problems = self->m_problems
                       + QStringList{QStringLiteral("The ergometer on ") + port + QStringLiteral(" does not answer.")};
        self->EndCheck();
        report(problems);
    });
}

bool TdlgLodeErgometer::Execute(int mode)
{
    PortList->setEnabled(true);
    PortList->clear();
    PortList->addItems(ListPorts ? ListPorts() : QStringList());
    // A stored path the system does not list (a typed one) is still a port.
    if (!PortNumber.isEmpty() && PortList->findText(PortNumber) < 0 && QFileInfo::exists(PortNumber))
        PortList->addItem(PortNumber);
    // A stored "COM3" that is listed gets selected and, in mode 0, checked at once. An empty
    // PortNumber gives -1, and the box shows "None" with the info cleared.
    const int index = PortNumber.isEmpty() ? -1 : PortList->findText(PortNumber);
    PortList->setCurrentIndex(index);
    if (index < 0) {
        PortList->setEditText(NoneText);
        lblVersion->clear();
        lblSerialNumber->clear();
    } else if (mode == 0) {
        CheckDevice(PortNumber);
        // The check may have ended with the driver released; then the dialog is not shown and the
        // result is false.
        if (DriverGone())
            return false;
    }

    btnInitDevice->setVisible(mode == 0);
    grpInfo->setVisible(mode == 0);
    resize(width(), mode == 0 ? 220 : 120);

    bool ok = Prompter().RunDialog(this) == QDialog::Accepted;
    if (ok) {
        QString port;
        if (ChosenPort(port)) {
            PortNumber = port;
        } else {
            ShowError(this, QStringLiteral("\"") + PortList->currentText().trimmed()
                                + QStringLiteral("\" is not a serial port."));
            // On an invalid text the dialog returns false and PortNumber keeps its old value.
            ok = false;
        }
    }
    // However the dialog closes, a pending check ends here. In mode 0 the driver that the check
    // started is then stopped.
    EndCheck();
    if (mode == 0 && !DriverGone())
        LodeErgometer->Stop();
    return ok;
}

void TdlgLodeErgometer::btnInitDeviceClick()
{
    QString port;
    // A check needs a real port, so an empty choice, "None" or an invalid text does nothing.
    if (!ChosenPort(port) || port.isEmpty())
        return;
    CheckDevice(port);
}
