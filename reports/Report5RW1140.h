#pragma once

#include "ExerciseForm.h"

// The exercise summary form: each zone's bounds on their own, the key values titled "Cardio
// Strength Results", the customer block with the serial number, and recovery.
class Trpt5RW1140 : public TExerciseFormBase
{
public:
    Trpt5RW1140();
    void FillExerciseReport(TPatientInformation &test, const TReportInputs &inputs, bool preview);
    // Fills the page without the print step.
    void Fill(const TPatientInformation &test);

    // [zone 0 Low .. 3 Peak]
    TReportLabel *lblZoneHighHR[4] = {}, *lblZoneHighCals[4] = {}, *lblZoneLowHR[4] = {}, *lblZoneLowCals[4] = {};
};
