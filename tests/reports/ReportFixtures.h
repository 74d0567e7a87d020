#pragma once

#include "common/PageChecks.h"
#include "records/PatientInformation.h"

#include <QImage>
#include <QString>

class TReport;

// Tests as the report dispatcher hands them to the forms, built in code.
// An exercise test of a 45-year-old man, 70.5 kg, 178 cm, with thresholds, zones, a metabolic
// table with calories from 60 to 190 bpm, recovery 146 and 143 after a peak of 169 from a rest of 99.
TPatientInformation ExerciseFixture(bool co2);
// The same test without thresholds (VT and AT heart rates 0) and without weight or height.
TPatientInformation NoThresholdFixture();
// An RMR test with its budget: RMR 1650 over a predicted 1500 (10.0 %), goal weight 65.0 kg.
TPatientInformation RMRFixture(bool co2);

// The report into a PDF file in the folder named by PULSAVO_REPORT_PDF_DIR (nothing without it),
// for looking at the pages; the tests themselves read the pictures.
void KeepPdf(TReport &report, const QString &name);
