#pragma once

#include "ReportCommon.h"
#include "platform/ui/Report.h"

struct TMetabolicLevel;
class TPatientInformation;

// One page in a fixed-pitch font: the customer, the measured training zones, the key values,
// the fitness-level standard for the customer's sex with the customer's cell marked, recovery.
class TFitnessProfileRpt
{
public:
    TFitnessProfileRpt();
    void FillFitnessProfileReport(TPatientInformation &test, const TReportInputs &inputs, bool preview);
    // Fills the page without the print step.
    void Fill(const TPatientInformation &test);
    void FillZoneTables(const TMetabolicLevel *levels, int vtHR, int atHR);

    // Where the notes and the results stand when the zone table leaves them room.
    static constexpr int kNotesTop = 449, kResultsTop = 525;

    TReport Report;
    TReportBand *bndZones = nullptr, *bndNotes = nullptr, *bndResults = nullptr;
    TContinuationHeader Header;
    // The customer and the trainer, on two lines when one is too long; lblPatName and
    // lblTrainerName are their first lines.
    TTextLines PatName, TrainerName;
    TReportLabel *lblPatName = nullptr, *lblDate = nullptr, *lblTrainerName = nullptr;
    TReportLabel *lblHeight = nullptr, *lblAge = nullptr, *lblGender = nullptr;
    TReportLabel *lblWeight = nullptr, *lblTestType = nullptr, *lblTestID = nullptr;
    TReportLabel *lblSerialNumberLabel = nullptr, *lblSerialNumber = nullptr, *lblAppPinLabel = nullptr,
                 *lblAppPin = nullptr;
    TReportShape *shpTableBorder = nullptr, *shpTableSepTitle = nullptr, *shpTableSepAT = nullptr,
                 *shpTableSepVT = nullptr;
    TReportMemo *memoAnaerobicTable = nullptr, *memoThresholdTable = nullptr, *memoAerobicTable = nullptr;
    TReportLabel *lblStartVO2 = nullptr, *lblStartHR = nullptr, *lblStartCals = nullptr;
    TReportLabel *lblVTVO2 = nullptr, *lblVTHR = nullptr, *lblVTCals = nullptr;
    TReportLabel *lblATVO2 = nullptr, *lblATHR = nullptr, *lblATCals = nullptr;
    TReportLabel *lblPeakVO2 = nullptr, *lblPeakHR = nullptr, *lblPeakCals = nullptr;
    TReportLabel *lblFitnessLevel = nullptr, *lblTableTitle = nullptr, *lblFitnessAgeLabel = nullptr;
    TReportShape *shpFitnessTableBorder = nullptr, *shpFitnessTableHeader = nullptr;
    TReportShape *shpFitnessTableSep[5] = {};
    TReportLabel *lblFitnessAge[6] = {};
    // [age group row][fitness level - 1]
    TReportLabel *FitGrid[6][6] = {};
    TReportLabel *lblRecPeakHR = nullptr, *lblRec1MinHR = nullptr, *lblRec2MinHR = nullptr;
};
