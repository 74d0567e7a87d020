// The office information file read into the editor's document: one long paragraph of the given
// size, as a pasted text or a file from another word processor may hold.
#include "platform/ui/Prompts.h"
#include "platform/ui/Rtf.h"
#include "reports/DialogText.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <benchmark/benchmark.h>

namespace {

QByteArray LongParagraph(int characters)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\f0\\fs20 ";
    rtf.reserve(characters + 100);
    for (int i = 0; i < characters; ++i)
        rtf += char('a' + i % 26);
    return rtf + "\\par}";
}

void BM_SignatureLoad(benchmark::State &state)
{
    const QByteArray rtf = LongParagraph(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        RtfToDocument(rtf, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * rtf.size());
}

} // namespace

// 250,000 characters and 1 MB: reading takes time in proportion to the file.
BENCHMARK(BM_SignatureLoad)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

namespace {

// The office-information editor opened on such a file, shown and laid out, and left with OK.
void BM_SignatureEditor(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Signature.rtf"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(LongParagraph(int(state.range(0))));
    f.close();
    TScriptedPrompter prompter;
    prompter.runDialog = [](QDialog *d) {
        d->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(static_cast<TdlgText *>(d)->Editor->document()->size());
        d->hide();
        return int(QDialog::Accepted);
    };
    SetPrompter(&prompter);
    TdlgText dialog(nullptr);
    for (auto _ : state)
        dialog.Execute(file, QString());
    SetPrompter(nullptr);
}

} // namespace

BENCHMARK(BM_SignatureEditor)->Arg(1000000)->Unit(benchmark::kMillisecond);
