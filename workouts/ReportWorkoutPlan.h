#pragma once

#include "WorkoutChart.h"
#include "Workoutplans.h"
#include "platform/ui/Report.h"
#include "platform/ui/TColor.h"
#include "records/PatientInformation.h"
#include "reports/ReportCommon.h"

// What the two workout plan reports share: the customer block, the zone boxes, the day
// charts and the page footer.

// The customer's name, gender, age, height, weight, the test's date and the trainer.
struct TPlanCustomerBlock {
    TReportLabel *lblPatName = nullptr, *lblGender = nullptr, *lblAge = nullptr, *lblDateTime = nullptr,
                 *lblTrainerName = nullptr;
    TUnitLine Height{}, Weight{};
    void Fill(const TPatientInformation &test);
};
// Where each line stands: caption x, value x and y, in the order Name, Gender, Age, Height,
// Weight, Date Time, Trainer.
struct TPlanCustomerPlace {
    int captionX, valueX, y;
};
TPlanCustomerBlock AddPlanCustomerBlock(TReportBand &band, const TPlanCustomerPlace (&places)[7], int points);

// The four rounded zone boxes (Low, Moderate, High, Peak) with their heart-rate and
// calorie ranges.
struct TPlanZoneBoxes {
    TReportShape *Shapes[4] = {};
    TReportLabel *HR[4] = {}, *Cals[4] = {};
    // Box colours from the zone colours of Low to Peak, ranges from the test's zones.
    void Fill(const TPatientInformation &test, const TColor zoneColors[kWorkoutZones]);
};
TPlanZoneBoxes AddPlanZoneBoxes(TReportBand &band, const int (&boxX)[4], const int (&valueX)[4], int top);

// A printed workout chart; axes shows the time and zone axes.
TWorkoutChart MakePlanChart(TReportChart &printable, bool withMarks, bool axes);
// The workout drawn without its title (the report prints the title itself).
void DrawPlanChart(const TSingleWorkoutPlan &workout, const TWorkoutChart &chart, const TZoneBounds *zoneHR,
                   const TColor zoneColors[kWorkoutZones]);
// Arial, as every text of the plan reports.
QFont PlanFont(int points, bool bold = false, bool underline = false);
// Three empty lines for notes, 249 wide and 16 pixels apart.
void AddNoteLines(TReportBand &band, int left, int top);
// "Page " with the page number, 10 point.
void AddPlanPageFooter(TReport &report, int left, int top);
// "45:00 Minutes".
QString PlanMinutesText(const TSingleWorkoutPlan &workout);
// The name a print to a file proposes: the plan's title, the report and the test.
QString PlanReportFileName(const TWorkoutPlan &plan, const QString &report, const TPatientInformation &test);
// The weeks the plan prints: (days + 6) / 7.
int PlanWeeks(const TWorkoutPlan &plan);

// The weekly workout report: a first page with the customer, the zones and the plan's
// description, then for every week a page of day charts and a page of the days written out.
class TrptWorkoutPlan
{
public:
    TrptWorkoutPlan();
    void FillWorkoutPlanReport(const TPatientInformation &test, const TWorkoutPlan &plan, const QString &office,
                               const QString &logo, const TReportInputs &inputs, bool preview);
    // Fills the report without the print step (for output to a file or pictures).
    void Fill(const TPatientInformation &test, const TWorkoutPlan &plan, const QString &office, const QString &logo);
    void bndLoopBeforePrint();
    void FillDayChart(int day);
    void FillDayText(int day);

    TColor ZoneColors[kWorkoutZones] = {0x800000, 0xFFFF80, 0x80FF80, 0x80FFFF, 0x8080FF};
    int WeekCounter = 0;

    TReport Report;
    TReportBand *Page1 = nullptr, *bndLoop = nullptr, *bndText = nullptr;
    TReportLabel *lblWorkoutTitle = nullptr;
    TReportImage *imgLogo = nullptr;
    TReportRichText *rmOfficeInfo = nullptr, *memoDescription = nullptr;
    TPlanCustomerBlock Customer;
    TPlanZoneBoxes Zones;
    TReportLabel *lblWeek = nullptr, *lblTextWeek = nullptr;
    TReportLabel *lblDay[7] = {}, *lblTitleDay[7] = {}, *lblTimeDay[7] = {}, *lblCaloriesDay[7] = {};
    TReportChart *chartDay[7] = {};
    TWorkoutChart DayPlots[7];
    TReportLabel *lblTextDay[7] = {}, *lblTitleTextDay[7] = {};
    TReportMemo *memoTextDay[7] = {};

private:
    // Copies, so the pages can be built again after the caller's objects have changed.
    TPatientInformation m_test;
    TWorkoutPlan m_plan;
};
