#pragma once

#include <QString>

class TMainForm;
class TSerialCommunications;
class TSelectCommPortDlg;
class TdlgRecordNumber;

// The device link as the main window runs it: created with the window's data modules,
// its frames reaching the window, the stored-test commands and the connection check.
void CreateDeviceLink(TMainForm &form);
void CloseDeviceLink();

// The "&Comm Port" command on the device link, keeping the port in Communications/Port.
void CommSelectForDevicePort(TMainForm &form);

extern TSelectCommPortDlg *SelectCommPortDlg;
extern TdlgRecordNumber *dlgRecordNumber;
