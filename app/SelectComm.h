#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QPushButton;
class TSerialCommunications;

// "Select Comm Port": lists the computer's serial ports by system name or path, takes a typed
// path too, and can search the listed ports for the Pulsavo.
class TSelectCommPortDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectCommPortDlg(QWidget *parent = nullptr);

    // The link the Search button tries the ports with (none: the search does nothing).
    void SetSearchLink(TSerialCommunications *link) { m_link = link; }

    // Shows the dialog with the port selected (a port that is not listed but is a serial
    // device shows as typed); the chosen port, or "" when cancelled, when "None" stays
    // chosen or when the text is not a port (the user is told).
    QString Execute(const QString &port, bool hideSearch);

    // The Search button.
    void btnSearchClick();

    QComboBox *PortList;
    QPushButton *btnSearch;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    // Where the port list comes from (the system's ports; tests give their own).
    std::function<QStringList()> ListPorts;
    QString LastPort;

    static const QString NoneText;

protected:
    void reject() override;

private:
    bool m_searching = false;
    TSerialCommunications *m_link = nullptr;
    QStringList m_listed;   // the ports as listed, whatever the combo box gained since
};

// The main window's "&Comm Port" command: asks for the device port and opens it. The port
// setting is written through writeSetting: "" first, then the port once it opened. Nothing
// changes when the dialog gives no port.
void CommSelectExecute(TSelectCommPortDlg &dialog, TSerialCommunications &link,
                       const std::function<void(const QString &)> &writeSetting);
