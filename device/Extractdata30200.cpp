#include "Extractdata30200.h"

#include "StoredRecord.h"

bool ExtractTest30200(TSerialCommunications &link, TPatientInformation &test, int recordsBack)
{
    return StoredRecord::Extract(link, StoredRecord::Layout30200, test, recordsBack);
}

void DecodeTest30200(const uint8_t *record, TPatientInformation &test)
{
    StoredRecord::Decode(record, StoredRecord::Layout30200, test);
}
