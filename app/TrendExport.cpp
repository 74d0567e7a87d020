// "Export Trend Spreadsheet": the samples of the shown test as tab-separated text.

#include "TrendExport.h"

#include "app/Main.h"
#include "app/ResultsView.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/Prompts.h"
#include "records/ResultsText.h"

#include <QDir>
#include <QFileInfo>

QString TrendExportPath(const QString &chosen)
{
    const QString suffix = QFileInfo(chosen).suffix();
    if (suffix.isEmpty() || suffix.contains(QLatin1Char(' ')))
        return chosen + QStringLiteral(".tsv");
    return chosen;
}

void TMainForm::actnExportTrendExecute()
{
    const QString proposed = QDir().filePath(TrendExportFileName(m_openTest.Test()));
    const QString chosen = AskSaveFileName(this, QString(), QStringLiteral("Export File (*.tsv);;All Files (*)"),
                                           proposed);
    if (chosen.isEmpty())
        return;
    // The old file stays until the new one is completely written.
    if (!WriteFileReplacing(TrendExportPath(chosen), TrendExportText(m_openTest.Test(), m_results->DisplayMode)))
        ShowError(this, QStringLiteral("ERROR:  Could not export file."));
}
