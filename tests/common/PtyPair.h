#pragma once

#include <QString>

// Opens the master side of a pseudo-terminal for an emulator: non-blocking, its slave held
// open in raw mode at the given baud rate (so the line neither echoes nor edits, and stays
// readable while the program closes and reopens its port). Returns the master, or -1.
int OpenPtyMaster(int baud, int &slaveKeep, QString &slavePath);
