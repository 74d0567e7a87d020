#include "Extractdata30300.h"

#include "StoredRecord.h"

bool ExtractTest30300(TSerialCommunications &link, TPatientInformation &test, int recordsBack)
{
    return StoredRecord::Extract(link, StoredRecord::Layout30300, test, recordsBack);
}

void DecodeTest30300(const uint8_t *record, TPatientInformation &test)
{
    StoredRecord::Decode(record, StoredRecord::Layout30300, test);
}
