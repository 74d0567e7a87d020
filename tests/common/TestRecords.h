#pragma once

#include "records/PatientInformation.h"

// Sample tests built in code, shared by the tests and the benchmarks.

// Key values of an exercise test: rest 60 bpm, VT 120, AT 150, peak 190; VO2 5.0, 20.0,
// 30.0 and 45.0 ml/kg/min; 100, 400, 600 and 900 calories.
void SetKeyPoints(TPulsavoTestRecord &r);

// A 40-year-old man of 75.0 kg on a treadmill ramp of `samples` samples (at most
// kMaxSamples): VO2 rising, VE/VO2 dipping to its low point at sample 30 and climbing again,
// RER crossing 1.0 near sample 50, recovery (mode 3) from sample 80. With restAndDropOuts
// the first four samples are at rest (VE/VO2 35.00) and every 17th heart rate from sample 5
// is missing. Workloads are left to the caller.
void FillRampTest(TPatientInformation &p, int samples, bool co2, bool restAndDropOuts = true);
