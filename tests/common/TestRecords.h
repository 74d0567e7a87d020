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

// Tests as the report dispatcher hands them to the forms, built in code.
// An exercise test of a 45-year-old man, 70.5 kg, 178 cm, with thresholds, zones, a metabolic
// table with calories from 60 to 190 bpm, recovery 146 and 143 after a peak of 169 from a rest of 99.
TPatientInformation ExerciseFixture(bool co2);
// The same test without thresholds (VT and AT heart rates 0) and without weight or height.
TPatientInformation NoThresholdFixture();
// An RMR test with its budget: RMR 1650 over a predicted 1500 (10.0 %), goal weight 65.0 kg.
TPatientInformation RMRFixture(bool co2);
// A customer and a trainer of sixty characters each as printed ("First M Last"), for the
// texts that must keep to their place.
void SetLongNames(TPatientInformation &p);
