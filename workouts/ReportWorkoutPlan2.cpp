/*
 * Builds the calendar workout report. It has a first page with the customer and zones, a grid of
 * week rows with one small chart per day and the week's totals, then one detailed chart for each
 * distinct workout. The constructor adds every band and label, and Fill computes the day-cell
 * layout, the week count and the list of distinct workouts. After the last week WeekCounter is
 * back at 0; bndLoopAfterPrint then raises PageHeaderFlag, and bndLoop2BeforePrint reuses
 * WeekCounter to walk WorkoutList. The zone header band prints only while that flag is up, and it
 * lowers the flag as it prints.
 */
#include "ReportWorkoutPlan2.h"

#include "platform/core/NumberFormat.h"

TrptWorkoutPlanCalendar::TrptWorkoutPlanCalendar()
{
    Report.Title = QStringLiteral("Workout Plan");
    Report.MarginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    Report.Font = PlanFont(10);

    PageHeaderBand1 = Report.AddBand(TBandKind::PageHeader, 185);
    PageHeaderBand1->BeforePrint = [this](bool &print) { PageHeaderBand1BeforePrint(print); };
    AddSectionHeading(*PageHeaderBand1, 8, QStringLiteral("Your Workout Zones"), 20, 685);
    Zones2 = AddPlanZoneBoxes(*PageHeaderBand1, {34, 210, 378, 542}, {98, 278, 446, 610}, 39);
    AddSectionHeading(*PageHeaderBand1, 150, QStringLiteral("Your Detailed Workouts"), 20, 685);

    Page1 = Report.AddBand(TBandKind::Detail, 390);
    TReportBand *p = Page1;
    lblWorkoutTitle = p->AddLabel(20, 26, QString(), PlanFont(16, true));
    AddLogoAndOffice(*p, imgLogo, rmOfficeInfo);
    lblWorkoutTitle->SetMaxWidth(imgLogo->Left - 8 - lblWorkoutTitle->Left);
    // The logo and office text move to the band's top, while the title keeps the width it was
    // given against the logo's left edge.
    imgLogo->Top = 0;
    rmOfficeInfo->Top = 0;
    AddSectionHeading(*p, 80, QStringLiteral("Client Information"), 20, 685);
    // These places put Name and Gender on one row, so the name's width is capped at 336 - 8 - 120
    // = 208.
    Customer = AddPlanCustomerBlock(
        *p, {{48, 120, 114}, {336, 432, 114}, {48, 120, 134}, {48, 120, 152}, {48, 120, 170}, {336, 432, 152}, {336, 432, 170}},
        8);
    AddSectionHeading(*p, 218, QStringLiteral("Your Workout Zones"), 20, 685);
    Zones = AddPlanZoneBoxes(*p, {34, 212, 381, 544}, {98, 280, 449, 612}, 249);
    AddSectionHeading(*p, 340, QStringLiteral("Your Workout Schedule"), 20, 685);
    static const char *const dayNames[7] = {"Sun", "Mon", "Tues", "Wed", "Thurs", "Fri", "Sat"};

    bndLoop = Report.AddBand(TBandKind::Loop, 108);
    bndLoop->BeforePrint = [this](bool &) { bndLoopBeforePrint(); };
    bndLoop->AfterPrint = [this] { bndLoopAfterPrint(); };
    for (int d = 0; d < 7; ++d) {
        TDayCell &c = Cells[d];
        // The day names go on the first page at y 371, under the schedule heading. They take their
        // x and width from the cells in LayoutDayCells.
        c.lblDay = p->AddLabel(0, 371, QString::fromLatin1(dayNames[d]), PlanFont(8, true));
        // Cell parts are added at 0,0, and LayoutDayCells sets their real positions when Fill
        // runs.
        c.Shape = bndLoop->Add<TReportShape>(TShapeKind::Rectangle, 0, 0, 90, 110, 2);
        c.lblTitleDay = bndLoop->AddLabel(0, 0, QString(), PlanFont(6, true));
        c.chartDay = bndLoop->Add<TReportChart>(0, 31, 84, 40);
        c.Plot = MakePlanChart(*c.chartDay, false, false);
        c.lblCaloriesDayLable = bndLoop->AddLabel(0, 0, QStringLiteral("Calories:"), PlanFont(6, true));
        c.lblCaloriesDay = bndLoop->AddLabel(0, 0, QString(), PlanFont(6));
        c.lblTimeDayLabel = bndLoop->AddLabel(0, 0, QStringLiteral("Time:"), PlanFont(6, true));
        c.lblTimeDay = bndLoop->AddLabel(0, 0, QString(), PlanFont(6));
    }
    lblWeekNumber = bndLoop->AddLabel(0, 0, QString(), PlanFont(8, true));
    lblWeekCalsLabel = bndLoop->AddLabel(0, 0, QStringLiteral("Calories:"), PlanFont(8));
    lblWeekCalsVal = bndLoop->AddLabel(0, 0, QString(), PlanFont(8));
    lblWeekEPOCLabel = bndLoop->AddLabel(0, 0, QStringLiteral("EPOC:"), PlanFont(8));
    lblWeekEPOCVal = bndLoop->AddLabel(0, 0, QString(), PlanFont(8));

    // The second loop band prints once per WorkoutList entry, showing a chart with time, calories
    // and note lines.
    bndLoop2 = Report.AddBand(TBandKind::Loop, 134);
    bndLoop2->BeforePrint = [this](bool &) { bndLoop2BeforePrint(); };
    lblLoopWorkoutTitle = bndLoop2->AddLabel(21, 6, QString(), PlanFont(8, true));
    chtLoopWorkout = bndLoop2->Add<TReportChart>(22, 29, 385, 92);
    LoopPlot = MakePlanChart(*chtLoopWorkout, true, true);
    bndLoop2->AddLabel(421, 32, QStringLiteral("Time:"), PlanFont(8, true));
    lblLoopWorkoutTime = bndLoop2->AddLabel(461, 32, QString(), PlanFont(8));
    bndLoop2->AddLabel(421, 52, QStringLiteral("Calories Burned:"), PlanFont(8, true));
    lblLoopWorkoutCals = bndLoop2->AddLabel(521, 52, QString(), PlanFont(8));
    AddNoteLines(*bndLoop2, 421, 72);

    AddPlanPageFooter(Report, 7, -2);
}

void TrptWorkoutPlanCalendar::LayoutDayCells()
{
    for (int d = 0; d < 7; ++d) {
        TDayCell &c = Cells[d];
        TReportShape &s = *c.Shape;
        // Neighbouring cells and rows overlap by 2, so their borders coincide.
        s.Top = 0;
        s.Width = 90;
        s.Height = 110;
        // Cells are 90 wide but 88 apart: cell 0 spans 20 to 110 and cell 1 starts at 108.
        s.Left = 20 + 88 * d;
        c.lblTitleDay->SetFixedWidth(84, Qt::AlignHCenter);
        c.lblTitleDay->Left = s.Left + 3;
        c.lblTitleDay->Top = s.Top + 3;
        c.chartDay->Left = s.Left + 3;
        c.lblCaloriesDayLable->Left = s.Left + 3;
        c.lblCaloriesDayLable->Top = s.Top + 78;
        // Each value label starts 5 after its caption, so the caption's width decides where the
        // value starts.
        c.lblCaloriesDay->Left = c.lblCaloriesDayLable->Right() + 5;
        c.lblCaloriesDay->Top = s.Top + 78;
        c.lblTimeDayLabel->Left = s.Left + 3;
        c.lblTimeDayLabel->Top = s.Top + 92;
        c.lblTimeDay->Left = c.lblTimeDayLabel->Right() + 5;
        c.lblTimeDay->Top = s.Top + 92;
        c.lblDay->SetFixedWidth(s.Width, Qt::AlignHCenter);
        c.lblDay->Left = s.Left;
    }
    bndLoop->Height = 108;
    const int right = Cells[6].Shape->Right() + 3;
    lblWeekNumber->Top = 3;
    lblWeekNumber->Left = right;
    lblWeekCalsLabel->Top = lblWeekNumber->Bottom() + 3;
    lblWeekCalsLabel->Left = right;
    lblWeekCalsVal->Top = lblWeekCalsLabel->Top;
    lblWeekCalsVal->Left = lblWeekCalsLabel->Right() + 5;
    lblWeekEPOCLabel->Top = lblWeekNumber->Top + lblWeekNumber->Height + lblWeekCalsVal->Top + 6;
    lblWeekEPOCLabel->Left = right;
    lblWeekEPOCVal->Top = lblWeekEPOCLabel->Top;
    lblWeekEPOCVal->Left = lblWeekCalsLabel->Right() + 5;
}

void TrptWorkoutPlanCalendar::Fill(const TPatientInformation &test, const TWorkoutPlan &plan, const QString &office,
                                   const QString &logo)
{
    LoadOfficeInformation(*rmOfficeInfo, office);
    LoadLogo(*imgLogo, logo);
    // The flag is lowered here so a refill starts without the zone header. The header band prints
    // only after bndLoopAfterPrint raises it again.
    PageHeaderFlag = false;
    m_plan.Assign(plan);
    m_test = test;
    WeekCounter = 0;
    bndLoop->PrintCount = PlanWeeks(plan);
    Zones.Fill(test, ZoneColors);
    // Both sets of zone boxes get the same colours and ranges: Zones on the first page and Zones2
    // in the header band.
    Zones2.Fill(test, ZoneColors);
    LayoutDayCells();
    Report.Title = plan.Title;
    Report.FileName = PlanReportFileName(plan, QStringLiteral("Weekly Report"), test);
    lblWorkoutTitle->SetText(plan.Title);
    Customer.Fill(test);
    // Each title once, the first of its workouts in plan order; rest days never.
    WorkoutList.clear();
    for (int k = 0; k < plan.WorkoutCount(); ++k) {
        const TSingleWorkoutPlan w = plan.GetWorkout(k);
        // Titles are compared case-insensitively, so "Run" followed by "run" lists only the first,
        // together with its workout index k. A rest workout is never added, so its title does not
        // block a later workout of the same name.
        const bool listed = std::any_of(WorkoutList.cbegin(), WorkoutList.cend(), [&](const QPair<QString, int> &e) {
            return e.first.compare(w.Title, Qt::CaseInsensitive) == 0;
        });
        if (!listed && w.WorkoutMinutes() > 0)
            WorkoutList.append({w.Title, k});
    }
    bndLoop2->PrintCount = int(WorkoutList.size());
}

void TrptWorkoutPlanCalendar::FillWorkoutPlanReport(const TPatientInformation &test, const TWorkoutPlan &plan,
                                                    const QString &office, const QString &logo,
                                                    const TReportInputs &inputs, bool preview)
{
    Fill(test, plan, office, logo);
    Report.Print(preview, inputs.Parent);
    WorkoutList.clear();
}

void TrptWorkoutPlanCalendar::bndLoopBeforePrint()
{
    // base is read before the increment, so the reset at the last week still leaves this call
    // filling the last week's days.
    const int base = WeekCounter * 7;
    ++WeekCounter;
    lblWeekNumber->SetText(QStringLiteral("Week ") + QString::number(WeekCounter));
    if (WeekCounter == bndLoop->PrintCount)
        WeekCounter = 0;
    // The totals add each day's EPOC calories and the calories that FillDayCell returns, and are
    // printed with the pattern "0".
    float calories = 0.0f, epoc = 0.0f;
    for (int d = 0; d < 7; ++d) {
        epoc += float(m_plan.GetWorkoutForDay(base + d).EPOCCalories(m_test));
        calories += FillDayCell(base + d);
    }
    lblWeekCalsVal->SetText(FormatFloat(QStringLiteral("0"), calories));
    lblWeekEPOCVal->SetText(FormatFloat(QStringLiteral("0"), epoc));
}

void TrptWorkoutPlanCalendar::bndLoopAfterPrint()
{
    // After the last week the next page begins the detailed workouts under the zone header.
    if (WeekCounter == 0)
        PageHeaderFlag = true;
}

void TrptWorkoutPlanCalendar::PageHeaderBand1BeforePrint(bool &print)
{
    // The header prints only while the flag is up, and the flag is lowered at once, so later pages
    // go without the header until it is raised again.
    print = PageHeaderFlag;
    PageHeaderFlag = false;
}

float TrptWorkoutPlanCalendar::FillDayCell(int day)
{
    TDayCell &c = Cells[day % 7];
    const TSingleWorkoutPlan w = m_plan.GetWorkoutForDay(day);
    // Cells pass no zone bounds, unlike the detailed chart, which gets the test's HR zones.
    DrawPlanChart(w, c.Plot, nullptr, ZoneColors);
    // kcal is taken before the rest check and returned in both cases, so the week total also adds
    // whatever WorkoutCalories gives on rest days.
    const int kcal = w.WorkoutCalories(m_test);
    if (w.WorkoutMinutes() > 0) {
        c.lblTitleDay->SetText(w.Title);
        c.lblTimeDay->SetText(PlanMinutesText(w));
        c.lblCaloriesDay->SetText(QString::number(kcal) + QStringLiteral(" Cals"));
        c.lblTimeDayLabel->SetText(QStringLiteral("Time:"));
        c.lblCaloriesDayLable->SetText(QStringLiteral("Calories:"));
    } else {
        c.lblTitleDay->SetText(QStringLiteral("Rest"));
        // On rest days the captions are blanked along with the values. The workout branch restores
        // them, since the same labels serve every week.
        for (TReportLabel *l : {c.lblTimeDay, c.lblCaloriesDay, c.lblTimeDayLabel, c.lblCaloriesDayLable})
            l->SetText(QStringLiteral(" "));
    }
    return float(kcal);
}

void TrptWorkoutPlanCalendar::bndLoop2BeforePrint()
{
    // The week loop leaves WeekCounter at 0, so only the first detailed workout forces a new page.
    // From here on the counter counts workouts.
    bndLoop2->ForceNewPage = WeekCounter == 0;
    ++WeekCounter;
    // The size check guards at(): with WeekCounter 3 and two entries, nothing is filled.
    if (WorkoutList.size() >= WeekCounter)
        FillDetailedWorkout(WorkoutList.at(WeekCounter - 1).second);
    if (WeekCounter == bndLoop2->PrintCount)
        WeekCounter = 0;
}

void TrptWorkoutPlanCalendar::FillDetailedWorkout(int index)
{
    const TSingleWorkoutPlan w = m_plan.GetWorkout(index);
    DrawPlanChart(w, LoopPlot, m_test.TestRecord.HR_Zone, ZoneColors);
    lblLoopWorkoutTitle->SetText(w.Title);
    if (w.WorkoutMinutes() > 0) {
        lblLoopWorkoutTime->SetText(PlanMinutesText(w));
        lblLoopWorkoutCals->SetText(QString::number(w.WorkoutCalories(m_test)) + QStringLiteral(" Cals"));
    } else {
        lblLoopWorkoutTitle->SetText(QStringLiteral("Rest"));
        lblLoopWorkoutTime->SetText(QStringLiteral(" "));
        lblLoopWorkoutCals->SetText(QStringLiteral(" "));
    }
}
