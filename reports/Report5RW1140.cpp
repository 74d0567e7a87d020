/*
 * Lays out the exercise summary form on the shared exercise-form base: zone bounds for heart rate
 * and calories, the key-value grid, the customer block with serial number, and recovery. Fill
 * writes the customer, serial number and zone bounds itself, then runs the base's recovery,
 * key-value and side-strip steps.
 */
#include "Report5RW1140.h"

#include "ReportCommon.h"
#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"

#include <algorithm>

Trpt5RW1140::Trpt5RW1140()
    : TExerciseFormBase(QStringLiteral("5RW1163"), 3.0)
{
    // Zone bounds go in 55-pixel centred labels, so numbers of different widths line up under each
    // other.
    auto centred = [&](int x, int y, const QString &text, int width) {
        TReportLabel *l = Caption(x, y, text);
        l->SetFixedWidth(width, Qt::AlignHCenter);
        return l;
    };
    Caption(332, 270, QStringLiteral("Heart Rate"));
    Caption(349, 286, QStringLiteral("(bpm)"));
    Caption(440, 270, QStringLiteral("Calories"));
    Caption(440, 286, QStringLiteral("Per Hour"));
    struct Zone {
        int zone, upperY;
        const char *caption;
        int captionX, captionY, hrX, calX;
    } zones[4] = {{3, 330, "Peak", 280, 342, 340, 441},
                  {2, 410, "High", 280, 422, 340, 441},
                  {1, 454, "Mod.", 720, 466, 536, 636},
                  {0, 494, "Low", 287, 506, 340, 441}};
    for (const Zone &z : zones) {
        Caption(z.captionX, z.captionY, QString::fromLatin1(z.caption));
        lblZoneHighHR[z.zone] = centred(z.hrX, z.upperY, QString(), 55);
        lblZoneHighCals[z.zone] = centred(z.calX, z.upperY, QString(), 55);
        lblZoneLowHR[z.zone] = centred(z.hrX, z.upperY + 24, QString(), 55);
        lblZoneLowCals[z.zone] = centred(z.calX, z.upperY + 24, QString(), 55);
    }
    Caption(40, 674, QStringLiteral("Cardio Strength Results"));
    // Key-value rows stand at 726, 742, 758 and 774, with the peak values at 722 and the footnote
    // at 806.
    AddKeyValues(698, 726, 806);
    const struct {
        const char *caption;
        int y;
        TReportLabel **value;
    } rows[] = {{"Age:", 674, &lblAge},          {"Gender:", 690, &lblGender},     {"Weight:", 706, &lblWeight},
                {"Height:", 722, &lblHeight},    {"BMI:", 738, &lblBMI},           {"Test Type:", 762, &lblTestType},
                {"Test ID:", 778, &lblTestID},   {"SN:", 794, &lblSerialNumber}};
    for (const auto &r : rows) {
        TReportLabel *c = Caption(492, r.y, QString::fromLatin1(r.caption));
        // Only the SN caption is kept, so it can be reached alongside the serial-number value.
        if (r.value == &lblSerialNumber)
            lblSerialNumberLabel = c;
        *r.value = Value(564, r.y);
    }
    Caption(40, 870, QStringLiteral("Recovery Results"));
    AddRecovery(902, 918);
}

void Trpt5RW1140::Fill(const TPatientInformation &test)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    // The print job keeps the 5RW1163 title; the file is named after this form.
    Report.FileName = ReportFileName(QStringLiteral("5RW1140"), test);
    FillCustomer(test, false);
    lblSerialNumber->SetText(FormatFixedPoint(r.Serial_Num, 0));
    // A zero bound prints as five asterisks instead of 0.
    auto bound = [](int v) { return v == 0 ? QStringLiteral("*****") : QString::number(v); };
    // The smaller bound on the lower line, as the ranges of the other forms read.
    for (int z = 0; z < kZoneCount; ++z) {
        const TZoneBounds hr = r.HR_Zone[z], cal = r.Cal_Zone[z];
        // For example, heart-rate bounds Low 150 and High 130 put 150 on the upper line and 130 on
        // the lower.
        lblZoneHighHR[z]->SetText(bound(std::max(hr.Low, hr.High)));
        lblZoneHighCals[z]->SetText(bound(std::max(cal.Low, cal.High)));
        lblZoneLowHR[z]->SetText(bound(std::min(hr.Low, hr.High)));
        lblZoneLowCals[z]->SetText(bound(std::min(cal.Low, cal.High)));
    }
    FillRecovery(test);
    FillKeyValues(test);
    FillSideStrip(test);
}

void Trpt5RW1140::FillExerciseReport(TPatientInformation &test, const TReportInputs &inputs, bool preview)
{
    Fill(test);
    Report.Print(preview, inputs.Parent);
}
