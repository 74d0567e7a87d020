// The office information laid out and drawn in its box on the plain-paper reports, as read from
// its rich-text file: a ten-line text, and a file holding one unbroken 1 MB run of letters, which
// the box cuts to the few lines it shows.
#include "platform/ui/Report.h"
#include "platform/ui/Rtf.h"
#include "reports/ReportCommon.h"

#include <QFile>
#include <QTemporaryDir>

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

QByteArray OfficeRtf(bool unbrokenRun)
{
    QByteArray body;
    if (unbrokenRun) {
        body = QByteArray(1024 * 1024, 'a');
    } else {
        for (int i = 1; i <= 10; ++i)
            body += "Northside Fitness Clinic line " + QByteArray::number(i) + "\\par ";
    }
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + body + "}";
}

void BM_OfficeText(benchmark::State &state)
{
    QTextDocument doc;
    RtfToDocument(OfficeRtf(state.range(0) != 0), doc);
    QImage page(760, 120, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        TReportRichText office(528, 3, 193, 100);
        office.Stretches = false;
        office.SetDocument(&doc);
        page.fill(Qt::white);
        QPainter painter(&page);
        office.Paint(painter);
        painter.end();
        QList<TDrawnBox> drawn;
        office.AddDrawnBoxes(drawn);
        benchmark::DoNotOptimize(drawn);
    }
}

// The office information loaded for a print from a file just under the read cap: one
// unbroken run of letters.
void BM_OfficeFileAtTheCap(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Signature.rtf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return state.SkipWithError("cannot write the office file");
        const QByteArray run(1024 * 1024, 'a');
        file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ");
        for (int mb = 0; mb < 63; ++mb)
            file.write(run);
        file.write("}");
    }
    for (auto _ : state) {
        TReportRichText office(528, 3, 193, 100);
        office.Stretches = false;
        LoadOfficeInformation(office, path);
        benchmark::DoNotOptimize(office.Document());
    }
}

} // namespace

BENCHMARK(BM_OfficeFileAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);
// Argument 0: ten lines; 1: an unbroken 1 MB run.
BENCHMARK(BM_OfficeText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
