/*
 * Builds the detailed workout plan report and the helpers it shares with the calendar report. The
 * helpers add customer lines, four zone boxes, small workout charts, note lines and a page-number
 * footer to a band, and return the label pointers that a later Fill writes into. TrptWorkoutPlan
 * lays out every band once in its constructor. Fill copies the test and plan, sets how many times
 * the week band repeats and fills the first page. While printing, the week band's BeforePrint hook
 * advances WeekCounter and fills seven chart rows and the child band's seven text rows from that
 * week's days.
 */
#include "ReportWorkoutPlan.h"

#include "platform/core/DateTime.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/Chart.h"
#include "records/GeneralFunctions.h"

#include <QCategoryAxis>
#include <algorithm>
#include <QTextDocument>
#include <QValueAxis>

namespace {

// Tops of the seven day rows on a week's pages.
constexpr int kRowTop[7] = {36, 156, 276, 392, 512, 632, 748};
// A week's page: the rows and their note lines, with room below the last.
constexpr int kWeekBandHeight = 870;

} // namespace

// ---- Shared parts ----

QFont PlanFont(int points, bool bold, bool underline)
{
    return ReportFont(QStringLiteral("Arial"), points, bold, false, underline);
}

void TPlanCustomerBlock::Fill(const TPatientInformation &test)
{
    lblPatName->SetText(FormatPersonName(test.Patient, 0));
    lblTrainerName->SetText(FormatPersonName(test.Trainer, 0));
    lblAge->SetText(QString::number(test.TestRecord.Age));
    lblDateTime->SetText(FormatLongDateTime(test.DateTime));
    lblGender->SetText(GenderName(test.TestRecord.Gender));
    // Height and Weight are the unit lines that AddPlanCustomerBlock built, so Fill must run on a
    // block that function returned.
    FillSizeLines(test, Height, Weight);
}

TPlanCustomerBlock AddPlanCustomerBlock(TReportBand &band, const TPlanCustomerPlace (&places)[7], int points)
{
    const QFont font = PlanFont(points);
    TPlanCustomerBlock b;
    // Adds a caption and an empty value label at place i, and returns the value label for Fill to
    // write into.
    auto line = [&](int i, const char *caption) {
        const TPlanCustomerPlace &p = places[i];
        band.AddLabel(p.captionX, p.y, QString::fromLatin1(caption), font);
        TReportLabel *value = band.AddLabel(p.valueX, p.y, QString(), font);
        // A long name keeps clear of the caption after it on its line, or of the page's edge.
        int end = kRightEdge;
        // Only captions on the same row and to the right of this value count. With the weekly
        // places, Name's value starts at 120 and Date Time's caption stands at 336 on the same y,
        // so the name may be 336 - 8 - 120 = 208 wide. Date Time has nothing to its right and runs
        // to kRightEdge.
        for (const TPlanCustomerPlace &q : places)
            if (q.y == p.y && q.captionX > p.valueX)
                end = std::min(end, q.captionX - 8);
        value->SetMaxWidth(end - p.valueX);
        return value;
    };
    b.lblPatName = line(0, "Name:");
    b.lblGender = line(1, "Gender:");
    b.lblAge = line(2, "Age:");
    // Height and Weight use unit lines instead of the lambda, so they get no width cap of their
    // own. Their captions still cap any value to their left on the same row.
    b.Height = AddUnitLine(band, places[3].captionX, places[3].valueX, places[3].y, QStringLiteral("Height:"),
                           QStringLiteral("in"), QStringLiteral("cm"), font);
    b.Weight = AddUnitLine(band, places[4].captionX, places[4].valueX, places[4].y, QStringLiteral("Weight:"),
                           QStringLiteral("lbs"), QStringLiteral("kg"), font);
    b.lblDateTime = line(5, "Date Time:");
    b.lblTrainerName = line(6, "Trainer:");
    return b;
}

void TPlanZoneBoxes::Fill(const TPatientInformation &test, const TColor zoneColors[kWorkoutZones])
{
    const TPulsavoTestRecord &r = test.TestRecord;
    // The boxes never use zone colour 0. Box z, from Low to Peak, takes colour z + 1, and its
    // ranges come from HR_Zone[z] and Cal_Zone[z].
    for (int z = 0; z < 4; ++z) {
        Shapes[z]->BrushColor = TColorToQColor(zoneColors[z + 1], Qt::white);
        HR[z]->SetText(RangeText(r.HR_Zone[z].Low, r.HR_Zone[z].High));
        Cals[z]->SetText(RangeText(r.Cal_Zone[z].Low, r.Cal_Zone[z].High));
    }
}

TPlanZoneBoxes AddPlanZoneBoxes(TReportBand &band, const int (&boxX)[4], const int (&valueX)[4], int top)
{
    static const char *const names[4] = {"Low Zone", "Moderate Zone", "High Zone", "Peak Zone"};
    const QFont bold = PlanFont(8, true);
    TPlanZoneBoxes b;
    // Each box is 133 by 65, with the name 6, the HR row 22 and the C/Hr row 38 below top.
    // valueX[z] is an absolute x, not an offset from the box.
    for (int z = 0; z < 4; ++z) {
        b.Shapes[z] = band.Add<TReportShape>(TShapeKind::RoundRect, boxX[z], top, 133, 65);
        band.AddLabel(boxX[z] + 8, top + 6, QString::fromLatin1(names[z]), PlanFont(8, true, true))
            ->SetFixedWidth(115, Qt::AlignLeft);
        band.AddLabel(boxX[z] + 8, top + 22, QStringLiteral("HR:"), bold);
        band.AddLabel(boxX[z] + 8, top + 38, QStringLiteral("C/Hr:"), bold);
        b.HR[z] = band.AddLabel(valueX[z], top + 22, QString(), bold);
        b.Cals[z] = band.AddLabel(valueX[z], top + 38, QString(), bold);
    }
    return b;
}

TWorkoutChart MakePlanChart(TReportChart &printable, bool withMarks, bool axes)
{
    TChart &chart = printable.Chart();
    // Room above for the top zone's name and marks, and on the right for the last time.
    chart.SetMargins(0, axes ? 6 : 0, axes ? 10 : 0, 0);
    chart.SetBackgroundColor(Qt::white);
    TWorkoutChart plot = MakeWorkoutChart(&chart, withMarks);
    const QFont small = PlanFont(6);
    chart.BottomAxis()->setLabelsFont(small);
    plot.Levels->setLabelsFont(small);
    // A chart this small would otherwise cut the zone names to dots.
    plot.Levels->setTruncateLabels(false);
    // With axes false, both the time axis and the zone axis are hidden, as in the calendar cells.
    TChart::SetAxisShown(chart.BottomAxis(), axes);
    TChart::SetAxisShown(plot.Levels, axes);
    return plot;
}

void DrawPlanChart(const TSingleWorkoutPlan &workout, const TWorkoutChart &chart, const TZoneBounds *zoneHR,
                   const TColor zoneColors[kWorkoutZones])
{
    DrawWorkoutChart(workout, chart, zoneHR, zoneColors, false);
    chart.Chart->SetTitle(QString());
}

void AddNoteLines(TReportBand &band, int left, int top)
{
    for (int k = 0; k < 3; ++k)
        band.Add<TReportShape>(TShapeKind::HorzLine, left, top + 16 * k, 249, 1);
}

void AddPlanPageFooter(TReport &report, int left, int top)
{
    // Adds a page-footer band 24 high. Its label prints "Page " followed by the number because
    // ShowsPageNumber is set.
    TReportBand *footer = report.AddBand(TBandKind::PageFooter, 24);
    footer->AddLabel(left, top, QStringLiteral("Page "), PlanFont(10))->ShowsPageNumber = true;
}

QString PlanMinutesText(const TSingleWorkoutPlan &workout)
{
    return workout.MinutesText() + QStringLiteral(" Minutes");
}

QString PlanReportFileName(const TWorkoutPlan &plan, const QString &report, const TPatientInformation &test)
{
    // A blank or all-space title falls back to "Workout Plan", which gives for example "Workout
    // Plan Detailed Report" before ReportFileName combines it with the test.
    const QString title = plan.Title.trimmed().isEmpty() ? QStringLiteral("Workout Plan") : plan.Title;
    return ReportFileName(title + QLatin1Char(' ') + report, test);
}

int PlanWeeks(const TWorkoutPlan &plan)
{
    // Rounds up to whole weeks: 10 days give (10 + 6) / 7 = 2 and 7 days give 1. qMax turns a
    // negative result into 0.
    return qMax(0, (plan.Days + 6) / 7);
}

// ---- The weekly report ----

TrptWorkoutPlan::TrptWorkoutPlan()
{
    // Every band and label is created once here. Fill only writes data into them, so the same
    // object can be filled again for another plan.
    Report.Title = QStringLiteral("Workout Plan");
    Report.MarginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    Report.Font = PlanFont(10);

    Page1 = Report.AddBand(TBandKind::Detail, 530);
    TReportBand *p = Page1;
    lblWorkoutTitle = p->AddLabel(24, 26, QString(), PlanFont(16, true));
    AddLogoAndOffice(*p, imgLogo, rmOfficeInfo);
    // The title stops 8 short of the logo's left edge, so AddLogoAndOffice must run before this
    // line to place imgLogo.
    lblWorkoutTitle->SetMaxWidth(imgLogo->Left - 8 - lblWorkoutTitle->Left);
    AddSectionHeading(*p, 96, QStringLiteral("Client Information"));
    Customer = AddPlanCustomerBlock(
        *p, {{48, 120, 128}, {48, 120, 152}, {48, 120, 176}, {48, 120, 200}, {48, 120, 224}, {336, 432, 128}, {336, 432, 152}},
        10);
    AddSectionHeading(*p, 304, QStringLiteral("Your Workout Zones"));
    Zones = AddPlanZoneBoxes(*p, {36, 212, 380, 544}, {100, 280, 448, 612}, 336);
    AddSectionHeading(*p, 460, QStringLiteral("Instructions\\Comments"));
    memoDescription = p->Add<TReportRichText>(36, 496, 645, 20);

    // The week band repeats PrintCount times (set in Fill to PlanWeeks) and starts each repeat on
    // a new page. Its BeforePrint hook fills the week just before it prints.
    bndLoop = Report.AddBand(TBandKind::Loop, kWeekBandHeight);
    bndLoop->ForceNewPage = true;
    bndLoop->BeforePrint = [this](bool &) { bndLoopBeforePrint(); };
    lblWeek = bndLoop->AddLabel(24, 8, QString(), PlanFont(10, true));
    bndLoop->Add<TReportShape>(TShapeKind::HorzLine, 24, 28, 673, 2, 2);
    // The child band has the same height and holds the written-out days, so each week gives a page
    // of charts followed by a page of text.
    bndText = Report.AddChildBand(bndLoop, kWeekBandHeight, true);
    lblTextWeek = bndText->AddLabel(24, 8, QString(), PlanFont(10, true));
    bndText->Add<TReportShape>(TShapeKind::HorzLine, 24, 28, 673, 2, 2);
    // Row d of both bands starts at kRowTop[d]. The chart sits 23 below it and is 92 high, with
    // the note lines beside it at row + 66 to row + 98. The last chart ends at 748 + 115 = 863,
    // inside the 870 band.
    for (int d = 0; d < 7; ++d) {
        const int row = kRowTop[d];
        lblDay[d] = bndLoop->AddLabel(48, row, QString(), PlanFont(10, true));
        lblTitleDay[d] = bndLoop->AddLabel(100, row, QString(), PlanFont(8, true));
        chartDay[d] = bndLoop->Add<TReportChart>(48, row + 23, 385, 92);
        DayPlots[d] = MakePlanChart(*chartDay[d], true, true);
        bndLoop->AddLabel(448, row + 26, QStringLiteral("Time:"), PlanFont(8, true));
        lblTimeDay[d] = bndLoop->AddLabel(488, row + 26, QString(), PlanFont(8));
        bndLoop->AddLabel(448, row + 46, QStringLiteral("Calories Burned:"), PlanFont(8, true));
        lblCaloriesDay[d] = bndLoop->AddLabel(548, row + 46, QString(), PlanFont(8));
        AddNoteLines(*bndLoop, 448, row + 66);

        lblTextDay[d] = bndText->AddLabel(48, row, QString(), PlanFont(10, true));
        lblTitleTextDay[d] = bndText->AddLabel(100, row, QString(), PlanFont(8, true));
        memoTextDay[d] = bndText->Add<TReportMemo>(48, row + 20, 649, 89, PlanFont(10));
        memoTextDay[d]->WordWrap = true;
    }
    AddPlanPageFooter(Report, 8, 4);
}

void TrptWorkoutPlan::Fill(const TPatientInformation &test, const TWorkoutPlan &plan, const QString &office,
                           const QString &logo)
{
    // The print-time hooks read m_test and m_plan, so Fill copies the test and plan into them. It
    // also resets WeekCounter so a new fill starts at week 1.
    LoadOfficeInformation(*rmOfficeInfo, office);
    LoadLogo(*imgLogo, logo);
    m_plan.Assign(plan);
    m_test = test;
    WeekCounter = 0;
    bndLoop->PrintCount = PlanWeeks(plan);
    Zones.Fill(test, ZoneColors);
    Report.Title = plan.Title;
    Report.FileName = PlanReportFileName(plan, QStringLiteral("Detailed Report"), test);
    lblWorkoutTitle->SetText(plan.Title);
    QTextDocument description;
    description.setDefaultFont(PlanFont(10));
    // The description lines are joined with newlines and set as plain text, so any markup in them
    // is shown as written.
    description.setPlainText(plan.Description.join(QLatin1Char('\n')));
    memoDescription->SetDocument(&description);
    Customer.Fill(test);
}

void TrptWorkoutPlan::FillWorkoutPlanReport(const TPatientInformation &test, const TWorkoutPlan &plan,
                                            const QString &office, const QString &logo,
                                            const TReportInputs &inputs, bool preview)
{
    Fill(test, plan, office, logo);
    Report.Print(preview, inputs.Parent);
}

void TrptWorkoutPlan::bndLoopBeforePrint()
{
    // base is taken before the increment. On the second call WeekCounter goes from 1 to 2, the
    // label reads Week 2, and the days are 8 to 14 (indices 7 to 13).
    const int base = WeekCounter * 7;
    ++WeekCounter;
    lblWeek->SetText(QStringLiteral("Week ") + QString::number(WeekCounter));
    lblTextWeek->SetText(lblWeek->Text());
    for (int d = 0; d < 7; ++d) {
        lblDay[d]->SetText(QStringLiteral("Day ") + QString::number(base + d + 1));
        lblTextDay[d]->SetText(lblDay[d]->Text());
    }
    // A second building of the pages starts at week 1 again.
    if (WeekCounter == bndLoop->PrintCount)
        WeekCounter = 0;
    // The reset above does not affect this loop, because it uses base, which was captured earlier.
    for (int d = 0; d < 7; ++d) {
        FillDayChart(base + d);
        FillDayText(base + d);
    }
}

void TrptWorkoutPlan::FillDayChart(int day)
{
    // The slot is the position within the week: day 9 fills row 9 % 7 = 2, the third row.
    const int d = day % 7;
    const TSingleWorkoutPlan w = m_plan.GetWorkoutForDay(day);
    DrawPlanChart(w, DayPlots[d], m_test.TestRecord.HR_Zone, ZoneColors);
    lblTitleDay[d]->SetText(w.Title);
    // A workout with no minutes counts as rest. Its title is replaced by "Rest", and time and
    // calories are set to a single space.
    if (w.WorkoutMinutes() > 0) {
        lblTimeDay[d]->SetText(PlanMinutesText(w));
        lblCaloriesDay[d]->SetText(QString::number(w.WorkoutCalories(m_test)) + QStringLiteral(" Cals"));
    } else {
        lblTitleDay[d]->SetText(QStringLiteral("Rest"));
        lblTimeDay[d]->SetText(QStringLiteral(" "));
        lblCaloriesDay[d]->SetText(QStringLiteral(" "));
    }
}

void TrptWorkoutPlan::FillDayText(int day)
{
    const int d = day % 7;
    const TSingleWorkoutPlan w = m_plan.GetWorkoutForDay(day);
    lblTitleTextDay[d]->SetText(w.Title);
    QString text;
    if (w.WorkoutMinutes() > 0) {
        // Steps are joined with "; ", and a repeat above one is appended. Two steps A and B
        // repeated 3 times read "A; B; Repeat 3x".
        for (int j = 0; j < w.StepCount(); ++j) {
            if (j > 0)
                text += QStringLiteral("; ");
            text += w.StepText(j);
        }
        if (w.Repeat > 1)
            text += QStringLiteral("; Repeat ") + QString::number(w.Repeat) + QStringLiteral("x");
    } else {
        text = QStringLiteral("Rest");
    }
    // The whole day goes in as one line, and the memo's WordWrap, set in the constructor, breaks
    // it to the memo's width.
    memoTextDay[d]->Lines = QStringList{text};
}
