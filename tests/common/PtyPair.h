#pragma once

#include <QString>

// Opens the master side of a pseudo-terminal for an emulator: non-blocking, its slave held
// open in raw mode at the given baud rate (so the line neither echoes nor edits, and stays
// readable while the program closes and reopens its port). Returns the master, or -1.
int OpenPtyMaster(int baud, int &slaveKeep, QString &slavePath);

// Lets go of an emulator's slave end. It stays open a while longer (until 64 more have been
// let go, or the test program ends), so the line's number is not handed to another test
// program while this one's serial port may still hold the lock file kept under that number.
void ReleasePtySlave(int slaveKeep);

// A port path that does not exist, one per test program, so no other test program opening
// the same name holds its lock file meanwhile (which reads as "in use").
QString MissingPortPath();
