#pragma once

#include "ExerciseForm.h"

struct TMetabolicLevel;

// The exercise form with the heart-rate/calorie table in three parts, the four zones, recovery,
// key values, the customer block with the upload identity and the fitness-level table. The
// 5RW1187 and 5RW1188 forms print the same page with other table texts.
class TExerciseZoneForm : public TExerciseFormBase
{
public:
    void FillExerciseReport(TPatientInformation &test, const TReportInputs &inputs, bool preview);
    void FillZoneTables(const TMetabolicLevel *levels, int vtHR, int atHR);
    // Fills the page without the print step (for output to a file or pictures).
    void Fill(const TPatientInformation &test);

    TReportLabel *lblAppPinLabel = nullptr, *lblAppPin = nullptr;
    TReportMemo *memoAnaerobicTable = nullptr, *memoThresholdTable = nullptr, *memoAerobicTable = nullptr;
    TReportShape *shpTableSepAT = nullptr, *shpTableSepVT = nullptr;
    TReportLabel *lblLowZoneHR = nullptr, *lblLowZoneCals = nullptr, *lblModZoneHR = nullptr, *lblModZoneCals = nullptr;
    TReportLabel *lblHighZoneHR = nullptr, *lblHighZoneCals = nullptr, *lblPeakZoneHR = nullptr,
                 *lblPeakZoneCals = nullptr;
    TReportLabel *lblFitnessAge = nullptr;
    TReportLabel *lblFitLevel[6] = {};   // lblFitLevel1 .. lblFitLevel6

protected:
    // Empty labels: the table prints each row's percent carbohydrate under middleHeading.
    TExerciseZoneForm(const QString &title, const QString &middleHeading, const QString &aerobicLabel,
                      const QString &anaerobicLabel);

    // The height prints when its cm value is set, rather than its inches.
    bool m_heightByCm = false;

private:
    QString m_aerobicLabel, m_anaerobicLabel;
};

class Trpt5RW1163 : public TExerciseZoneForm
{
public:
    Trpt5RW1163();
    // The report's BeforePrint: the side strip again from the kept texts.
    void ReportBeforePrint();
};
