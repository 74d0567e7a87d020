#pragma once

#include "ReportWorkoutPlan.h"

#include <QList>
#include <QPair>

// The calendar workout report: the customer and the zones, the plan as a calendar of one row
// of day cells per week with the week's calories and EPOC, then each distinct workout drawn
// large under the zone header.
class TrptWorkoutPlanCalendar
{
public:
    TrptWorkoutPlanCalendar();
    void FillWorkoutPlanReport(const TPatientInformation &test, const TWorkoutPlan &plan, const QString &office,
                               const QString &logo, const TReportInputs &inputs, bool preview);
    // Fills the report without the print step (for output to a file or pictures); the
    // distinct-workout list stays until the next fill.
    void Fill(const TPatientInformation &test, const TWorkoutPlan &plan, const QString &office, const QString &logo);
    void LayoutDayCells();
    void bndLoopBeforePrint();
    void bndLoopAfterPrint();
    void PageHeaderBand1BeforePrint(bool &print);
    void bndLoop2BeforePrint();
    float FillDayCell(int day);
    void FillDetailedWorkout(int index);

    TColor ZoneColors[kWorkoutZones] = {0x800000, 0xFFFF80, 0x80FF80, 0x80FFFF, 0x8080FF};
    int WeekCounter = 0;
    bool PageHeaderFlag = false;
    // The titles of the detailed workouts with their workout index.
    QList<QPair<QString, int>> WorkoutList;

    struct TDayCell {
        TReportShape *Shape = nullptr;
        TReportLabel *lblTitleDay = nullptr, *lblCaloriesDayLable = nullptr, *lblCaloriesDay = nullptr,
                     *lblTimeDayLabel = nullptr, *lblTimeDay = nullptr, *lblDay = nullptr;
        TReportChart *chartDay = nullptr;
        TWorkoutChart Plot;
    };

    TReport Report;
    TReportBand *PageHeaderBand1 = nullptr, *Page1 = nullptr, *bndLoop = nullptr, *bndLoop2 = nullptr;
    TReportLabel *lblWorkoutTitle = nullptr;
    TReportImage *imgLogo = nullptr;
    TReportRichText *rmOfficeInfo = nullptr;
    TPlanCustomerBlock Customer;
    TPlanZoneBoxes Zones, Zones2;   // on the first page and in the page header
    TDayCell Cells[7];
    TReportLabel *lblWeekNumber = nullptr, *lblWeekCalsLabel = nullptr, *lblWeekCalsVal = nullptr,
                 *lblWeekEPOCLabel = nullptr, *lblWeekEPOCVal = nullptr;
    TReportLabel *lblLoopWorkoutTitle = nullptr, *lblLoopWorkoutTime = nullptr, *lblLoopWorkoutCals = nullptr;
    TReportChart *chtLoopWorkout = nullptr;
    TWorkoutChart LoopPlot;

private:
    TPatientInformation m_test;
    TWorkoutPlan m_plan;
};
