#pragma once

#include "records/PatientInformation.h"

#include <cstdint>

class TSerialCommunications;

// Stored tests of firmware 2.00.00 to 3.02.00 and 3.03 on: 2500-byte records with the
// weather values, RMR gas values and 20-byte sample slots with CO2.
bool ExtractTest30300(TSerialCommunications &link, TPatientInformation &test, int recordsBack);
void DecodeTest30300(const uint8_t *record, TPatientInformation &test);
