#pragma once

#include "records/PatientInformation.h"

// Expects the heart-rate and calorie zones, the metabolic level table and every sample slot
// of `actual` to equal those of `expected`. Workloads must match exactly, or within
// workloadTolerance when one is given (the test file keeps them to two decimals).
void ExpectSameTables(const TPulsavoTestRecord &expected, const TPulsavoTestRecord &actual,
                      double workloadTolerance = 0);
