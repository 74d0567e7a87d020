#pragma once

#include "records/PatientInformation.h"

#include <cstdint>

class TSerialCommunications;

// Stored tests of firmware 3.02.01 to 3.02.99: 1500-byte records, 12-byte sample slots.
bool ExtractTest30200(TSerialCommunications &link, TPatientInformation &test, int recordsBack);
void DecodeTest30200(const uint8_t *record, TPatientInformation &test);
