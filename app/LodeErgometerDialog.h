#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TLodeErgometer;
enum class TStatusKind;

// The ergometer setup: the port of a Lode, Velotron or ErgoSana ergometer; for the Lode
// (mode 0) also a check of the ergometer's version and serial number.
class TdlgLodeErgometer : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgLodeErgometer(QWidget *parent = nullptr);

    // Mode 0: the Lode setup with its device check; any other mode a plain port choice.
    // Reads and, on OK, writes PortNumber; true when the user pressed OK.
    bool Execute(int mode);
    void btnInitDeviceClick();
    // A check waits for the ergometer's answers.
    bool Checking() const { return m_checking && !DriverGone(); }

    // The port's system name or path; empty for none.
    QString PortNumber;
    // The driver the check talks to; the window's close may release it during the check.
    QPointer<TLodeErgometer> LodeErgometer;
    // Where the port list comes from (the system's ports; tests give their own).
    std::function<QStringList()> ListPorts;

    QGroupBox *grpComm;
    QComboBox *PortList;
    QPushButton *btnInitDevice;
    QGroupBox *grpInfo;
    QLabel *lblVersion;
    QLabel *lblSerialNumber;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    static const QString NoneText;

private:
    // The chosen port: empty for none; false for a typed text that is no port.
    bool ChosenPort(QString &port) const;
    // Starts the driver on the port and asks for its version and serial number; the answers
    // fill the labels as they come, and what went wrong is shown once the check is over.
    void CheckDevice(const QString &port);
    // A check still waiting for its answers is over: they no longer count, and the driver's
    // status texts go where they went before.
    void EndCheck();
    // The driver was released (the window closed).
    bool DriverGone() const;
    bool CheckCutShort() const;

    int m_check = 0;   // counts checks, so answers of an earlier one are not taken
    bool m_checking = false;
    QStringList m_problems;
    std::function<void(const QString &, TStatusKind)> m_keptStatus;
};
