/*
 * Checks that DrawWorkoutChart fills a chart made by MakeWorkoutChart from one workout plan: the
 * time axis length and label format, the stepped points and their colours, the zone axis, and the
 * heart-rate marks with their range labels. The last test renders the chart at several sizes and
 * checks that no mark overlaps another mark, the title or a zone label. Chart times are fractions
 * of a day.
 */
#include "workouts/WorkoutChart.h"
#include "workouts/Workoutplans.h"

#include "common/DrawnTexts.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartStairs.h"
#include "records/PatientInformation.h"

#include <QCategoryAxis>
#include <QPainter>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {
// One colour per zone, indexed by zone number: wzRest takes the first, wzHigh the fourth.
const TColor kColors[5] = {0x800000, 0xFFB0B0, 0x80FF80, 0x80FFFF, 0x8080FF};
// One minute as a fraction of a day, the chart's time unit.
constexpr double kMinute = 1.0 / 1440.0;
}

TEST(WorkoutChart, TimeAxisFollowsTheWorkoutsLength)
{
    TChart chart;
    const TWorkoutChart c = MakeWorkoutChart(&chart, false);
    // Each row gives step seconds, repeats, the expected axis maximum in minutes and the label
    // format; 1200 s still gets a 30-minute axis, while 2700 s twice is 90 minutes and switches to
    // "h:nn".
    const struct { int seconds; int repeat; double axisMinutes; const char *format; } rows[] = {
        {1200, 1, 30, "n"}, {1800, 1, 30, "n"}, {1860, 1, 31, "n"}, {2700, 2, 90, "h:nn"}, {3599, 1, 59.75, "n"},
        {7200, 100, 12000, "h:nn"},   // 200 hours: no wrap at a day
    };
    for (const auto &r : rows) {
        TSingleWorkoutPlan w;
        w.Title = QStringLiteral("Ride");
        w.Repeat = r.repeat;
        // Steps and Count are set directly here, without AddWorkoutStep.
        w.Steps[0] = {r.seconds, wzLow};
        w.Count = 1;
        DrawWorkoutChart(w, c, nullptr, kColors, false);
        EXPECT_NEAR(chart.BottomAxis()->max(), r.axisMinutes * kMinute, 1e-9) << r.seconds;
        EXPECT_EQ(chart.TimeLabelFormat(), QString::fromLatin1(r.format)) << r.seconds;
        EXPECT_EQ(chart.Title(), QStringLiteral("Ride"));
        // The last point sits at the total time over 86400: 2700 s × 2 = 5400 s gives 0.0625 of a
        // day.
        EXPECT_NEAR(c.Steps->Points().last().x(), r.seconds * r.repeat / 86400.0, 1e-9) << r.seconds;
    }
    EXPECT_EQ(c.Levels->categoriesLabels(), (QStringList{"Rest", "Low", "Mod", "High", "Peak"}));
    // Five zones numbered 0 to 4 give a maximum of 4.
    EXPECT_EQ(c.Levels->max(), 4.0);
}

TEST(WorkoutChart, StepsInZoneColoursRepeatsGreyAndHeartRateMarks)
{
    TChart chart;
    const TWorkoutChart c = MakeWorkoutChart(&chart, true);
    TSingleWorkoutPlan w;
    w.Repeat = 2;
    w.AddWorkoutStep(60, wzRest);
    w.AddWorkoutStep(120, wzHigh);
    // Bounds are looked up as hr[zone - 1]: High (3) takes {140, 160}; Mod's lower bound of 0 is
    // used later for the no-label case.
    TZoneBounds hr[4] = {{100, 120}, {0, 140}, {140, 160}, {160, 180}};

    // The last argument true draws the passes after the first in grey.
    DrawWorkoutChart(w, c, hr, kColors, true);
    const QList<QPointF> &p = c.Steps->Points();
    // Two steps in each of two passes give four step ends plus the start point at 0.
    ASSERT_EQ(p.size(), 5);
    EXPECT_EQ(p[0], QPointF(0, 0));
    EXPECT_NEAR(p[1].x(), 1 * kMinute, 1e-12);
    // Rest is plotted at height 0.1 rather than 0.
    EXPECT_DOUBLE_EQ(p[1].y(), 0.1);
    EXPECT_NEAR(p[4].x(), 6 * kMinute, 1e-12);
    // Two passes of 1 + 2 minutes end at 6 minutes, at High's height 3.
    EXPECT_DOUBLE_EQ(p[4].y(), 3.0);
    const TColor grey = ButtonFaceColor();
    // The first colour belongs to the start point, so mid(1) compares only the four steps.
    EXPECT_EQ(c.Steps->Colors().mid(1), (QList<TColor>{kColors[0], kColors[3], grey, grey}));
    EXPECT_EQ(c.Steps->StepAt(0.5 * kMinute), 0);
    // 4.5 minutes lies in the second pass's High step (3 to 6 minutes), index 3; past the end
    // StepAt gives -1.
    EXPECT_EQ(c.Steps->StepAt(4.5 * kMinute), 3);
    EXPECT_EQ(c.Steps->StepAt(7 * kMinute), -1);

    // Marks only for Low to Peak, in the middle of the step, labelled with the zone's range.
    ASSERT_EQ(c.Marks->Count(), 2);
    // The mark stands at the middle of the High step, 1 + 2 / 2 = 2 minutes, at the step's height.
    EXPECT_NEAR(c.Marks->Points()[0].x(), 2 * kMinute, 1e-12);
    EXPECT_EQ(c.Marks->Points()[0].y(), 3.0);
    EXPECT_EQ(c.Marks->Labels(), (QStringList{"140-160", "140-160"}));

    DrawWorkoutChart(w, c, hr, kColors, false);
    EXPECT_EQ(c.Steps->Colors().mid(1), (QList<TColor>{kColors[0], kColors[3], kColors[0], kColors[3]}));
    // Mod looks up hr[1] = {0, 140}, whose lower bound of 0 gives an empty label.
    w.ModifyWorkoutStep(1, 120, wzMod);   // its zone's lower bound is 0: no range
    DrawWorkoutChart(w, c, hr, kColors, false);
    EXPECT_EQ(c.Marks->Labels(), (QStringList{QString(), QString()}));
}

// On screen as on paper, the heart-rate marks of short steps side by side never meet, at any
// size of the chart, and keep clear of its title and axes: a mark that does not fit is moved
// or left out.
TEST(WorkoutChart, MarksOfShortStepsNeverMeetOnScreen)
{
    TChart chart;
    const TWorkoutChart c = MakeWorkoutChart(&chart, true);
    const TZoneBounds hr[4] = {{120, 138}, {138, 147}, {147, 178}, {178, 190}};
    const QStringList marks = {"120-138", "138-147", "147-178", "178-190"};
    TSingleWorkoutPlan w;
    w.Title = QStringLiteral("Short Steps");
    // Runs of 30 to 120 s steps beside one 600 s step put several marks close together.
    for (auto [seconds, zone] : {std::pair{120, wzHigh}, {120, wzMod}, {60, wzHigh}, {60, wzHigh}, {30, wzPeak},
                                 {30, wzLow}, {30, wzPeak}, {600, wzLow}})
        w.AddWorkoutStep(seconds, zone);
    DrawWorkoutChart(w, c, hr, kColors, false);
    chart.show();
    for (const QSize size : {QSize(385, 92), QSize(640, 260), QSize(220, 140)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        chart.resize(size);
        // Forces the layout at the new size before rendering, so the painted positions match it.
        chart.LayOutNow();
        DrawnTexts drawn(size);
        {
            QPainter painter(&drawn);
            chart.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), chart.rect());
        }
        // Keeps only painted texts equal to one of the mark labels.
        QList<DrawnTexts::Text> labels = drawn.Only(marks);
        EXPECT_FALSE(labels.isEmpty());
        const QStringList meeting = TextsMeeting(labels);
        EXPECT_TRUE(meeting.isEmpty()) << meeting.join(QLatin1Char('\n')).toStdString();
        // Nor does a mark meet the title or an axis text.
        labels += drawn.Only({QStringLiteral("Short Steps"), QStringLiteral("Rest"), QStringLiteral("Low"),
                              QStringLiteral("Mod"), QStringLiteral("High"), QStringLiteral("Peak")});
        // Each fault quotes both texts; sections 1 and 3 between quote marks are those texts, so
        // only meetings that involve a mark fail.
        for (const QString &fault : TextsMeeting(labels))
            if (marks.contains(fault.section(QLatin1Char('"'), 1, 1)) || marks.contains(fault.section(QLatin1Char('"'), 3, 3)))
                ADD_FAILURE() << fault.toStdString();
    }
}
