// The main window's plot setup, result upload and update check commands.

#include "Main.h"

#include "HttpClients.h"
#include "PlotSetup.h"
#include "ResultsView.h"
#include "ResultUpload.h"
#include "UpdateCheck.h"
#include "UploadAddr.h"
#include "platform/ui/Chart.h"
#include "records/TestAnalysis.h"

#include <QAction>

void TMainForm::actnPlotSettingsExecute()
{
    TPlotOptions options = PlotOptions;
    if (!EditPlotSettings(Dialog<TdlgPlotSetup>(), SignalColors, AxisScales, options, CO2Mode, UseMetricUnits))
        return;
    PlotOptions = options;

    actnUpdateColors->trigger();
    if (m_openTest.Loaded())
        actnUpdateFilters->trigger();
    SetDisplayMode(m_results->DisplayMode);
    actnDrawPlotsRMR->trigger();
    actnUpdateThumbnails->trigger();
}

void TMainForm::actnUpdateColorsExecute()
{
    // "No colour" becomes the window's own colour the first time colours are applied, and is
    // kept (and stored at close) as that colour from then on.
    if (SignalColors.PlotBGColor == clNone)
        SignalColors.PlotBGColor = QColorToTColor(palette().color(QPalette::Window));
    m_results->ApplyColors();
}

void TMainForm::actnUploadExecute()
{
    const TAnalysisSettings analysis = AnalysisSettings();
    TUploadHooks hooks = DatabaseUploadHooks(m_openTest.Test(), analysis);
    hooks.StoreReply = [this, store = hooks.StoreReply](const QString &email, const QString &pin) {
        store(email, pin);
        // The test itself is stored when the user saves it.
        m_openTest.SetModified(true);
    };
    hooks.RefreshMenus = [this] { RefreshMenus->trigger(); };
    ExecuteUpload(this, Dialog<TdlgUploadAddr>(), StoredResultsServiceUrl(), m_openTest.Test(), hooks);
}

void TMainForm::actnUpdateExecute()
{
    CheckForUpdates(false);
}

void TMainForm::CheckForUpdates(bool silent)
{
    // The check at start must never hold up the window on a slow or dead network.
    if (silent)
        StartSilentUpdateCheck(this, StoredResultsServiceUrl());
    else
        ::CheckForUpdates(this, StoredResultsServiceUrl(), silent);
}

void TMainForm::actnAutoUpdateExecute()
{
    AutoUpdateCheck = actnAutoUpdate->isChecked();
}
