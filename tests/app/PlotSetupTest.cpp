#include "app/CustColorCombo.h"
#include "app/PlotSetup.h"

#include "DialogAnswers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

struct Settings {
    TSignalColors colors;
    TAxisScale scales[kAxisScaleCount];
    TPlotOptions options;
    Settings() { SetDefaultAxisScales(scales); }
};

QCheckBox *Box(const TdlgPlotSetup &d, const char *name)
{
    return d.findChild<QCheckBox *>(name);
}

// Opens the dialog, lets act change it, then presses OK (or Cancel). act may add answers
// for the colour dialog.
bool RunDialog(TdlgPlotSetup &d, Settings &s, bool co2, bool metric,
               std::function<void(TdlgPlotSetup *, DialogAnswers &)> act, bool ok = true)
{
    TScriptedPrompter prompter;
    SetPrompter(&prompter);
    DialogAnswers answers(prompter);
    answers.On<TdlgPlotSetup>([&](TdlgPlotSetup *dlg) {
        if (act)
            act(dlg, answers);
        (ok ? dlg->btnOK : dlg->btnCancel)->click();
        return dlg->result();
    });
    const bool result = EditPlotSettings(d, s.colors, s.scales, s.options, co2, metric);
    SetPrompter(nullptr);
    return result;
}

} // namespace

TEST(PlotSetup, UnchangedDialogHandsBackWhatItGot)
{
    TdlgPlotSetup d;
    Settings s;
    s.colors.RQColor = 0x4080FF;       // no basic colour: shows as "Custom"
    s.colors.HRColor = clFuchsia;
    s.colors.PlotBGColor = 0x00F0F0F0; // no box; passed through
    s.scales[asRQ] = {false, 1.75f, 0.25f};
    s.scales[asRMRTrend] = {false, 3000.0f, 500.0f};
    s.scales[asVeTime] = {false, 6000.0f, 0.0f};
    s.scales[asWorkloadWatts] = {false, 400.0f, 50.0f};
    s.options.RMRPlotRawVO2 = true;
    s.options.AllPlotsHideLegend = true;
    s.options.HRPlotShowHR = false;
    const Settings before = s;

    QString rqText;
    ASSERT_TRUE(RunDialog(d, s, true, false, [&](TdlgPlotSetup *dlg, DialogAnswers &) {
        rqText = dlg->ColorBox(&TSignalColors::RQColor)->currentText();
    }));
    EXPECT_EQ(rqText, QString("Custom"));
    EXPECT_TRUE(s.colors == before.colors);
    for (int i = 0; i < kAxisScaleCount; ++i) {
        EXPECT_EQ(s.scales[i].Auto, before.scales[i].Auto) << kAxisScaleDefaults[i].Name;
        EXPECT_FLOAT_EQ(s.scales[i].Max, before.scales[i].Max) << kAxisScaleDefaults[i].Name;
        EXPECT_FLOAT_EQ(s.scales[i].Min, before.scales[i].Min) << kAxisScaleDefaults[i].Name;
    }
    EXPECT_EQ(s.options.RMRPlotRawVO2, true);
    EXPECT_EQ(s.options.AllPlotsHideLegend, true);
    EXPECT_EQ(s.options.HRPlotShowHR, false);
    EXPECT_EQ(s.options.WorkloadPlotShowVCO2, true);
}

TEST(PlotSetup, EditsReachTheSettingsOnlyOnOk)
{
    TdlgPlotSetup d;
    Settings s;
    auto edit = [](TdlgPlotSetup *dlg, DialogAnswers &) {
        TCustColorCombo *vo2 = dlg->ColorBox(&TSignalColors::VO2Color);
        vo2->setCurrentIndex(vo2->findText("Navy"));
        emit vo2->activated(vo2->currentIndex());
        Box(*dlg, "cbAutoHR")->click();
        dlg->MaxEdit(asHRTrend)->setValue(200);
        dlg->MinEdit(asHRTrend)->setValue(40);
        Box(*dlg, "cbShowVCO2_v_Workload")->click();
        // One box rules the whole resistance group.
        Box(*dlg, "cbAutoWatts")->click();
        dlg->MaxEdit(asWLevelTime)->setValue(12.5);
    };
    ASSERT_FALSE(RunDialog(d, s, true, false, edit, false));
    EXPECT_EQ(s.colors.VO2Color, clGreen);
    EXPECT_TRUE(s.scales[asHRTrend].Auto);

    ASSERT_TRUE(RunDialog(d, s, true, false, edit));
    EXPECT_EQ(s.colors.VO2Color, clNavy);
    EXPECT_FALSE(s.scales[asHRTrend].Auto);
    EXPECT_FLOAT_EQ(s.scales[asHRTrend].Max, 200);
    EXPECT_FLOAT_EQ(s.scales[asHRTrend].Min, 40);
    EXPECT_FALSE(s.options.WorkloadPlotShowVCO2);
    for (int e : {asWattsTime, asWPercentTime, asWLevelTime})
        EXPECT_TRUE(s.scales[e].Auto) << e;
    for (int e : {asSpeedTime, asMPHTime, asGradeTime, asGLevelTime})
        EXPECT_FALSE(s.scales[e].Auto) << e;
    EXPECT_FLOAT_EQ(s.scales[asWLevelTime].Max, 12.5f);
}

TEST(PlotSetup, WithoutCO2TheCO2ControlsAreOff)
{
    TdlgPlotSetup d;
    Settings s;
    s.scales[asRQTrend].Auto = false;   // unticked, yet its edits stay off without CO2
    for (bool co2 : {false, true}) {
        bool rqTab = false, vco2Tab = false, rqEdit = false, pulse = false, pulse2 = false, veVco2Box = false;
        ASSERT_TRUE(RunDialog(d, s, co2, false, [&](TdlgPlotSetup *dlg, DialogAnswers &) {
            rqTab = dlg->PageControl1->isTabVisible(tsRQPlot);
            vco2Tab = dlg->PageControl1->isTabVisible(tsVO2VCO2);
            rqEdit = dlg->MaxEdit(asRQTrend)->isEnabled() || dlg->MinLabel(asRQTrend)->isEnabled();
            pulse = dlg->ColorBox(&TSignalColors::PulseColor)->isEnabled();
            pulse2 = dlg->ColorBox(&TSignalColors::Pulse2Color)->isEnabled();
            veVco2Box = Box(*dlg, "cbShowVeVCO2")->isEnabled();
            for (auto f : {&TSignalColors::VCO2Color, &TSignalColors::VeVCO2Color, &TSignalColors::RQColor})
                EXPECT_EQ(dlg->ColorBox(f)->isEnabled(), co2);
            EXPECT_EQ(Box(*dlg, "cbAutoRQ")->isEnabled(), co2);
            EXPECT_EQ(Box(*dlg, "cbAutoRQ2")->isEnabled(), co2);
        }));
        EXPECT_EQ(rqTab, co2);
        EXPECT_EQ(vco2Tab, co2);
        EXPECT_EQ(rqEdit, co2);
        EXPECT_TRUE(pulse);          // VO2/HR needs no CO2
        EXPECT_EQ(pulse2, co2);      // VCO2/HR does
        EXPECT_EQ(veVco2Box, co2);
    }
}

TEST(PlotSetup, SpeedShownInKilometresKeptInMiles)
{
    TdlgPlotSetup d;
    Settings s;
    s.scales[asMPHTime] = {false, 25.0f, 0.0f};
    double shown = 0;
    QString label;
    ASSERT_TRUE(RunDialog(d, s, true, true, [&](TdlgPlotSetup *dlg, DialogAnswers &) {
        shown = dlg->MaxEdit(asMPHTime)->value();
        label = dlg->MaxLabel(asMPHTime)->text();
    }));
    EXPECT_NEAR(shown, 40.2, 1e-9);
    EXPECT_EQ(label, QString("Max KPH"));
    EXPECT_NEAR(s.scales[asMPHTime].Max, 25.0, 0.05);

    // Ticking "Metric Units" in the dialog converts the edits; unticking converts back.
    s.scales[asMPHTime] = {false, 25.0f, 0.0f};
    ASSERT_TRUE(RunDialog(d, s, true, false, [&](TdlgPlotSetup *dlg, DialogAnswers &) {
        dlg->cbMetric->click();
        shown = dlg->MaxEdit(asMPHTime)->value();
        label = dlg->MinLabel(asMPHTime)->text();
        // "Defaults" shows 25 in the unit on screen.
        dlg->PageControl1->setCurrentIndex(tsWorkloadTime);
        dlg->btnDefaults->click();
    }));
    EXPECT_NEAR(shown, 40.2, 1e-9);
    EXPECT_EQ(label, QString("Min KPH"));
    EXPECT_NEAR(s.scales[asMPHTime].Max, 15.53, 0.01);
}

TEST(PlotSetup, DefaultsResetOnlyTheActivePage)
{
    struct Row {
        int page;
        std::vector<int> entries;
    };
    const Row rows[] = {
        {tsTrendPlot, {asVO2Trend, asHRTrend}}, {tsATPlot, {asVeTrend}}, {tsHRPlot, {asHR, asVO2HR}},
        {tsRQPlot, {asRQ}}, {tsVeVO2, {asVeVO2_Ve, asVeVO2_VO2}}, {tsVO2VCO2, {asVO2VCO2_VO2, asVO2VCO2_VCO2}},
        {tsVeTime, {asVeTime}},
        {tsWorkloadTime, {asWattsTime, asSpeedTime, asGradeTime, asWPercentTime, asWLevelTime, asGLevelTime, asMPHTime}},
        {tsVO2Workload, {asWorkloadVO2, asWorkloadWatts}}, {tsRMRPlot, {asRMRTrend, asRQTrend}},
        {tsHRvsVO2, {asHRvVO2_HR, asHRvVO2_VO2}},
    };
    for (const Row &row : rows) {
        TdlgPlotSetup d;
        for (TAxisScale &a : d.AxisScales)
            a = {false, 2.0f, 1.0f};
        for (int p = 0; p < kPlotSetupPageCount; ++p)
            d.LoadPage(p);
        d.PageControl1->setCurrentIndex(row.page);
        d.btnDefaults->click();
        for (int e = 0; e < kAxisScaleCount; ++e) {
            const bool onPage = std::find(row.entries.begin(), row.entries.end(), e) != row.entries.end();
            const TAxisScale want = onPage ? kAxisScaleDefaults[e].FirstRun : TAxisScale{false, 2.0f, 1.0f};
            EXPECT_FLOAT_EQ(d.AxisScales[e].Max, want.Max) << row.page << " " << kAxisScaleDefaults[e].Name;
            EXPECT_FLOAT_EQ(d.AxisScales[e].Min, want.Min) << row.page << " " << kAxisScaleDefaults[e].Name;
            // The page shows what the copy holds, the ventilation range of 6000 included.
            EXPECT_FLOAT_EQ(d.MaxEdit(e)->value(), d.AxisScales[e].Max) << row.page << " " << kAxisScaleDefaults[e].Name;
        }
    }

    TdlgPlotSetup d;
    d.SignalColors.VO2Color = clWhite;
    d.Options = {false, false, true, false, false, false, true};
    for (int p : {tsSignalSetup, tsAllPlots, tsATPlot, tsHRPlot, tsVO2Workload, tsRMRPlot}) {
        d.PageControl1->setCurrentIndex(p);
        d.btnDefaults->click();
    }
    TSignalColors defaults;
    SetDefaultSignalColors(defaults);
    EXPECT_TRUE(d.SignalColors == defaults);
    const TPlotOptions o;
    EXPECT_EQ(d.Options.ATPlotShowHeartRate, o.ATPlotShowHeartRate);
    EXPECT_EQ(d.Options.ATPlotShowVeVCO2, o.ATPlotShowVeVCO2);
    EXPECT_EQ(d.Options.RMRPlotRawVO2, o.RMRPlotRawVO2);
    EXPECT_EQ(d.Options.HRPlotShowVCO2, o.HRPlotShowVCO2);
    EXPECT_EQ(d.Options.HRPlotShowHR, o.HRPlotShowHR);
    EXPECT_EQ(d.Options.WorkloadPlotShowVCO2, o.WorkloadPlotShowVCO2);
    EXPECT_EQ(d.Options.AllPlotsHideLegend, o.AllPlotsHideLegend);
    EXPECT_EQ(d.ColorBox(&TSignalColors::VO2Color)->GetSelection(), clGreen);
}

TEST(PlotSetup, CustomEntryOpensTheColourDialog)
{
    TdlgPlotSetup d;
    Settings s;
    TColor shownAfterCancel = 0;
    ASSERT_TRUE(RunDialog(d, s, true, false, [&](TdlgPlotSetup *dlg, DialogAnswers &answers) {
        TCustColorCombo *hr = dlg->ColorBox(&TSignalColors::HRColor);
        const int custom = hr->findText("Custom");
        int picked = 0, cancelled = 0;
        answers.On<QColorDialog>([&](QColorDialog *c) {
            ++picked;
            c->setCurrentColor(QColor(0x12, 0x34, 0x56));
            c->accept();
            return c->result();
        });
        hr->setCurrentIndex(custom);
        emit hr->activated(custom);
        EXPECT_EQ(picked, 1);
        TCustColorCombo *ve = dlg->ColorBox(&TSignalColors::VEColor);
        answers.On<QColorDialog>([&](QColorDialog *c) {
            ++cancelled;
            c->reject();
            return c->result();
        });
        // "Black" equals the box's custom colour, so it counts as custom too.
        ve->setCurrentIndex(ve->findText("Black"));
        emit ve->activated(ve->currentIndex());
        EXPECT_EQ(cancelled, 1);
        EXPECT_EQ(picked, 1);
        shownAfterCancel = ve->GetSelection();
    }));
    EXPECT_EQ(s.colors.HRColor, 0x563412);
    EXPECT_EQ(shownAfterCancel, clBlack);
    EXPECT_EQ(s.colors.VEColor, clBlack);
}
