/*
 * Tests for the weekly and calendar workout plan reports. Helpers build plans, a customer and a
 * small twelve-week plan. The tests fill a form, then call its band events by hand
 * (bndLoopBeforePrint for each week row, bndLoop2BeforePrint for each detailed workout) and read
 * the labels; or they render the whole report and inspect pages, pixels or drawn texts. Both band
 * events share WeekCounter, so the tests also check the order of calls and that the counter is
 * back at 0 after the last week.
 */
#include "workouts/ReportWorkoutPlan.h"
#include "workouts/ReportWorkoutPlan2.h"

#include "common/DrawnTexts.h"
#include "common/KeepPdf.h"
#include "common/TestRecords.h"
#include "platform/ui/ChartStairs.h"
#include "platform/core/NumberFormat.h"
#include "records/GeneralFunctions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Builds a run workout from (seconds, zone) pairs added as steps in list order; an empty list
// gives a workout with no steps, which the tests use for workouts without minutes.
TSingleWorkoutPlan Workout(const QString &title, int day, std::initializer_list<std::pair<int, int>> steps,
                           int repeat = 1)
{
    TSingleWorkoutPlan w;
    w.Title = title;
    w.Type = QStringLiteral("Run");
    w.Day = day;
    w.Repeat = repeat;
    for (auto [seconds, zone] : steps)
        w.AddWorkoutStep(seconds, zone);
    return w;
}

// Twelve weeks: intervals, an easy run and hills in every week, the rest days empty.
TWorkoutPlan TwelveWeeks()
{
    TWorkoutPlan p;
    p.Title = QStringLiteral("Spring Base Building");
    // 84 days make exactly twelve seven-day weeks, matching the loop below.
    p.Days = 84;
    p.Description = {QStringLiteral("Warm up for ten minutes before every workout and cool down afterwards."),
                     QStringLiteral("Drink water during the longer sessions; stop at once if you feel dizzy.")};
    // Each week holds workouts on days week*7+1, +3 and +5, so week 0 uses days 1, 3 and 5 and
    // week 11 uses days 78, 80 and 82.
    for (int week = 0; week < 12; ++week) {
        p.AddWorkout(Workout(QStringLiteral("Intervals"), week * 7 + 1,
                             {{600, wzLow}, {120, wzHigh}, {120, wzMod}, {60, wzPeak}, {300, wzRest}}, 2));
        p.AddWorkout(Workout(QStringLiteral("Easy Run"), week * 7 + 3, {{600, wzLow}, {1200, wzMod}, {300, wzLow}}));
        p.AddWorkout(Workout(QStringLiteral("Hill Repeats"), week * 7 + 5, {{300, wzLow}, {180, wzHigh}, {120, wzMod}}, 4));
    }
    return p;
}

TPatientInformation Customer()
{
    // Starts from the shared exercise fixture so the zone and calorie values the tests expect come
    // from it; only the names are replaced.
    TPatientInformation t = ExerciseFixture(false);
    t.Patient.First = QStringLiteral("Maria");
    t.Patient.Last = QStringLiteral("Lopez");
    t.Trainer.First = QStringLiteral("Tom");
    t.Trainer.Last = QStringLiteral("Reyes");
    return t;
}

int Pages(TReport &report)
{
    // Counts the page images; the 0.1 scale only shrinks the images, while the page count is what
    // the tests use.
    return int(report.RenderImages(0.1).size());
}

QRgb Rgb(TColor c)
{
    // Masks off the alpha byte so a colour can be compared with a rendered pixel masked the same
    // way.
    return TColorToQColor(c).rgb() & 0xFFFFFF;
}

// The mark labels drawn over each printed chart of the report, chart by chart; those that
// leave their chart are added to outside.
QList<QList<DrawnTexts::Text>> MarksInCharts(TReport &report, const QList<const TReportItem *> &charts,
                                             const QStringList &marks, QStringList *outside)
{
    // Renders every page onto a canvas that records each drawn text with its box, page by page.
    DrawnTextsCanvas canvas(report.PageSizePixels().toSize());
    report.Render(canvas);
    QList<QList<DrawnTexts::Text>> found;
    // Drawn holds each placed item with its box and a 1-based page number, hence Page - 1 below.
    for (const TDrawnBox &d : report.Drawn) {
        if (!charts.contains(d.Item))
            continue;
        QList<DrawnTexts::Text> over;
        for (const DrawnTexts::Text &t : canvas.pages.at(d.Page - 1)->Only(marks)) {
            // A label that does not touch this chart's box belongs to another chart or to the
            // page, so it is skipped.
            if (!d.Box.intersects(t.box))
                continue;
            over.append(t);
            // The half-pixel margin keeps a label that ends on the chart border from counting as
            // outside through rounding alone.
            if (!d.Box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(t.box))
                *outside << t.text;
        }
        found.append(over);
    }
    return found;
}

} // namespace

// Weeks are counted from the plan's first day: a week's page of charts and its page of
// texts after the first page.
TEST(WorkoutPlanReports, WeeklyReportPrintsTwoPagesAWeek)
{
    // Pages are one first page plus two per started week: 7 days give 1 week and 3 pages, 10 give
    // 2 weeks and 5, 84 give 12 and 25, and 0 days give no week and only the first page.
    const std::pair<int, int> cases[] = {{7, 3}, {10, 5}, {84, 25}, {0, 1}};
    // One form serves all cases, so each Fill must start the next plan from scratch.
    TrptWorkoutPlan form;
    for (auto [days, pages] : cases) {
        TWorkoutPlan plan = TwelveWeeks();
        plan.Days = days;
        form.Fill(Customer(), plan, QString(), QString());
        // PrintCount is the number of started weeks, (days + 6) / 7: 10 days give 16 / 7 = 2.
        EXPECT_EQ(form.bndLoop->PrintCount, (days + 6) / 7);
        EXPECT_EQ(Pages(form.Report), pages) << days;
        // Rendering every week must leave the counter at 0 for the next run.
        EXPECT_EQ(form.WeekCounter, 0) << days;
    }
}

// Week 2 shows days 8 to 14 with the workouts of day numbers 7 to 13; rest days are blank.
TEST(WorkoutPlanReports, WeeklyRowsAndTexts)
{
    TWorkoutPlan plan;
    plan.Title = QStringLiteral("Ten Days");
    plan.Days = 10;
    plan.Description = {QStringLiteral("First line"), QStringLiteral("Second line")};
    // Day numbers start at 0 and print one higher, so day 7 prints as Day 8, day 9 as Day 10 and
    // day 10 as Day 11.
    plan.AddWorkout(Workout(QStringLiteral("Intervals"), 7, {{90, wzLow}, {60, wzHigh}, {30, wzRest}}, 2));
    plan.AddWorkout(Workout(QStringLiteral("Once"), 9, {{600, wzMod}}));
    // A workout without steps counts as a rest day on its row, yet its title still shows in the
    // text column.
    plan.AddWorkout(Workout(QStringLiteral("Empty"), 10, {}));
    const TPatientInformation test = Customer();
    TrptWorkoutPlan form;
    form.Fill(test, plan, QString(), QString());
    EXPECT_EQ(form.lblWorkoutTitle->Text(), QStringLiteral("Ten Days"));
    EXPECT_EQ(form.Report.Title, QStringLiteral("Ten Days"));
    EXPECT_EQ(form.memoDescription->Document()->toPlainText(), QStringLiteral("First line\nSecond line"));

    // Each call prints the next week; the first week's seventh slot is Day 7.
    form.bndLoopBeforePrint();
    EXPECT_EQ(form.lblWeek->Text(), QStringLiteral("Week 1"));
    EXPECT_EQ(form.lblDay[6]->Text(), QStringLiteral("Day 7"));
    // The ten-day plan has two weeks, so this second call is its last and wraps the counter.
    form.bndLoopBeforePrint();
    EXPECT_EQ(form.WeekCounter, 0);   // the last week: a new building starts at week 1
    struct Row {
        const char *day, *title, *time, *cals, *textTitle, *text;
    } rows[] = {
        {"Day 8", "Intervals", "6:00 Minutes", "", "Intervals",
         "1:30 Minutes at Low; 1:00 Minute at High; 0:30 Minute at Rest; Repeat 2x"},
        {"Day 9", "Rest", " ", " ", "", "Rest"},
        {"Day 10", "Once", "10:00 Minutes", "", "Once", "10:00 Minutes at Mod"},
        {"Day 11", "Rest", " ", " ", "Empty", "Rest"},
        {"Day 14", "Rest", " ", " ", "", "Rest"},
    };
    // Maps each expected row to its weekday slot: the first four days and the last day of week 2.
    const int index[] = {0, 1, 2, 3, 6};
    // Intervals last (90 + 60 + 30) * 2 = 360 seconds, printed as 6:00 Minutes.
    for (int k = 0; k < 5; ++k) {
        const int d = index[k];
        const Row &r = rows[k];
        EXPECT_EQ(form.lblDay[d]->Text(), QString::fromLatin1(r.day));
        EXPECT_EQ(form.lblTextDay[d]->Text(), QString::fromLatin1(r.day));
        EXPECT_EQ(form.lblTitleDay[d]->Text(), QString::fromLatin1(r.title)) << r.day;
        EXPECT_EQ(form.lblTimeDay[d]->Text(), QString::fromLatin1(r.time)) << r.day;
        // Rows with an empty calories string are not checked; rest rows expect a single space.
        if (*r.cals) {
            EXPECT_EQ(form.lblCaloriesDay[d]->Text(), QString::fromLatin1(r.cals)) << r.day;
        }
        EXPECT_EQ(form.lblTitleTextDay[d]->Text(), QString::fromLatin1(r.textTitle)) << r.day;
        EXPECT_EQ(form.memoTextDay[d]->Lines, QStringList{QString::fromLatin1(r.text)}) << r.day;
    }
    // A workout's calories print as its whole calorie number followed by " Cals".
    EXPECT_EQ(form.lblCaloriesDay[0]->Text(),
              QString::number(plan.GetWorkoutForDay(7).WorkoutCalories(test)) + QStringLiteral(" Cals"));
    EXPECT_EQ(form.lblWeek->Text(), QStringLiteral("Week 2"));
    EXPECT_EQ(form.lblTextWeek->Text(), QStringLiteral("Week 2"));
    // The day's steps and heart-rate marks are drawn; a rest day's chart holds no step.
    EXPECT_EQ(form.DayPlots[0].Steps->Count(), 7);
    // The first mark label is the Low zone's heart-rate range from the fixture.
    EXPECT_EQ(form.DayPlots[0].Marks->Labels().value(0), QStringLiteral("99-119"));
    EXPECT_EQ(form.DayPlots[1].Steps->Count(), 1);
    // After wrapping, the next call begins again at week 1.
    form.bndLoopBeforePrint();
    EXPECT_EQ(form.lblWeek->Text(), QStringLiteral("Week 1"));
}

// Lengths whose minutes single precision cannot hold exactly print their whole seconds, on
// the weekly row and text, the calendar cell and the detailed workout alike.
TEST(WorkoutPlanReports, TimesAreTheWorkoutsWholeSeconds)
{
    // Each time is the sum of the step seconds times the repeat: 63 s is 1:03, 125 s is 2:05, 250
    // s is 4:10, and (50 + 13) * 4 = 252 s is 4:12.
    struct Case {
        TSingleWorkoutPlan workout;
        const char *time, *text;
    } cases[] = {
        {Workout(QStringLiteral("Short"), 0, {{63, wzMod}}), "1:03 Minutes", "1:03 Minutes at Mod"},
        {Workout(QStringLiteral("Two"), 1, {{125, wzLow}}), "2:05 Minutes", "2:05 Minutes at Low"},
        {Workout(QStringLiteral("Four"), 2, {{250, wzHigh}}), "4:10 Minutes", "4:10 Minutes at High"},
        {Workout(QStringLiteral("Repeats"), 3, {{50, wzLow}, {13, wzPeak}}, 4), "4:12 Minutes",
         "0:50 Minute at Low; 0:13 Minute at Peak; Repeat 4x"},
    };
    // The workouts fall on days 0 to 3, so they fill slots 0 to 3 of week 1 and the first four
    // calendar cells.
    TWorkoutPlan plan;
    plan.Title = QStringLiteral("Odd Lengths");
    for (const Case &c : cases)
        plan.AddWorkout(c.workout);
    const TPatientInformation test = Customer();
    TrptWorkoutPlan weekly;
    weekly.Fill(test, plan, QString(), QString());
    weekly.bndLoopBeforePrint();
    TrptWorkoutPlanCalendar calendar;
    calendar.Fill(test, plan, QString(), QString());
    calendar.bndLoopBeforePrint();
    for (int d = 0; d < 4; ++d) {
        const QString time = QString::fromLatin1(cases[d].time);
        EXPECT_EQ(weekly.lblTimeDay[d]->Text(), time);
        EXPECT_EQ(weekly.memoTextDay[d]->Lines, QStringList{QString::fromLatin1(cases[d].text)});
        EXPECT_EQ(calendar.Cells[d].lblTimeDay->Text(), time);
        // Each call moves to the next detailed workout in plan order, so call d shows workout d.
        calendar.bndLoop2BeforePrint();
        EXPECT_EQ(calendar.lblLoopWorkoutTime->Text(), time);
    }
    KeepPdf(weekly.Report, QStringLiteral("WorkoutPlanWeeklyTimes"));
    KeepPdf(calendar.Report, QStringLiteral("WorkoutPlanCalendarTimes"));
}

// The customer block and the zones; a zone without its lower heart rate prints stars for it,
// its calories still print.
TEST(WorkoutPlanReports, CustomerAndZonesInBothForms)
{
    TPatientInformation test = Customer();
    // A zero lower bound makes that zone's heart rate print as stars; the second line does the
    // same for zone 3's calories.
    test.TestRecord.HR_Zone[2].Low = 0;
    test.TestRecord.Cal_Zone[3].Low = 0;
    TrptWorkoutPlan weekly;
    TrptWorkoutPlanCalendar calendar;
    // Only the calendar takes these colours; the weekly form keeps its own, checked below.
    const TColor colors[5] = {0x800000, 0xFFB0B0, 0x80FF80, 0x80FFFF, 0x8080FF};
    std::copy(std::begin(colors), std::end(colors), calendar.ZoneColors);
    // The office information and the logo fitted to its box head both forms.
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("logo.png")), office = dir.filePath(QStringLiteral("Signature.rtf"));
    // The 200 by 50 logo fitted to its box comes out 100 by 25, keeping its four-to-one shape.
    QImage picture(200, 50, QImage::Format_RGB32);
    picture.fill(QColor(0, 90, 160));
    ASSERT_TRUE(picture.save(logo));
    QFile file(office);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes a two-paragraph RTF file whose plain text starts with the clinic name.
    file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Northside Fitness Clinic\\par 12 Main Street\\par}");
    file.close();
    weekly.Fill(test, TwelveWeeks(), office, logo);
    calendar.Fill(test, TwelveWeeks(), office, logo);
    for (TReportImage *image : {weekly.imgLogo, calendar.imgLogo}) {
        EXPECT_TRUE(image->Enabled);
        EXPECT_EQ(QSize(image->Width, image->Height), QSize(100, 25));
    }
    EXPECT_EQ(calendar.imgLogo->Top, 0);
    for (TReportRichText *rich : {weekly.rmOfficeInfo, calendar.rmOfficeInfo})
        EXPECT_TRUE(rich->Document()->toPlainText().startsWith(QStringLiteral("Northside Fitness Clinic")));
    for (const TPlanCustomerBlock *c : {&weekly.Customer, &calendar.Customer}) {
        EXPECT_EQ(c->lblPatName->Text(), FormatPersonName(test.Patient, 0));
        EXPECT_EQ(c->lblTrainerName->Text(), FormatPersonName(test.Trainer, 0));
        EXPECT_EQ(c->lblAge->Text(), QString::number(test.TestRecord.Age));
        EXPECT_EQ(c->lblGender->Text(), GenderName(test.TestRecord.Gender));
        EXPECT_EQ(c->Height.Number1->Text(), QString::number(test.HeightIn()));
        EXPECT_EQ(c->Weight.Number2->Text(), FormatFloat(QStringLiteral("0.0"), test.WeightKg()));
        // The unit label starts 5 pixels after the number's right edge.
        EXPECT_EQ(c->Height.Unit1->Left, c->Height.Number1->Right() + 5);
    }
    for (const TPlanZoneBoxes *z : {&weekly.Zones, &calendar.Zones, &calendar.Zones2}) {
        EXPECT_EQ(z->HR[0]->Text(), QStringLiteral("99-119"));
        EXPECT_EQ(z->Cals[0]->Text(), QStringLiteral("250-400"));
        EXPECT_EQ(z->HR[2]->Text(), QStringLiteral("*****"));
        EXPECT_EQ(z->Cals[2]->Text(), QStringLiteral("560-700"));
        EXPECT_EQ(z->HR[3]->Text(), QStringLiteral("160-169"));
        EXPECT_EQ(z->Cals[3]->Text(), QStringLiteral("*****"));
    }
    // The calendar's Zones2 shape 0 takes colour entry 1 and its Zones shape 3 takes entry 4, so
    // shape k is checked against entry k + 1.
    EXPECT_EQ(weekly.Zones.Shapes[0]->BrushColor.rgb() & 0xFFFFFF, Rgb(0xFFFF80));   // the form's own Low colour
    EXPECT_EQ(calendar.Zones2.Shapes[0]->BrushColor.rgb() & 0xFFFFFF, Rgb(0xFFB0B0));
    EXPECT_EQ(calendar.Zones.Shapes[3]->BrushColor.rgb() & 0xFFFFFF, Rgb(0x8080FF));
    KeepPdf(weekly.Report, QStringLiteral("WorkoutPlanWeekly"));
    KeepPdf(calendar.Report, QStringLiteral("WorkoutPlanCalendar"));
}

// Each title once in plan order, letter case aside; workouts without minutes never.
TEST(WorkoutPlanReports, CalendarListsEachWorkoutOnceAndTotalsTheWeek)
{
    TWorkoutPlan plan;
    plan.Days = 14;
    // Workout 0 has no minutes and must not be listed.
    plan.AddWorkout(Workout(QStringLiteral("Empty"), 0, {}));
    plan.AddWorkout(Workout(QStringLiteral("Tempo"), 1, {{1200, wzMod}}));
    // TEMPO repeats Tempo apart from letter case, so only the first, index 1, is listed.
    plan.AddWorkout(Workout(QStringLiteral("TEMPO"), 2, {{600, wzHigh}, {600, wzPeak}}));
    plan.AddWorkout(Workout(QStringLiteral("Long"), 6, {{3000, wzLow}}, 2));
    plan.AddWorkout(Workout(QStringLiteral("Hills"), 8, {{300, wzHigh}}));
    const TPatientInformation test = Customer();
    TrptWorkoutPlanCalendar form;
    form.Fill(test, plan, QString(), QString());
    // Each entry pairs a title with its workout index in the plan; the detailed band prints once
    // per entry.
    EXPECT_EQ(form.WorkoutList, (QList<QPair<QString, int>>{{"Tempo", 1}, {"Long", 3}, {"Hills", 4}}));
    EXPECT_EQ(form.bndLoop2->PrintCount, 3);

    form.bndLoopBeforePrint();
    int calories = 0, epoc = 0;
    // Week 1 covers days 0 to 6, which hold workouts 1 to 3, so their sums are the week's totals.
    for (int k = 1; k <= 3; ++k) {
        calories += plan.GetWorkout(k).WorkoutCalories(test);
        epoc += plan.GetWorkout(k).EPOCCalories(test);
    }
    // A zero EPOC total would make the EPOC label check below pass trivially.
    ASSERT_GT(epoc, 0);
    EXPECT_EQ(form.lblWeekNumber->Text(), QStringLiteral("Week 1"));
    EXPECT_EQ(form.lblWeekCalsVal->Text(), QString::number(calories));
    EXPECT_EQ(form.lblWeekEPOCVal->Text(), QString::number(epoc));
    EXPECT_EQ(form.Cells[0].lblTitleDay->Text(), QStringLiteral("Rest"));
    EXPECT_EQ(form.Cells[0].lblTimeDayLabel->Text(), QStringLiteral(" "));
    // Long lasts 3000 * 2 = 6000 seconds, printed as 100:00 Minutes.
    EXPECT_EQ(form.Cells[6].lblTimeDay->Text(), QStringLiteral("100:00 Minutes"));
    EXPECT_EQ(form.Cells[6].lblCaloriesDayLable->Text(), QStringLiteral("Calories:"));
    // The grid: cells 88 apart so their 2-pixel borders meet, the week's totals beside them.
    EXPECT_EQ(form.Cells[6].Shape->Left, 20 + 6 * 88);
    EXPECT_EQ(form.lblWeekNumber->Left, form.Cells[6].Shape->Right() + 3);
    EXPECT_EQ(form.lblWeekEPOCVal->Left, form.lblWeekCalsVal->Left);
    EXPECT_GT(form.lblWeekEPOCLabel->Top, form.lblWeekCalsLabel->Bottom());

    // The detailed workouts share the week counter, which the last week returned to 0.
    form.bndLoopBeforePrint();
    EXPECT_EQ(form.WeekCounter, 0);
    for (const char *title : {"Tempo", "Long", "Hills"}) {
        // The detailed workouts come in WorkoutList order and leave the counter as it is.
        form.bndLoop2BeforePrint();
        EXPECT_EQ(form.lblLoopWorkoutTitle->Text(), QString::fromLatin1(title));
    }
    EXPECT_EQ(form.WeekCounter, 0);
}

// The zone header prints only on the page where the detailed workouts begin, after all week
// rows; a plan without any workout of length prints neither.
TEST(WorkoutPlanReports, CalendarPagesAndTheZoneHeader)
{
    struct Case {
        bool workouts;
        int pages;
        QList<int> headerPages;
    } cases[] = {{true, 3, {3}}, {false, 2, {}}};
    for (const Case &c : cases) {
        TWorkoutPlan plan = TwelveWeeks();
        if (!c.workouts)
            for (int k = 0; k < plan.WorkoutCount(); ++k)
                plan.Workouts[k].Count = 0;
        TrptWorkoutPlanCalendar form;
        form.Fill(Customer(), plan, QString(), QString());
        const QList<QImage> pages = form.Report.RenderImages(1.0);
        ASSERT_EQ(pages.size(), c.pages);
        // The Low box of the page header stands 39 pixels under the top margin of 48.
        const QRgb low = Rgb(form.ZoneColors[wzLow]);
        QList<int> withHeader;
        for (int i = 0; i < pages.size(); ++i)
            if ((pages[i].pixel(48 + 34 + 66, 48 + 39 + 60) & 0xFFFFFF) == low)
                withHeader << i + 1;
        EXPECT_EQ(withHeader, c.headerPages) << c.workouts;
        // The first page holds its own zone boxes.
        EXPECT_EQ(pages[0].pixel(48 + 34 + 66, 48 + 249 + 60) & 0xFFFFFF, low);
        // Once the detailed workouts have printed, the page header flag must be clear.
        EXPECT_FALSE(form.PageHeaderFlag && c.workouts);
    }
}

// The heart-rate marks of short steps side by side never print over each other, in either
// report: a label that does not fit beside its neighbour is moved or left out, and stays
// inside its chart.
TEST(WorkoutPlanReports, MarksOfShortStepsNeverPrintOverEachOther)
{
    TPatientInformation test = Customer();
    // Adjacent zones share their bounds, so the labels of neighbouring steps are of similar width
    // and crowd each other.
    const TZoneBounds zones[4] = {{120, 138}, {138, 147}, {147, 178}, {178, 190}};
    std::copy(std::begin(zones), std::end(zones), test.TestRecord.HR_Zone);
    const QStringList marks = {"120-138", "138-147", "147-178", "178-190"};
    const struct {
        const char *steps;
        std::initializer_list<std::pair<int, int>> workout;
    } rows[] = {
        {"High then Mod", {{120, wzHigh}, {120, wzMod}}},
        {"the same zone twice", {{120, wzHigh}, {120, wzHigh}}},
        {"Mod, High, Mod", {{60, wzMod}, {60, wzHigh}, {60, wzMod}}},
        {"every zone in short steps", {{30, wzLow}, {30, wzMod}, {30, wzHigh}, {30, wzPeak}, {30, wzLow}, {30, wzPeak}}},
    };
    for (const auto &r : rows) {
        TWorkoutPlan plan;
        plan.Title = QStringLiteral("Short Steps");
        plan.AddWorkout(Workout(QStringLiteral("Short"), 0, r.workout));
        TrptWorkoutPlan weekly;
        weekly.Fill(test, plan, QString(), QString());
        TrptWorkoutPlanCalendar calendar;
        calendar.Fill(test, plan, QString(), QString());
        const struct {
            const char *report;
            TReport &pages;
            QList<const TReportItem *> charts;
        } reports[] = {
            {"weekly", weekly.Report, {weekly.chartDay[0]}},
            {"calendar", calendar.Report, {calendar.chtLoopWorkout}},
        };
        for (const auto &rep : reports) {
            SCOPED_TRACE(std::string(rep.report) + ", " + r.steps);
            QStringList outside;
            const QList<QList<DrawnTexts::Text>> charts = MarksInCharts(rep.pages, rep.charts, marks, &outside);
            // One workout gives exactly one drawn chart in each report.
            ASSERT_EQ(charts.size(), 1);
            const QList<DrawnTexts::Text> &labels = charts[0];
            // At least one mark must survive, so hiding every label cannot pass.
            EXPECT_FALSE(labels.isEmpty());
            // Lists the labels whose boxes meet another label; any entry means two marks print
            // over each other.
            const QStringList meeting = TextsMeeting(labels);
            EXPECT_TRUE(meeting.isEmpty()) << meeting.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1Char(' ')).toStdString();
        }
    }
}
