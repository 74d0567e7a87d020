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
    explicit TSelectCommPortDlg(TSerialCommunications *link, QWidget *parent = nullptr);

    // Shows the dialog with the port selected; the chosen port, or "" when cancelled or
    // when "None" stays chosen or the typed text is not a port.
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
    TSerialCommunications *m_link;
};

// The main window's "&Comm Port" command: asks for the device port and opens it. The port
// setting is written through writeSetting: "" first, then the port once it opened.
void CommSelectExecute(TSelectCommPortDlg &dialog, TSerialCommunications &link,
                       const std::function<void(const QString &)> &writeSetting);
