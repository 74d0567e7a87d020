/*
 * Lays out and fills a one-page fitness profile under a continuation header, in three detail
 * bands: the customer and zone table, two fixed notes, then the key values, a fitness-level
 * standard table and recovery. The constructor creates every printable and stores pointers to the
 * ones Fill writes. Fill sets the texts, builds the zone table through FillZoneTables, and moves
 * separators and the zone band's height to fit what was written. FillFitnessProfileReport fills
 * and then prints, so Fill always precedes printing.
 */
#include "FitnessProfileReport.h"

#include "ReportCommon.h"
#include "ZoneTable.h"
#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"

#include <algorithm>

namespace {

const QColor kNavy(0, 0, 128);

} // namespace

TFitnessProfileRpt::TFitnessProfileRpt()
{
    Report.Title = QStringLiteral("VO2 Text Report");
    Report.MarginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    Report.Font = ReportFont(QStringLiteral("Courier New"), 8);
    const QFont font = Report.Font;
    const QFont bold = ReportFont(QStringLiteral("Courier New"), 8, true);
    const QFont heading = ReportFont(QStringLiteral("Courier New"), 14, true);
    Header = AddContinuationHeader(Report, font, 4, 713);
    // The page in three bands: a long zone table pushes the notes and the results down, and
    // the results go on the next page when they no longer fit.
    bndZones = Report.AddBand(TBandKind::Detail, kNotesTop);
    bndNotes = Report.AddBand(TBandKind::Detail, kResultsTop - kNotesTop);
    // The results band runs from kResultsTop to 958, which is 433 pixels, and the notes band gets
    // the 76 pixels between the two constants.
    bndResults = Report.AddBand(TBandKind::Detail, 958 - kResultsTop);
    TReportBand *b = bndZones;
    // The lambdas capture b by reference. Reassigning b to bndResults further down therefore makes
    // the same lambdas add to the results band.
    auto label = [&](int x, int y, const QString &text) { return b->AddLabel(x, y, text, font); };
    auto rule = [&](int x, int y, int width) { return b->Add<TReportShape>(TShapeKind::HorzLine, x, y, width, 2, 2); };
    auto title = [&](int x, int y, const QString &text) {
        TReportLabel *l = b->AddLabel(x, y, text, heading);
        l->Color = kNavy;
        return l;
    };
    TReportLabel *head = title(0, 12, QStringLiteral("PULSAVO FITNESS PROFILE"));
    // The title is widened to the full printable width and centred within it.
    head->SetFixedWidth(int(Report.PrintableSize().width()), Qt::AlignHCenter);
    rule(4, 36, 709);
    // Customer block; the three names stand on lines, each keeping to its line.
    label(24, 48, QStringLiteral("Name:"));
    // A long name takes two lines that end on its rule, below the title's rule.
    PatName = AddTextLines(*b, 64, 48, font, 185, 20, 2, true);
    lblPatName = PatName.Labels[0];
    b->Add<TReportShape>(TShapeKind::HorzLine, 64, 60, 185, 1);
    label(272, 48, QStringLiteral("Date:"));
    lblDate = label(312, 48, QString());
    lblDate->SetMaxWidth(109);
    b->Add<TReportShape>(TShapeKind::HorzLine, 312, 60, 109, 1);
    label(448, 48, QStringLiteral("Trainer:"));
    TrainerName = AddTextLines(*b, 508, 48, font, 185, 20, 2, true);
    lblTrainerName = TrainerName.Labels[0];
    b->Add<TReportShape>(TShapeKind::HorzLine, 508, 60, 185, 1);
    label(24, 76, QStringLiteral("Height:"));
    lblHeight = label(76, 76, QString());
    label(272, 76, QStringLiteral("Age:"));
    lblAge = label(304, 76, QString());
    label(448, 76, QStringLiteral("Gender:"));
    lblGender = label(500, 76, QString());
    label(24, 96, QStringLiteral("Weight:"));
    lblWeight = label(76, 96, QString());
    label(272, 96, QStringLiteral("Test Type:"));
    lblTestType = label(344, 96, QString());
    label(448, 96, QStringLiteral("Test ID:"));
    lblTestID = label(508, 96, QString());
    lblSerialNumberLabel = label(448, 113, QString());
    lblSerialNumber = label(508, 113, QString());
    lblAppPinLabel = label(448, 130, QString());
    lblAppPin = label(508, 130, QString());
    // Both values stop at x 713, the right end of the rules, so a long pin or serial number cannot
    // run past them.
    for (TReportLabel *l : {lblSerialNumber, lblAppPin})
        l->SetMaxWidth(713 - 508);
    // Measured training zones.
    title(8, 137, QStringLiteral("MEASURED TRAINING ZONES"));
    rule(4, 161, 709);
    label(24, 180, QStringLiteral("Use this chart to determine which exercise training zone is best for you."));
    // The border's 100-pixel height is only a start; FillZoneTables stretches it to the bottom of
    // the aerobic memo.
    shpTableBorder = b->Add<TReportShape>(TShapeKind::Rectangle, 140, 208, 421, 100, 1);
    b->AddLabel(144, 213, QStringLiteral("HEART RATE"), bold)->SetFixedWidth(135, Qt::AlignLeft);
    b->AddLabel(280, 213, QStringLiteral("EXERCISE ZONE"), bold)->SetFixedWidth(135, Qt::AlignHCenter);
    b->AddLabel(416, 213, QStringLiteral("CALORIES PER HOUR"), bold)->SetFixedWidth(135, Qt::AlignRight);
    shpTableSepTitle = b->Add<TReportShape>(TShapeKind::TopAndBottom, 144, 229, 409, 3);
    // Three memos for the anaerobic, threshold and aerobic rows, drawn red, green and cyan.
    // PlaceZoneTable is later given them and the two separators to arrange.
    memoAnaerobicTable = b->Add<TReportMemo>(149, 236, 400, 6, font);
    memoThresholdTable = b->Add<TReportMemo>(149, 300, 400, 6, font);
    memoAerobicTable = b->Add<TReportMemo>(149, 360, 400, 6, font);
    memoAnaerobicTable->Color = Qt::red;
    memoThresholdTable->Color = QColor(0, 128, 0);
    memoAerobicTable->Color = QColor(0, 255, 255);
    for (TReportMemo *m : {memoAnaerobicTable, memoThresholdTable, memoAerobicTable})
        m->Alignment = Qt::AlignHCenter;
    shpTableSepAT = b->Add<TReportShape>(TShapeKind::HorzLine, 144, 277, 409, 3);
    shpTableSepVT = b->Add<TReportShape>(TShapeKind::HorzLine, 144, 341, 409, 3);
    for (int i = 0; i < 2; ++i) {
        // Each note is its own 28-pixel memo in the notes band, at y 0 and 28, word-wrapped within
        // 669 pixels.
        auto *note = bndNotes->Add<TReportMemo>(24, 28 * i, 669, 28, font);
        note->WordWrap = true;
        note->Lines << (i == 0 ? QStringLiteral("*  You should be able to exercise in the Fat-Burning Zone for long periods "
                                                "without soreness       or fatigue.")
                               : QStringLiteral("*  Exercise in the Cardio Training Zone will improve cardiovascular "
                                                "fitness, but may result in    soreness and fatigue."));
    }
    // Key values; positions below are the page's less the band's top.
    b = bndResults;
    // Results labels are written as page positions minus y0, so the title given at 525 lands at
    // the band's top, 0.
    const int y0 = kResultsTop;
    title(8, 525 - y0, QStringLiteral("CARDIO STRENGTH RESULTS (VO2 DATA)"));
    rule(4, 549 - y0, 709);
    label(176, 590 - y0, QStringLiteral("Starting"));
    label(268, 574 - y0, QStringLiteral("Aerobic"));
    label(268, 590 - y0, QStringLiteral("Threshold"));
    label(364, 574 - y0, QStringLiteral("Anaerobic"));
    label(364, 590 - y0, QStringLiteral("Threshold"));
    label(456, 574 - y0, QStringLiteral("Maximum"));
    label(456, 590 - y0, QStringLiteral("Measured"));
    b->Add<TReportShape>(TShapeKind::HorzLine, 176, 609 - y0, 357, 1);
    const char *rows[4] = {"VO2 (ml O2/kg/min)", "Heart Rate (bpm)", "Calories Per Hour", "Fitness Level"};
    for (int r = 0; r < 4; ++r)
        label(24, 618 - y0 + 16 * r, QString::fromLatin1(rows[r]));
    TReportLabel **cells[3][4] = {{&lblStartVO2, &lblVTVO2, &lblATVO2, &lblPeakVO2},
                                  {&lblStartHR, &lblVTHR, &lblATHR, &lblPeakHR},
                                  {&lblStartCals, &lblVTCals, &lblATCals, &lblPeakCals}};
    // Every column, the maximum too, on the line of its row's caption.
    const int xs[4] = {176, 268, 364, 456};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            *cells[r][c] = label(xs[c], 618 - y0 + 16 * r, QString());
    // Fitness level sits under the maximum column on the fourth row, at 618 + 48 = 666 on the
    // page.
    lblFitnessLevel = label(456, 666 - y0, QString());
    label(24, 691 - y0, QStringLiteral("Maximum Measured oxygen consumption is the hightest VO2 observed during your test."));
    // Fitness-level standard.
    lblTableTitle = label(24, 719 - y0, QString());
    shpFitnessTableBorder = b->Add<TReportShape>(TShapeKind::Rectangle, 68, 737 - y0, 563, 133, 1);
    const char *levels[7] = {"Age", "VERY LOW", "LOW", "FAIR", "GOOD", "EXCELLENT", "SUPERIOR"};
    for (int c = 0; c < 7; ++c) {
        // Seven header cells, 80 apart from x 72, each 75 wide and centred. The first, Age, is
        // kept so Fill can hang the header rule from its bottom.
        TReportLabel *l = label(72 + 80 * c, 744 - y0, QString::fromLatin1(levels[c]));
        l->SetFixedWidth(75, Qt::AlignHCenter);
        if (c == 0)
            lblFitnessAgeLabel = l;
    }
    shpFitnessTableHeader = b->Add<TReportShape>(TShapeKind::TopAndBottom, 68, 760 - y0, 563, 3);
    // Six age rows, 18 apart from 764. Each row has an age cell and six level cells, and every row
    // but the last gets a separator 16 below its top, five in all.
    for (int r = 0; r < 6; ++r) {
        const int y = 764 - y0 + 18 * r;
        lblFitnessAge[r] = label(72, y, QString());
        lblFitnessAge[r]->SetFixedWidth(75, Qt::AlignHCenter);
        for (int c = 0; c < 6; ++c) {
            FitGrid[r][c] = label(152 + 80 * c, y, QString());
            FitGrid[r][c]->SetFixedWidth(75, Qt::AlignHCenter);
        }
        if (r < 5)
            shpFitnessTableSep[r] = b->Add<TReportShape>(TShapeKind::HorzLine, 68, y + 16, 563, 1);
    }
    // Recovery.
    label(24, 894 - y0, QStringLiteral("Recovery Heart Rate"));
    label(192, 894 - y0, QStringLiteral("Peak:"));
    lblRecPeakHR = label(232, 894 - y0, QString());
    label(288, 894 - y0, QStringLiteral("1 Minute:"));
    lblRec1MinHR = label(356, 894 - y0, QString());
    label(452, 894 - y0, QStringLiteral("2 Minute:"));
    lblRec2MinHR = label(520, 894 - y0, QString());
}

// Builds the zone lines from the metabolic levels and the two threshold heart rates. It then has
// PlaceZoneTable arrange the three memos and two separators, and fits the border and rules to the
// result.
void TFitnessProfileRpt::FillZoneTables(const TMetabolicLevel *levels, int vtHR, int atHR)
{
    const TZoneTableLines lines = BuildZoneTable(levels, vtHR, atHR, QStringLiteral("Fat-Burning (Aerobic)"),
                                                 QStringLiteral("Cardio Training (Anaerobic)"), false);
    PlaceZoneTable(lines, *memoAnaerobicTable, *memoThresholdTable, *memoAerobicTable, *shpTableSepAT, *shpTableSepVT);
    // The border ends where the aerobic memo ends, enclosing however many lines the table got. The
    // zone band then grows to max(449, bottom + 6): a border ending at 470 gives 476, while one
    // ending at 400 leaves 449.
    shpTableBorder->Height = memoAerobicTable->Top + memoAerobicTable->Height - shpTableBorder->Top;
    // All three separators take the border's left and width so they meet its sides.
    for (TReportShape *s : {shpTableSepVT, shpTableSepAT, shpTableSepTitle}) {
        s->Width = shpTableBorder->Width;
        s->Left = shpTableBorder->Left;
    }
    // The notes stand below a table that reaches them.
    bndZones->Height = std::max(kNotesTop, shpTableBorder->Bottom() + 6);
}

// Writes every text from the test record. It can run again on the same object, because grid
// colours are reset to black before the customer's cell is marked.
void TFitnessProfileRpt::Fill(const TPatientInformation &test)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    Report.FileName = ReportFileName(QStringLiteral("VO2 Text Report"), test);
    Header.Fill(test, true);
    PatName.SetText(FormatPersonName(test.Patient, 0));
    TrainerName.SetText(FormatPersonName(test.Trainer, 0));
    lblDate->SetText(FormatLongDateTime(test.DateTime, true));
    lblAge->SetText(FormatFixedPoint(r.Age, 0));
    lblGender->SetText(GenderName(r.Gender));
    lblWeight->SetText(WeightText(test));
    lblHeight->SetText(HeightText(test));
    lblTestType->SetText(TestTypeName(r.Test_Type));
    lblTestID->SetText(FormatFixedPoint(r.Test_ID, 0));
    FillUploadIdentity(test, *lblAppPinLabel, *lblAppPin, *lblSerialNumberLabel, *lblSerialNumber, QString(), QString());
    FillZoneTables(r.Metabolic_Level_Table, r.VT_HeartRate, r.AT_HeartRate);
    FillRecoveryLabels(test, *lblRecPeakHR, *lblRec1MinHR, *lblRec2MinHR);
    TReportLabel *const vo2[4] = {lblStartVO2, lblVTVO2, lblATVO2, lblPeakVO2};
    TReportLabel *const hr[4] = {lblStartHR, lblVTHR, lblATHR, lblPeakHR};
    TReportLabel *const cal[4] = {lblStartCals, lblVTCals, lblATCals, lblPeakCals};
    FillKeyValueGrid(test, vo2, hr, cal, *lblFitnessLevel);
    const int ages[6] = {19, 21, 31, 41, 51, 61};
    for (int k = 0; k < 6; ++k)
        lblFitnessAge[k]->SetText(AgeGroupText(ages[k]));
    for (int row = 0; row < 6; ++row)
        for (int c = 0; c < 6; ++c) {
            // Row r asks FitnessLevelRangeText for age 10 * r + 19, so 19 to 69, and column c asks
            // for level c + 1, both for the customer's gender.
            FitGrid[row][c]->SetText(FitnessLevelRangeText(r.Gender, 10 * row + 19, c + 1));
            FitGrid[row][c]->Color = Qt::black;
        }
    // Age picks the row to mark: 45 gives 45 / 10 - 1 = 3. Ages under 20 clamp to row 0, and 70 or
    // over clamp to row 5.
    const int row = std::clamp(int(r.Age) / 10 - 1, 0, 5);
    // Only a level from 1 to 6 is marked, in cyan with a trailing asterisk; any other level leaves
    // the grid plain.
    if (r.FitnessLevel >= 1 && r.FitnessLevel <= 6) {
        TReportLabel *cell = FitGrid[row][r.FitnessLevel - 1];
        cell->Color = QColor(0, 255, 255);
        cell->SetText(cell->Text() + QStringLiteral("*"));
    }
    // Gender 2 selects the female title, and every other value reads as male.
    lblTableTitle->SetText(r.Gender == 2 ? QStringLiteral("Fitness Level Standard Female (Values in ml/kg/min)")
                                         : QStringLiteral("Fitness Level Standard Male (Values in ml/kg/min)"));
    // Separators and the header rule take the border's left and width. Their tops then move to the
    // bottoms of the labels above them, now that the texts are set.
    for (TReportShape *s : shpFitnessTableSep) {
        s->Width = shpFitnessTableBorder->Width;
        s->Left = shpFitnessTableBorder->Left;
    }
    shpFitnessTableHeader->Width = shpFitnessTableBorder->Width;
    shpFitnessTableHeader->Left = shpFitnessTableBorder->Left;
    shpFitnessTableHeader->Top = lblFitnessAgeLabel->Bottom();
    for (int k = 0; k < 5; ++k)
        shpFitnessTableSep[k]->Top = lblFitnessAge[k]->Bottom();
}

void TFitnessProfileRpt::FillFitnessProfileReport(TPatientInformation &test, const TReportInputs &inputs, bool preview)
{
    // Fill runs before Print, so the printed page carries the test's texts and the resized zone
    // band.
    Fill(test);
    Report.Print(preview, inputs.Parent);
}
