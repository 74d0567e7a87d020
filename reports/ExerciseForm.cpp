/*
 * Builds and fills the parts that exercise forms share, all on one full-page detail band. The
 * constructor sets the title, equal margins, an 8-point Courier New font and the side-strip image.
 * The Add steps place captions and value labels at coordinates the derived form chooses, and the
 * Fill steps later write a test's values into those labels. Each Add step, or the derived form's
 * own label assignment, must run before the matching Fill. FillCustomer needs the customer labels,
 * which start null and are set only by the derived form.
 */
#include "ExerciseForm.h"

#include "ReportCommon.h"
#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"

TExerciseFormBase::TExerciseFormBase(const QString &title, double marginMm)
{
    Report.Title = title;
    Report.MarginsMm = QMarginsF(marginMm, marginMm, marginMm, marginMm);
    Report.Font = ReportFont(QStringLiteral("Courier New"), 8);
    // The single detail band spans the whole printable height, so every printable of the form sits
    // on one page.
    DetailBand1 = Report.AddBand(TBandKind::Detail, int(Report.PrintableSize().height()));
    // First, so a long value beside the strip prints over its white ground.
    TextImg = DetailBand1->Add<TReportImage>(kSideStripLeft, 804, 77, 227);
}

QFont TExerciseFormBase::LabelFont() const
{
    return Report.Font;
}

// Bold captions get their own bold 8-point Courier New font, and the others share the report font
// through LabelFont.
TReportLabel *TExerciseFormBase::Caption(int x, int y, const QString &text, bool bold)
{
    return DetailBand1->AddLabel(x, y, text, bold ? ReportFont(QStringLiteral("Courier New"), 8, true) : LabelFont());
}

TReportLabel *TExerciseFormBase::Value(int x, int y)
{
    return DetailBand1->AddLabel(x, y, QString(), LabelFont());
}

void TExerciseFormBase::AddKeyValues(int captionsY, int rowsTop, int footnoteY)
{
    Caption(212, captionsY, QStringLiteral("Start"));
    Caption(288, captionsY, QStringLiteral("AeT"));
    Caption(356, captionsY, QStringLiteral("AT"));
    Caption(416, captionsY, QStringLiteral("Peak"));
    const QString rows[4] = {QStringLiteral("VO2 (ml O2/kg/min)"), QStringLiteral("Heart Rate (bpm)"),
                             QStringLiteral("Calories Per Hour"), QStringLiteral("Fitness Level")};
    for (int i = 0; i < 4; ++i)
        Caption(60, rowsTop + 16 * i, rows[i]);
    // Pointers to the member pointers let one loop assign all twelve grid labels. The rows are
    // VO2, heart rate and calories, and the columns are start, AeT, AT and peak.
    TReportLabel **cells[3][4] = {{&lblStartVO2, &lblVTVO2, &lblATVO2, &lblPeakVO2},
                                  {&lblStartHR, &lblVTHR, &lblATHR, &lblPeakHR},
                                  {&lblStartCals, &lblVTCals, &lblATCals, &lblPeakCals}};
    const int xs[4] = {212, 288, 356, 416};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            *cells[r][c] = Value(xs[c], rowsTop + 16 * r - (c == 3 ? 4 : 0));
    // Fitness level has a single value, placed under the start column on the fourth row, rowsTop +
    // 48.
    lblFitnessLevel = Value(212, rowsTop + 48);
    DetailBand1->AddLabel(60, footnoteY, QStringLiteral("AeT = Aerobic Threshold, AT = Anaerobic Threshold"),
                          ReportFont(QStringLiteral("Courier New"), 8, false, true));
}

void TExerciseFormBase::AddRecovery(int captionsY, int valuesY)
{
    Caption(184, captionsY, QStringLiteral("Peak"));
    Caption(248, captionsY, QStringLiteral("1 Minute"));
    Caption(356, captionsY, QStringLiteral("2 Minute"));
    Caption(56, valuesY, QStringLiteral("Heart Rate"));
    lblRecPeakHR = Value(184, valuesY);
    lblRec1MinHR = Value(248, valuesY);
    lblRec2MinHR = Value(356, valuesY);
}

void TExerciseFormBase::FillCustomer(const TPatientInformation &test, bool heightByCm)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    lblAge->SetText(FormatFixedPoint(r.Age, 0));
    lblGender->SetText(GenderName(r.Gender));
    lblWeight->SetText(WeightText(test));
    lblHeight->SetText(HeightText(test, heightByCm));
    lblBMI->SetText(FormatFixedPoint(uint16_t(int(r.BMI * 10.0f)), 1));
    lblTestType->SetText(TestTypeName(r.Test_Type));
    lblTestID->SetText(FormatFixedPoint(r.Test_ID, 0));
}

void TExerciseFormBase::FillRecovery(const TPatientInformation &test)
{
    FillRecoveryLabels(test, *lblRecPeakHR, *lblRec1MinHR, *lblRec2MinHR);
}

void TExerciseFormBase::FillKeyValues(const TPatientInformation &test)
{
    TReportLabel *const vo2[4] = {lblStartVO2, lblVTVO2, lblATVO2, lblPeakVO2};
    TReportLabel *const hr[4] = {lblStartHR, lblVTHR, lblATHR, lblPeakHR};
    TReportLabel *const cal[4] = {lblStartCals, lblVTCals, lblATCals, lblPeakCals};
    FillKeyValueGrid(test, vo2, hr, cal, *lblFitnessLevel);
}

void TExerciseFormBase::FillSideStrip(const TPatientInformation &test)
{
    // A DateTime of zero or less leaves the date blank instead of formatting it. All three texts
    // are kept in the Side fields before being drawn into the strip image.
    SideDate = test.DateTime > 0 ? FormatLongDateTime(test.DateTime) : QString();
    SideName = FormatPersonName(test.Patient, 0);
    SideTrainer = FormatPersonName(test.Trainer, 0);
    DrawRotatedHeaderText(*TextImg, Report.Font, SideName, SideDate, SideTrainer);
}
