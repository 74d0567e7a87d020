#pragma once

#include "records/PatientInformation.h"

#include <cstdint>

class TSerialCommunications;

// The device keeps its tests in a ring of fixed-size records; a header at fixed
// addresses says where the ring starts, how many records it holds and which is newest.
namespace StoredRecord {
constexpr uint32_t TopTestIdAddress = 150;
constexpr uint32_t RingBaseAddress = 65000;
constexpr uint32_t RingSizeAddress = 65004;
constexpr uint32_t NewestIndexAddress = 65012;
constexpr uint32_t StoredCountAddress = 65014;
// A count above this is a failed read, not a device full of tests.
constexpr int MaxStoredCount = 65;

enum Layout { Layout30200 = 1500, Layout30300 = 2500 };

// Ring index of the record n back from the newest; a distance not below the stored
// count reads the newest.
int IndexBack(int newestIndex, int recordsBack, int storedCount, int ringSize);

// Decodes a whole record (1500 or 2500 bytes as the layout says) into the test. Fields the
// record does not carry keep what the test held.
void Decode(const uint8_t *record, Layout layout, TPatientInformation &test);

// Reads the record n back from the newest with the device's version and serial number and
// decodes it. False when any read failed; the test is then left as it was.
bool Extract(TSerialCommunications &link, Layout layout, TPatientInformation &test, int recordsBack);
}
