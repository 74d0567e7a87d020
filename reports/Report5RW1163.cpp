/*
 * Lays out and fills the exercise-zone page that the 5RW1163, 5RW1187 and 5RW1188 forms share. The
 * constructor places every label, memo and shape on DetailBand1 and keeps pointers to them in
 * members. Fill then writes the test record into those members, so it needs a constructed form,
 * and FillExerciseReport fills the page and then prints it. Trpt5RW1163 also hooks the report's
 * BeforePrint to redraw the side strip.
 */
#include "Report5RW1163.h"

#include "ReportCommon.h"
#include "ZoneTable.h"
#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"

namespace {

// The aerobic table part and the customer's own fitness-level cell share this colour.
const QColor kAqua(0, 255, 255);

} // namespace

TExerciseZoneForm::TExerciseZoneForm(const QString &title, const QString &middleHeading, const QString &aerobicLabel,
                                     const QString &anaerobicLabel)
    : TExerciseFormBase(title, 0.0), m_aerobicLabel(aerobicLabel), m_anaerobicLabel(anaerobicLabel)
{
    TReportBand *b = DetailBand1;
    const QFont bold = ReportFont(QStringLiteral("Courier New"), 8, true);
    // Zone table.
    b->AddLabel(348, 217, QStringLiteral("HEART RATE"), bold)->SetFixedWidth(135, Qt::AlignLeft);
    b->AddLabel(484, 217, middleHeading, bold)->SetFixedWidth(135, Qt::AlignHCenter);
    b->AddLabel(620, 217, QStringLiteral("CALORIES PER HOUR"), bold)->SetFixedWidth(135, Qt::AlignRight);
    b->Add<TReportShape>(TShapeKind::TopAndBottom, 348, 233, 409, 3);
    // The three memos stand 60 pixels apart, anaerobic at the top and aerobic at the bottom.
    // FillZoneTables hands them, with the two separator lines, to PlaceZoneTable.
    memoAnaerobicTable = b->Add<TReportMemo>(353, 240, 400, 6, LabelFont());
    memoThresholdTable = b->Add<TReportMemo>(353, 300, 400, 6, LabelFont());
    memoAerobicTable = b->Add<TReportMemo>(353, 360, 400, 6, LabelFont());
    memoAnaerobicTable->Color = Qt::red;
    memoThresholdTable->Color = QColor(0, 128, 0);
    memoAerobicTable->Color = kAqua;
    for (TReportMemo *m : {memoAnaerobicTable, memoThresholdTable, memoAerobicTable})
        m->Alignment = Qt::AlignHCenter;
    shpTableSepAT = b->Add<TReportShape>(TShapeKind::HorzLine, 348, 277, 409, 3);
    shpTableSepVT = b->Add<TReportShape>(TShapeKind::HorzLine, 348, 341, 409, 3);
    // Zones.
    struct Zone {
        const char *caption;
        int captionX, valueX;
        // These point at the member pointers, so the loop below can store each new label in its
        // member.
        TReportLabel **hr, **cals;
    } zones[4] = {{"Low Zone", 100, 160, &lblLowZoneHR, &lblLowZoneCals},
                  {"Moderate Zone", 276, 336, &lblModZoneHR, &lblModZoneCals},
                  {"High Zone", 444, 504, &lblHighZoneHR, &lblHighZoneCals},
                  {"Peak Zone", 608, 668, &lblPeakZoneHR, &lblPeakZoneCals}};
    for (const Zone &z : zones) {
        // Each zone column has three rows 16 pixels apart, at 562, 578 and 594, with its values 60
        // pixels right of the captions.
        Caption(z.captionX, 562, QString::fromLatin1(z.caption));
        Caption(z.captionX, 578, QStringLiteral("HR:"));
        Caption(z.captionX, 594, QStringLiteral("C/Hr:"));
        *z.hr = Value(z.valueX, 578);
        *z.cals = Value(z.valueX, 594);
    }
    // Recovery and key values.
    AddRecovery(686, 702);
    AddKeyValues(750, 778, 858);
    // Customer data.
    const QString captions[7] = {QStringLiteral("Age:"),    QStringLiteral("Gender:"),    QStringLiteral("Weight:"),
                                 QStringLiteral("Height:"), QStringLiteral("BMI:"),       QStringLiteral("Test Type:"),
                                 QStringLiteral("Test ID:")};
    // The order matches the captions. Row i stands at 750 + 16 * i, so Test ID (i = 6) is at 846.
    TReportLabel **values[7] = {&lblAge, &lblGender, &lblWeight, &lblHeight, &lblBMI, &lblTestType, &lblTestID};
    for (int i = 0; i < 7; ++i) {
        Caption(520, 750 + 16 * i, captions[i]);
        *values[i] = Value(592, 750 + 16 * i);
    }
    // The SN and Pin lines continue the 16-pixel spacing after Test ID, at 862 and 878.
    lblSerialNumberLabel = Caption(520, 862, QStringLiteral("SN:"));
    lblSerialNumber = Value(592, 862);
    // The caption starts empty; FillUploadIdentity writes "Pin:" into it only for an uploaded
    // test.
    lblAppPinLabel = Caption(520, 878, QString());
    lblAppPin = Value(592, 878);
    // An e-mail address keeps clear of the side strip.
    for (TReportLabel *l : {lblSerialNumber, lblAppPin})
        l->SetMaxWidth(kSideStripLeft - 4 - 592);
    // Fitness table.
    const QString levels[7] = {QStringLiteral("Age"),  QStringLiteral("VERY LOW"),  QStringLiteral("LOW"),
                               QStringLiteral("FAIR"), QStringLiteral("GOOD"),      QStringLiteral("EXCELLENT"),
                               QStringLiteral("SUPERIOR")};
    for (int i = 0; i < 7; ++i) {
        // Columns are 80 pixels apart with 75-pixel centred cells, so FAIR (i = 3) starts at x =
        // 300.
        const int x = 60 + 80 * i;
        Caption(x, 914, levels[i])->SetFixedWidth(75, Qt::AlignHCenter);
        TReportLabel *cell = Value(x, 934);
        cell->SetFixedWidth(75, Qt::AlignHCenter);
        // Column 0 holds the age group; columns 1 to 6 hold the six levels in lblFitLevel[0] to
        // lblFitLevel[5].
        if (i == 0)
            lblFitnessAge = cell;
        else
            lblFitLevel[i - 1] = cell;
    }
    b->Add<TReportShape>(TShapeKind::TopAndBottom, 60, 929, 557, 3);
}

void TExerciseZoneForm::FillZoneTables(const TMetabolicLevel *levels, int vtHR, int atHR)
{
    // The last argument is true only when the aerobic label is empty, as for 5RW1188, whose table
    // shows each row's percent carbohydrate.
    const TZoneTableLines lines = BuildZoneTable(levels, vtHR, atHR, m_aerobicLabel, m_anaerobicLabel,
                                                 m_aerobicLabel.isEmpty());
    PlaceZoneTable(lines, *memoAnaerobicTable, *memoThresholdTable, *memoAerobicTable, *shpTableSepAT, *shpTableSepVT);
}

void TExerciseZoneForm::Fill(const TPatientInformation &test)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    // The proposed file name is built from the title, the customer's name and the test's date and
    // time.
    Report.FileName = ReportFileName(Report.Title, test);
    // Only 5RW1188 sets m_heightByCm, so the other forms judge the height by its inches.
    FillCustomer(test, m_heightByCm);
    // For a test that is not uploaded, the Pin line stays empty and the e-mail line shows "SN:"
    // with the serial as a whole number.
    FillUploadIdentity(test, *lblAppPinLabel, *lblAppPin, *lblSerialNumberLabel, *lblSerialNumber,
                       QStringLiteral("SN:"), FormatFixedPoint(r.Serial_Num, 0));
    FillZoneTables(r.Metabolic_Level_Table, r.VT_HeartRate, r.AT_HeartRate);
    TReportLabel *hr[4] = {lblLowZoneHR, lblModZoneHR, lblHighZoneHR, lblPeakZoneHR};
    TReportLabel *cals[4] = {lblLowZoneCals, lblModZoneCals, lblHighZoneCals, lblPeakZoneCals};
    for (int z = 0; z < kZoneCount; ++z) {
        // RangeText prints the smaller bound first, or "*****" when the stored lower bound is 0.
        hr[z]->SetText(RangeText(r.HR_Zone[z].Low, r.HR_Zone[z].High));
        cals[z]->SetText(RangeText(r.Cal_Zone[z].Low, r.Cal_Zone[z].High));
    }
    FillRecovery(test);
    FillKeyValues(test);
    lblFitnessAge->SetText(AgeGroupText(r.Age));
    // Each pass resets the colour to black, so a refill keeps no old highlight. The matching level
    // turns aqua and gains a "*": FitnessLevel 4 marks the GOOD cell.
    for (int level = 1; level <= 6; ++level) {
        TReportLabel *cell = lblFitLevel[level - 1];
        cell->SetText(FitnessLevelRangeText(r.Gender & 0xFF, r.Age, level));
        cell->Color = Qt::black;
        if (r.FitnessLevel == level) {
            cell->Color = kAqua;
            cell->SetText(cell->Text() + QStringLiteral("*"));
        }
    }
    // The side strip is drawn after everything else on the page.
    FillSideStrip(test);
}

void TExerciseZoneForm::FillExerciseReport(TPatientInformation &test, const TReportInputs &inputs, bool preview)
{
    Fill(test);
    Report.Print(preview, inputs.Parent);
}

Trpt5RW1163::Trpt5RW1163()
    : TExerciseZoneForm(QStringLiteral("5RW1163"), QStringLiteral("EXERCISE ZONE"),
                        QStringLiteral("Fat-Burning (Aerobic)"), QStringLiteral("Cardio Training (Anaerobic)"))
{
    // The lambda captures this. Report is a member of the form, so the hook cannot outlive the
    // form.
    Report.BeforePrint = [this] { ReportBeforePrint(); };
}

void Trpt5RW1163::ReportBeforePrint()
{
    // The strip is drawn from the kept SideName, SideDate and SideTrainer texts, not from the
    // test.
    DrawRotatedHeaderText(*TextImg, Report.Font, SideName, SideDate, SideTrainer);
}
