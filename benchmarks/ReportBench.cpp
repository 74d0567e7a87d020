// Each result form into a PDF file through the report layer, against the same printables
// drawn straight with a QPainter into the same kind of PDF file.
#include "app/Main.h"
#include "common/TestRecords.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Chart.h"
#include "platform/ui/Prompts.h"
#include "reports/FitnessProfileReport.h"
#include "reports/Report5RW1140.h"
#include "reports/Report5RW1152.h"
#include "reports/Report5RW1163.h"
#include "reports/Report5RW1187.h"
#include "reports/Report5RW1188.h"
#include "reports/ReportRMRTabular.h"
#include "reports/TabularReport.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A 90-sample exercise test or a 40-sample RMR test, as the dispatcher hands them over.
TPatientInformation BenchTest(bool rmr)
{
    return rmr ? RMRFixture(true) : ExerciseFixture(true);
}

// A shown main window in CO2 mode with a test, for the forms that copy its table and charts.
class TReportWindow
{
public:
    explicit TReportWindow(bool rmr)
    {
        SetProgramFolder(m_dir.path());
        SetPrompter(&m_prompter);
        form = std::make_unique<TMainForm>();
        form->show();
        ProcessPendingEvents();
        form->SetCO2Mode(true, false);
        form->CurrentTest = BenchTest(rmr);
        form->TestLoaded = 1;
        form->ShowLoadedTest(false);
    }
    ~TReportWindow()
    {
        form->FormClose();
        form.reset();
        SetPrompter(nullptr);
    }
    std::unique_ptr<TMainForm> form;
    QTemporaryDir m_dir;

private:
    TScriptedPrompter m_prompter;
};

// The printables of the report drawn with plain QPainter calls: each band's printables at
// the band's place, child bands on new pages, the rich text page by page.
void BarePdf(const TReport &report, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(96);
    writer.setPageLayout(QPageLayout(report.PageSize, QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    const double left = report.MarginsMm.left() / 25.4 * 96, top = report.MarginsMm.top() / 25.4 * 96;
    const double pageHeight = report.PrintableSize().height() - 40;
    double y = 0;
    auto draw = [&](const TReportBand &band) {
        for (const auto &item : band.Items()) {
            if (!item->Enabled)
                continue;
            const QRectF box(left + item->Left, top + y + item->Top, item->Width, item->Height);
            if (auto *l = dynamic_cast<const TReportLabel *>(item.get())) {
                p.setFont(l->Font());
                p.setPen(l->Color);
                p.drawText(box, int(l->Alignment() | Qt::AlignTop), l->Text());
            } else if (auto *s = dynamic_cast<const TReportShape *>(item.get())) {
                p.setPen(QPen(s->PenColor, s->PenWidth));
                p.setBrush(Qt::NoBrush);
                if (s->Kind == TShapeKind::Rectangle || s->Kind == TShapeKind::RoundRect)
                    p.drawRect(box);
                else
                    p.drawLine(box.topLeft(), box.topRight());
            } else if (auto *m = dynamic_cast<const TReportMemo *>(item.get())) {
                p.setFont(m->Font);
                p.setPen(m->Color);
                double ly = box.top();
                for (const QString &line : m->Lines) {
                    p.drawText(QRectF(box.left(), ly, box.width(), 13), int(m->Alignment), line);
                    ly += 13;
                }
            } else if (auto *img = dynamic_cast<const TReportImage *>(item.get())) {
                if (img->Visible && !img->Picture().isNull())
                    p.drawImage(box, img->Picture());
            } else if (auto *rich = dynamic_cast<const TReportRichText *>(item.get())) {
                const double h = rich->PrintHeight();
                for (double offset = 0; offset < h; offset += pageHeight) {
                    if (offset > 0 || y + h > pageHeight) {
                        writer.newPage();
                        y = 0;
                    }
                    p.save();
                    p.translate(left + rich->Left, top - offset);
                    rich->Document()->drawContents(&p, QRectF(0, offset, rich->Width, pageHeight));
                    p.restore();
                }
            } else if (auto *c = dynamic_cast<const TReportChart *>(item.get())) {
                if (auto *chart = const_cast<TReportChart *>(c); chart->HasChart())
                    chart->Chart().render(&p, box, chart->Chart().rect());
            }
        }
    };
    for (const auto &b : report.Bands()) {
        if (b->Kind == TBandKind::PageFooter || !b->Enabled)
            continue;
        draw(*b);
        y += b->PrintHeight();
        for (const TReportBand *child = b->ChildBand; child && child->Enabled; child = child->ChildBand) {
            if (child->ForceNewPage) {
                writer.newPage();
                y = 0;
            }
            draw(*child);
            y += child->Height;
        }
    }
}

template <class Form>
void RunForm(benchmark::State &state, Form &form, bool layer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form.pdf"));
    for (auto _ : state) {
        if (layer)
            form.Report.ExportPdf(path);
        else
            BarePdf(form.Report, path);
    }
}

template <class Form>
void BM_ExerciseForm(benchmark::State &state)
{
    Form form;
    form.Fill(BenchTest(false));
    RunForm(state, form, state.range(0) != 0);
}

void BM_5RW1152(benchmark::State &state)
{
    Trpt5RW1152 form;
    form.Fill(BenchTest(true));
    RunForm(state, form, state.range(0) != 0);
}

void BM_RMRTabular(benchmark::State &state)
{
    TReportWindow window(true);
    TrptRMRTabular &form = window.form->ReportForm<TrptRMRTabular>();
    form.Fill(window.form->CurrentTest, QString(), QString(), true);
    RunForm(state, form, state.range(0) != 0);
}

void BM_TabularReport(benchmark::State &state)
{
    TReportWindow window(false);
    TTabularRpt &form = window.form->ReportForm<TTabularRpt>();
    form.Fill(window.form->CurrentTest, QString(), QString());
    RunForm(state, form, state.range(0) != 0);
}

} // namespace

// Argument 1: through the report layer; 0: bare QPainter.
BENCHMARK_TEMPLATE(BM_ExerciseForm, Trpt5RW1163)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExerciseForm, Trpt5RW1140)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExerciseForm, Trpt5RW1187)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExerciseForm, Trpt5RW1188)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExerciseForm, TFitnessProfileRpt)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_5RW1152)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RMRTabular)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabularReport)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
