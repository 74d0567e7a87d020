// The main window's results commands: the screen updates the results view does, the AT
// detection settings, and Copy, Zoom Out and Reset AT Values.

#include "Main.h"
#include "ResultsView.h"

#include "app/ThresholdDialogs.h"

#include <QAction>
#include <QTabWidget>

// Each results command forwards to the results view; the refresh handlers are run through their
// actions, such as actnUpdateFilters->trigger() below.
void TMainForm::actnUpdateFiltersExecute()
{
    m_results->UpdateFilters();
}

void TMainForm::RefreshPatientInformationExecute()
{
    m_results->RefreshPatientInformation();
}

void TMainForm::actnUpdateATVTLabelsExecute()
{
    m_results->UpdateATVTLabels();
}

void TMainForm::DrawATTableExecute()
{
    m_results->DrawTable();
}

void TMainForm::actnDrawPlotsVO2Execute()
{
    m_results->DrawPlotsVO2();
}

void TMainForm::actnDrawPlotsRMRExecute()
{
    m_results->DrawPlotsRMR();
}

void TMainForm::actnUpdateThumbnailsExecute()
{
    m_results->UpdateThumbnails();
}

void TMainForm::actnCopyExecute()
{
    // Copy receives true whenever any page other than the Plots tab is current, and false while
    // the Plots tab is on show.
    m_results->Copy(PageControl1->currentWidget() != tsPlots);
}

void TMainForm::actnZoomOutExecute()
{
    m_results->ZoomOut();
}

void TMainForm::actnResetATVTExecute()
{
    m_results->ResetATVT();
}

void TMainForm::actnSetThresholdExecute()
{
    TdlgATLevel &dialog = Dialog<TdlgATLevel>();
    // The dialog opens on the current level; a cancel keeps it unchanged.
    if (!dialog.Execute(ATThresholdLevel))
        return;
    ATThresholdLevel = dialog.Level;
    // Results are refiltered only when a test is open, by triggering the action so that its own
    // handler runs.
    if (m_openTest.Loaded())
        actnUpdateFilters->trigger();
}

void TMainForm::actnATDetectionModeThresholdExecute()
{
    actnSetThreshold->setEnabled(true);
    // Both mode actions are set by hand so that only the chosen mode shows as checked.
    actnATDetectionModeThreshold->setChecked(true);
    actnATDetectionModeRQ->setChecked(false);
    if (m_openTest.Loaded())
        actnUpdateFilters->trigger();
}

void TMainForm::actnATDetectionModeRQExecute()
{
    // The threshold level is only offered in threshold mode, so RQ mode disables it.
    actnSetThreshold->setEnabled(false);
    actnATDetectionModeThreshold->setChecked(false);
    actnATDetectionModeRQ->setChecked(true);
    if (m_openTest.Loaded())
        actnUpdateFilters->trigger();
}

void TMainForm::actnVO2MaxExtrapExecute()
{
    // The extrapolation dialog runs on the open test.
    Dialog<TdlgExtrap>().Execute(m_openTest.Test());
}
