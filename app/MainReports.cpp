// The main window's print commands, the report dispatcher and the office-information command.
#include "Main.h"
#include "HelpFile.h"
#include "ResultUpload.h"
#include "ResultsView.h"
#include "WorkoutCommands.h"

#include "platform/core/ProgramFolder.h"
#include "platform/ui/Prompts.h"
#include "records/TarvexDataModule.h"
#include "records/TestAnalysis.h"
#include "reports/DialogText.h"
#include "reports/FitnessProfileReport.h"
#include "reports/Report5RW1140.h"
#include "reports/Report5RW1152.h"
#include "reports/Report5RW1163.h"
#include "reports/Report5RW1187.h"
#include "reports/Report5RW1188.h"
#include "reports/ReportCommon.h"
#include "reports/ReportRMRTabular.h"
#include "reports/TabularReport.h"
#include "workouts/ReportWorkoutPlan.h"
#include "workouts/ReportWorkoutPlan2.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTextEdit>

// Built fresh on every call from the menu checks and held settings, so a report or upload always
// uses the current choices.
TAnalysisSettings TMainForm::AnalysisSettings() const
{
    TAnalysisSettings analysis;
    // RQ method is on when its menu command is checked; otherwise the threshold level below
    // applies.
    analysis.RQMethod = actnATDetectionModeRQ->isChecked();
    analysis.ATThresholdLevel = ATThresholdLevel;
    analysis.CO2Mode = CO2Mode;
    // Zone settings come from the workout commands, which fill the rest of the structure.
    m_workouts->FillZoneSettings(analysis);
    return analysis;
}

TReportInputs TMainForm::ReportInputs()
{
    TReportInputs inputs;
    inputs.Parent = this;
    // The report reads the table and charts the results view shows now.
    inputs.ResultsTable = m_results->reTable->document();
    for (const TVO2Plotter &p : m_results->Plotters)
        inputs.Charts.append(p.Chart);
    inputs.TestFileName = m_openTest.FileName();
    inputs.CO2Mode = CO2Mode;
    return inputs;
}

// Index 0 to 10 picks the report; any other index prints nothing, and a std::exception from a
// report is shown as an error rather than passed on.
void TMainForm::PrintReport(int index, bool preview)
{
    // The customer's activity level and, for an RMR test, the budget go into the window's test.
    PrepareTestForUpload(m_openTest.Test(), AnalysisSettings());
    // The report works on a copy whose threshold values honour the user's markers.
    TPatientInformation copy = m_openTest.Test();
    TPulsavoTestRecord &r = copy.TestRecord;
    // Each threshold field of the copy takes the value at the index beside it, cut to int16_t; the
    // window's own test record is not changed by these lines.
    r.AT_HeartRate = int16_t(m_openTest.Test().GetThresholdValue(10));
    r.AT_VO2 = int16_t(m_openTest.Test().GetThresholdValue(2));
    r.AT_VCO2 = int16_t(m_openTest.Test().GetThresholdValue(6));
    r.AT_Calories = int16_t(m_openTest.Test().GetThresholdValue(14));
    r.VT_HeartRate = int16_t(m_openTest.Test().GetThresholdValue(9));
    r.VT_VO2 = int16_t(m_openTest.Test().GetThresholdValue(1));
    r.VT_VCO2 = int16_t(m_openTest.Test().GetThresholdValue(5));
    r.VT_Calories = int16_t(m_openTest.Test().GetThresholdValue(13));
    // Zones are computed on the copy, after its thresholds are set, so they follow the marker
    // values.
    m_workouts->CalcZones(copy);
    const TReportInputs inputs = ReportInputs();
    try {
        switch (index) {
        case 0:
            ReportForm<TTabularRpt>().FillTabularReport(copy, SignatureFile, LogoFile, inputs, preview);
            break;
        case 1:
            ReportForm<Trpt5RW1163>().FillExerciseReport(copy, inputs, preview);
            break;
        case 2:
            ReportForm<TFitnessProfileRpt>().FillFitnessProfileReport(copy, inputs, preview);
            break;
        case 3:
            ReportForm<Trpt5RW1152>().FillRMRReport(copy, inputs, preview);
            break;
        case 4:
            ReportForm<Trpt5RW1140>().FillExerciseReport(copy, inputs, preview);
            break;
        // Both plan reports take the window's test rather than the prepared copy, with the zone
        // colours copied into the report first.
        case 5: {
            // The plan reports print the window's own test and plan in the window's zone colours.
            TrptWorkoutPlan &plan = ReportForm<TrptWorkoutPlan>();
            const TWorkoutCommands &workouts = *m_workouts;
            std::copy(std::begin(workouts.WorkoutZoneColors), std::end(workouts.WorkoutZoneColors), plan.ZoneColors);
            plan.FillWorkoutPlanReport(m_openTest.Test(), workouts.WorkoutPlan, SignatureFile, LogoFile, inputs, preview);
            break;
        }
        case 6:
            ReportForm<Trpt5RW1187>().FillExerciseReport(copy, inputs, preview);
            break;
        case 7:
            ReportForm<Trpt5RW1188>().FillExerciseReport(copy, inputs, preview);
            break;
        case 8:
            // Reports 8 and 9 share one form; the boolean after the logo file is the only thing
            // that differs.
            ReportForm<TrptRMRTabular>().FillRMRTabularReport(copy, SignatureFile, LogoFile, false, inputs, preview);
            break;
        case 9:
            ReportForm<TrptRMRTabular>().FillRMRTabularReport(copy, SignatureFile, LogoFile, true, inputs, preview);
            break;
        case 10: {
            TrptWorkoutPlanCalendar &calendar = ReportForm<TrptWorkoutPlanCalendar>();
            const TWorkoutCommands &workouts = *m_workouts;
            std::copy(std::begin(workouts.WorkoutZoneColors), std::end(workouts.WorkoutZoneColors), calendar.ZoneColors);
            calendar.FillWorkoutPlanReport(m_openTest.Test(), workouts.WorkoutPlan, SignatureFile, LogoFile, inputs,
                                           preview);
            break;
        }
        default:
            break;
        }
    } catch (const std::exception &e) {
        ShowError(this, QString::fromUtf8(e.what()));
    }
}

namespace {

// The two groups of print commands; one command of each stays checked after a print.
QList<QAction *> ExerciseGroup(const TMainForm &f)
{
    // Order matters to RunFirstChecked: the first checked command in this list runs.
    return {f.FilePrintFitness, f.FilePrintResults, f.actnPrint5RW1163, f.actnPrint5RW1140, f.actnPrint5RW1187,
            f.actnPrint5RW1188};
}

QList<QAction *> RMRGroup(const TMainForm &f)
{
    return {f.actnPrint5RW1152, f.actnPrintRMRTestResults, f.actnPrintRMRFatResults};
}

// Leaves just the chosen command checked, so the group remembers the last report printed.
void CheckOnly(const QList<QAction *> &group, QAction *chosen)
{
    for (QAction *a : group)
        a->setChecked(a == chosen);
}

} // namespace

// Triggers the first checked action, so it runs as if the user chose it.
bool TMainForm::RunFirstChecked(const QList<QAction *> &group)
{
    for (QAction *a : group)
        if (a->isChecked()) {
            a->trigger();
            return true;
        }
    return false;
}

void TMainForm::FilePrintResultsExecute()
{
    // Prints without preview, then marks this report as the last style used.
    PrintReport(0, false);
    CheckOnly(ExerciseGroup(*this), FilePrintResults);
}

void TMainForm::actnPrint5RW1163Execute()
{
    PrintReport(1, false);
    CheckOnly(ExerciseGroup(*this), actnPrint5RW1163);
}

void TMainForm::FilePrintFitnessExecute()
{
    PrintReport(2, false);
    CheckOnly(ExerciseGroup(*this), FilePrintFitness);
}

void TMainForm::actnPrint5RW1152Execute()
{
    PrintReport(3, false);
    CheckOnly(RMRGroup(*this), actnPrint5RW1152);
}

void TMainForm::actnPrint5RW1140Execute()
{
    PrintReport(4, false);
    CheckOnly(ExerciseGroup(*this), actnPrint5RW1140);
}

void TMainForm::actnPrint5RW1187Execute()
{
    PrintReport(6, false);
    CheckOnly(ExerciseGroup(*this), actnPrint5RW1187);
}

void TMainForm::actnPrint5RW1188Execute()
{
    PrintReport(7, false);
    CheckOnly(ExerciseGroup(*this), actnPrint5RW1188);
}

void TMainForm::actnPrintRMRTestResultsExecute()
{
    PrintReport(8, false);
    CheckOnly(RMRGroup(*this), actnPrintRMRTestResults);
}

void TMainForm::actnPrintRMRFatResultsExecute()
{
    PrintReport(9, false);
    CheckOnly(RMRGroup(*this), actnPrintRMRFatResults);
}

void TMainForm::actnPrintLastReportStyleExecute()
{
    // An RMR test repeats the last RMR report; any other type repeats the last exercise report;
    // nothing runs when no command in the group is checked.
    RunFirstChecked(m_openTest.Test().TestRecord.Test_Type == ttRMR ? RMRGroup(*this) : ExerciseGroup(*this));
}

void TMainForm::actnConsentExecute()
{
    // The consent form is a fixed file in the program folder.
    const QString path = ProgramFilePath(QStringLiteral("Consent.pdf"));
    if (!QFileInfo::exists(path)) {
        ShowError(this, QStringLiteral("The consent form \"%1\" was not found.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // A missing file and a file with no viewer to open it get different messages.
    if (!OpenDocument(path))
        ShowError(this, QStringLiteral("The consent form \"%1\" cannot be shown: no program to show PDF files was found.")
                            .arg(QDir::toNativeSeparators(path)));
}

void TMainForm::actnReportSignatureExecute()
{
    TdlgText &dialog = Dialog<TdlgText>();
    if (!dialog.Execute(SignatureFile, LogoFile))
        return;
    LogoFile = dialog.LogoFileName;
    // Only the logo file name is written to the Reports settings here.
    DBase->WriteSettingString(QStringLiteral("Reports"), QStringLiteral("Logo File"), LogoFile);
}
