// Every printed form with long names, a full heart-rate table and a long test: each text keeps
// to its place on the page.
#include "ReportWindow.h"
#include "common/KeepPdf.h"
#include "app/WorkoutCommands.h"
#include "dialogs/ComparisonReport.h"
#include "records/GeneralFunctions.h"
#include "dialogs/DialogCompareResults.h"
#include "reports/FitnessProfileReport.h"
#include "reports/Report5RW1140.h"
#include "reports/Report5RW1152.h"
#include "reports/Report5RW1163.h"
#include "reports/Report5RW1187.h"
#include "reports/Report5RW1188.h"
#include "reports/ReportRMRTabular.h"
#include "reports/TabularReport.h"
#include "workouts/ReportWorkoutPlan.h"
#include "workouts/ReportWorkoutPlan2.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <span>

namespace {

// Sixty characters each as printed ("First M Last").
const QString kCustomer = QStringLiteral("Alexandrina-Josephine Q Vandermeulen-Oppenheimer-Castellanos");
const QString kTrainer = QStringLiteral("Bartholomew-Maximilian K Fitzgerald-Oyelaran-Wojciechowskiej");

// A customer and a trainer whose names print at 89 and 78 characters, each with a word longer
// than a narrow box takes at its smallest usual size.
struct TLongerNames {
    TNameSpace Customer, Trainer;
};
const TLongerNames kLonger = {
    {QStringLiteral("Maximiliana-Konstantina Alexandrovna Wolfe"), QStringLiteral("Featherstonehaugh-Montgomery-Worthington III"), 'M'},
    {QStringLiteral("Bartholomew-Alessandro Christophersonius"), QStringLiteral("Vanderbilt-Oppenheimer-Castellanos Jr"), 0},
};

// A test of 100 samples by a customer and trainer of sixty-character names (or the longer
// ones), uploaded with a long e-mail address; an exercise test has all 21 rows of its
// heart-rate table.
TPatientInformation LongNamedTest(bool rmr, bool longer = false)
{
    TPatientInformation t = rmr ? RMRFixture(true) : ExerciseFixture(true);
    const int type = t.TestRecord.Test_Type;
    FillRampTest(t, 100, true, !rmr);
    t.TestRecord.Test_Type = int16_t(type);
    SetLongNames(t);
    if (longer) {
        t.Patient = kLonger.Customer;
        t.Trainer = kLonger.Trainer;
    }
    for (int i = 0; i < kMetabolicLevels; ++i)
        t.TestRecord.Metabolic_Level_Table[i].Calories = int16_t(120 + 45 * i);
    t.T_UPLOADED = 1;
    t.APP_ID = QStringLiteral("alexandrina.vandermeulen-oppenheimer@physio-clinic.example.org");
    t.APP_PIN = QStringLiteral("47110815");
    t.DateTime = EncodeDateTime(2026, 9, 30, 12, 45, 0);
    return t;
}

TSingleWorkoutPlan PlanWorkout(const QString &title, int day)
{
    TSingleWorkoutPlan w;
    w.Title = title;
    w.Type = QStringLiteral("Run");
    w.Day = day;
    for (int zone : {wzLow, wzMod, wzHigh, wzPeak, wzLow})
        w.AddWorkoutStep(300, zone);
    return w;
}

class TextFit : public ReportWindow
{
protected:
    // Prints into the folder PULSAVO_REPORT_PDF_DIR names, for looking at, or a temporary one.
    QString PdfPath(const QString &name)
    {
        const QString keep = KeptPdfFolder();
        return QDir(keep.isEmpty() ? pdfs.path() : keep).filePath(QStringLiteral("long-names-") + name + QStringLiteral(".pdf"));
    }
    // No text meets another, the customer's name printed, and each of the names given printed
    // whole on the first page, on one line or on lines one after the other (a line ending in a
    // hyphen goes on without a blank).
    void ExpectFits(const TReport &report, const QString &name, const QStringList &whole,
                    const QString &customer = kCustomer)
    {
        EXPECT_TRUE(TextsThatMeet(report).isEmpty()) << name.toStdString() << ":\n"
                                                     << TextsThatMeet(report).join('\n').toStdString();
        // The first page's, where the names stand in full (later pages repeat the customer in
        // a line of their own).
        QString printed;
        for (const TDrawnBox &b : report.Drawn)
            if (b.Page == report.Drawn.first().Page)
                printed += (printed.endsWith(QLatin1Char('-')) ? QString() : QStringLiteral(" ")) + b.Text;
        EXPECT_TRUE(printed.contains(customer.left(12))) << name.toStdString();
        for (const QString &n : whole)
            EXPECT_TRUE(printed.contains(n)) << name.toStdString() << ": " << n.toStdString() << " not whole";
    }
    QTemporaryDir pdfs;
};

} // namespace

TEST_F(TextFit, EveryFormKeepsEveryTextInItsPlace)
{
    struct Case {
        QAction *command;
        const char *name;
        const TReport &(*report)(TMainForm &);
    };
    const Case exercise[] = {
        {form->FilePrintResults, "tabular", [](TMainForm &f) -> const TReport & { return f.ReportForm<TTabularRpt>().Report; }},
        {form->actnPrint5RW1163, "5RW1163", [](TMainForm &f) -> const TReport & { return f.ReportForm<Trpt5RW1163>().Report; }},
        {form->FilePrintFitness, "fitness-profile", [](TMainForm &f) -> const TReport & { return f.ReportForm<TFitnessProfileRpt>().Report; }},
        {form->actnPrint5RW1140, "5RW1140", [](TMainForm &f) -> const TReport & { return f.ReportForm<Trpt5RW1140>().Report; }},
        {form->actnPrint5RW1187, "5RW1187", [](TMainForm &f) -> const TReport & { return f.ReportForm<Trpt5RW1187>().Report; }},
        {form->actnPrint5RW1188, "5RW1188", [](TMainForm &f) -> const TReport & { return f.ReportForm<Trpt5RW1188>().Report; }},
    };
    const Case rmr[] = {
        {form->actnPrint5RW1152, "5RW1152", [](TMainForm &f) -> const TReport & { return f.ReportForm<Trpt5RW1152>().Report; }},
        {form->actnPrintRMRTestResults, "rmr-tabular", [](TMainForm &f) -> const TReport & { return f.ReportForm<TrptRMRTabular>().Report; }},
        {form->actnPrintRMRFatResults, "rmr-tabular-fat", [](TMainForm &f) -> const TReport & { return f.ReportForm<TrptRMRTabular>().Report; }},
    };
    ASSERT_EQ(FormatPersonName(LongNamedTest(false).Patient, 0), kCustomer);
    ASSERT_EQ(FormatPersonName(LongNamedTest(false).Trainer, 0), kTrainer);
    ASSERT_EQ(kCustomer.size(), 60);
    ASSERT_EQ(kTrainer.size(), 60);
    const QString customer = FormatPersonName(kLonger.Customer, 0), trainer = FormatPersonName(kLonger.Trainer, 0);
    ASSERT_EQ(customer.size(), 89);
    ASSERT_EQ(trainer.size(), 78);
    // Every form with the sixty-character names, then with the longer ones: each name whole,
    // broken only at its blanks and hyphens.
    for (const bool longer : {false, true}) {
        for (const bool isRmr : {false, true}) {
            Show(LongNamedTest(isRmr, longer), true);
            for (const Case &c : isRmr ? std::span<const Case>(rmr) : std::span<const Case>(exercise)) {
                const QString name = QString::fromLatin1(c.name) + (longer ? QStringLiteral("-longer") : QString());
                const QString path = PdfPath(name);
                PrintToFile(path);
                c.command->trigger();
                ASSERT_GE(PdfPageCount(path), 1) << name.toStdString();
                ExpectFits(c.report(*form), name,
                           longer ? QStringList{customer, trainer} : QStringList{kCustomer, kTrainer},
                           longer ? customer : kCustomer);
            }
        }
    }

    // The two workout plan reports of the exercise test, a plan with long workout titles.
    Show(LongNamedTest(false), true);
    form->Workouts().WorkoutPlan.Title = QStringLiteral("Twelve Weeks of Base Building Before the Autumn Half Marathon");
    form->Workouts().WorkoutPlan.Days = 14;
    form->Workouts().WorkoutPlan.AddWorkout(PlanWorkout(QStringLiteral("Long Intervals With Hill Repeats and a Tempo Finish"), 1));
    form->Workouts().WorkoutPlan.AddWorkout(PlanWorkout(QStringLiteral("Easy Recovery Run"), 3));
    for (const auto &[index, name] : {std::pair{5, "plan-detailed"}, std::pair{10, "plan-weekly"}}) {
        const QString path = PdfPath(QString::fromLatin1(name));
        PrintToFile(path);
        form->PrintReport(index, false);
        ASSERT_GE(PdfPageCount(path), 1) << name;
        ExpectFits(index == 5 ? form->ReportForm<TrptWorkoutPlan>().Report
                              : form->ReportForm<TrptWorkoutPlanCalendar>().Report,
                   QString::fromLatin1(name), {});
    }

    // The comparison of three such tests of two customers, printed from its own command: the
    // names stand in the table's narrow columns.
    TPatientInformation tests[3] = {LongNamedTest(false), LongNamedTest(false), LongNamedTest(false)};
    for (int k = 0; k < 3; ++k) {
        tests[k].TestRecord.Test_ID = uint16_t(20 + k);
        tests[k].DateTime -= 30 * k;
        tests[k].P_KEY = k == 1 ? 2 : 1;
    }
    tests[1].Patient = tests[0].Trainer;
    const QString path = PdfPath(QStringLiteral("comparison"));
    PrintToFile(path);
    const auto printToFile = prompter.runDialog;
    prompter.runDialog = [&](QDialog *d) {
        if (auto *compare = qobject_cast<TdlgCompareTests *>(d)) {
            compare->actnPrint->trigger();
            return int(QDialog::Accepted);
        }
        return printToFile(d);
    };
    form->Dialog<TdlgCompareTests>().Execute(3, tests);
    ASSERT_GE(PdfPageCount(path), 1);
    // The table names a customer by first and last name.
    ExpectFits(form->ReportForm<TrptCompare>().Report, QStringLiteral("comparison"),
               {QStringLiteral("Alexandrina-Josephine Vandermeulen-Oppenheimer-Castellanos"),
                QStringLiteral("Bartholomew-Maximilian Fitzgerald-Oyelaran-Wojciechowskiej")});
}
