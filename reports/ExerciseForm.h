#pragma once

#include "ReportCommon.h"
#include "platform/ui/Report.h"

#include <QString>

class TPatientInformation;

// The printables the four exercise forms have in common and the fill steps they share: the
// customer block, the zones, recovery, key values and the side strip. Each form lays out its
// own page and runs the steps in its own order.
class TExerciseFormBase
{
public:
    virtual ~TExerciseFormBase() = default;
    TReport Report;
    TReportBand *DetailBand1 = nullptr;
    // The side strip's three texts, kept from the last fill.
    QString SideName, SideDate, SideTrainer;

    TReportLabel *lblAge = nullptr, *lblGender = nullptr, *lblWeight = nullptr, *lblHeight = nullptr;
    TReportLabel *lblBMI = nullptr, *lblTestType = nullptr, *lblTestID = nullptr;
    TReportLabel *lblSerialNumberLabel = nullptr, *lblSerialNumber = nullptr;
    TReportLabel *lblRecPeakHR = nullptr, *lblRec1MinHR = nullptr, *lblRec2MinHR = nullptr;
    TReportLabel *lblStartVO2 = nullptr, *lblStartHR = nullptr, *lblStartCals = nullptr;
    TReportLabel *lblVTVO2 = nullptr, *lblVTHR = nullptr, *lblVTCals = nullptr;
    TReportLabel *lblATVO2 = nullptr, *lblATHR = nullptr, *lblATCals = nullptr;
    TReportLabel *lblPeakVO2 = nullptr, *lblPeakHR = nullptr, *lblPeakCals = nullptr;
    TReportLabel *lblFitnessLevel = nullptr;
    TReportImage *TextImg = nullptr;
    // Where the side strip begins.
    static constexpr int kSideStripLeft = 712;

protected:
    TExerciseFormBase(const QString &title, double marginMm);
    QFont LabelFont() const;
    TReportLabel *Caption(int x, int y, const QString &text, bool bold = false);
    TReportLabel *Value(int x, int y);
    // Key values: column captions at y, rows every 16 from rowsTop, peak values 4 higher.
    void AddKeyValues(int captionsY, int rowsTop, int footnoteY);
    void AddRecovery(int captionsY, int valuesY);

    void FillCustomer(const TPatientInformation &test, bool heightByCm);
    void FillRecovery(const TPatientInformation &test);
    void FillKeyValues(const TPatientInformation &test);
    void FillSideStrip(const TPatientInformation &test);
};
