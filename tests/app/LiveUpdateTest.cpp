#include "ResultsFixture.h"
#include "app/LiveRun.h"
#include "app/Main.h"
#include "app/ResultsView.h"
#include "common/TempProgramFolder.h"
#include "platform/core/EventLoopWait.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartSeries.h"
#include "platform/ui/Prompts.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QCryptographicHash>
#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QValueAxis>
#include <QLineSeries>
#include <QXYSeries>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Everything the window shows of a test's results, as text: every series of the ten charts
// with its points and axes, every axis, the results table, the panel labels and the
// thumbnail pictures.
QStringList Shown(TMainForm &f)
{
    QStringList out;
    for (const TVO2Plotter &p : f.Results().Plotters) {
        TChart *c = p.Chart;
        if (!c)
            continue;
        const QList<QAbstractAxis *> axes = c->Chart()->axes();
        for (QAbstractSeries *s : c->Chart()->series()) {
            QString line = c->objectName() + QLatin1Char('/') + s->name() + (s->isVisible() ? " shown" : " hidden");
            for (QAbstractAxis *a : s->attachedAxes())
                line += QStringLiteral(" axis%1").arg(axes.indexOf(a));
            for (const QPointF &pt : SeriesPoints(s))
                line += QString::asprintf(" %.17g,%.17g", pt.x(), pt.y());
            out << line;
        }
        for (int k = 0; k < axes.size(); ++k) {
            auto *v = qobject_cast<QValueAxis *>(axes[k]);
            QString line = c->objectName() + QStringLiteral(" axis%1").arg(k);
            if (v)
                line += QString::asprintf(" %.17g..%.17g step %.17g ", v->min(), v->max(), v->tickInterval()) + v->labelFormat();
            line += (TChart::AxisShown(axes[k]) ? " shown " : " hidden ") + axes[k]->titleText();
            if (auto *cat = qobject_cast<QCategoryAxis *>(axes[k]))
                line += QLatin1Char(' ') + cat->categoriesLabels().join(QLatin1Char(','));
            out << line;
        }
    }
    out << f.Results().reTable->document()->toHtml();
    QStringList names = f.Results().ResultLabels.keys();
    names.sort();
    for (const QString &n : names)
        out << n + QLatin1Char('=') + f.Results().ResultLabels.value(n)->text();
    for (const ThumbnailSlot &t : f.Results().Thumbnails)
        if (t.Image) {
            const QImage image = t.Image->pixmap().toImage();
            out << QStringLiteral("thumbnail ") + t.Image->objectName() + QLatin1Char(' ')
                       + QString::fromLatin1(QCryptographicHash::hash(QByteArray(reinterpret_cast<const char *>(image.constBits()),
                                                                                 image.sizeInBytes()),
                                                                      QCryptographicHash::Sha1).toHex());
        }
    return out;
}

class LiveUpdate : public ::testing::Test
{
protected:
    void SetUp() override { SetPrompter(&prompter); }
    void TearDown() override
    {
        for (auto *f : {&live, &reference})
            if (*f) {
                (*f)->LiveRun().SetRunning(false);
                f->reset();
            }
        SetPrompter(nullptr);
    }
    std::unique_ptr<TMainForm> Window(const TPatientInformation &test, int mode)
    {
        auto f = std::make_unique<TMainForm>();
        f->resize(1277, 711);
        f->show();
        ProcessPendingEvents();
        f->OpenTest().Test() = test;
        f->LiveRun().SetRunning(true);
        f->CO2Mode = mode == 3 || mode == 4;
        f->SetDisplayMode(mode);
        return f;
    }

    // Sample index arrives in both windows; the reference shows it from nothing, by a full
    // recompute.
    void ExpectSameAfter(int index)
    {
        ASSERT_TRUE(live->Results().AddLiveSample(index));
        ProcessPendingEvents();
        reference->OpenTest().Test().TestRecord.Samples = 0;
        reference->actnUpdateFilters->trigger();
        reference->Results().reTable->clear();
        reference->OpenTest().Test().TestRecord.Samples = static_cast<uint16_t>(index + 1);
        reference->actnUpdateFilters->trigger();
        ProcessPendingEvents();
        const QStringList a = Shown(*live), b = Shown(*reference);
        ASSERT_EQ(a.size(), b.size()) << "sample " << index;
        for (int k = 0; k < a.size(); ++k)
            ASSERT_EQ(a[k], b[k]) << "sample " << index;
        // The charts as painted, where axes change their labels or step (first sample, the
        // time axis growing past ten minutes, two-minute labels, recovery), and at the end.
        if (index == 0 || index == 40 || index == 41 || index == 59 || index == 60 || index == 80
            || index == 99) {
            for (int p = 0; p < kPlotterCount; ++p) {
                TChart *chart = live->Results().Plotters[p].Chart;
                if (chart && chart->isVisible()) {
                    ASSERT_EQ(chart->grab().toImage(), reference->Results().Plotters[p].Chart->grab().toImage())
                        << chart->objectName().toStdString() << " at sample " << index;
                }
            }
        }
    }

    // Each sample added live shows what a full recompute of the same samples shows; so does
    // a sample sent again with other values, which cuts the record back to it.
    void ExpectLiveEqualsFull(const TPatientInformation &test, int mode, int samples)
    {
        live = Window(test, mode);
        reference = Window(test, mode);
        live->OpenTest().Test().TestRecord.Samples = 0;
        live->actnUpdateFilters->trigger();
        for (int index = 0; index < samples; ++index) {
            ExpectSameAfter(index);
            if (HasFatalFailure())
                return;
        }
        EXPECT_EQ(live->OpenTest().Test().TestRecord.Samples, samples);
        const int again = samples / 2;
        for (TMainForm *f : {live.get(), reference.get()}) {
            T15SecDataSample &s = f->OpenTest().Test().TestRecord.Timed_15_Second_Data[again];
            s.VO2 = static_cast<int16_t>(s.VO2 + 200);
            s.HR = static_cast<int16_t>(s.HR + 9);
        }
        ExpectSameAfter(again);
        EXPECT_EQ(live->OpenTest().Test().TestRecord.Samples, again + 1);
    }

    TempProgramFolder folder;
    TScriptedPrompter prompter;
    std::unique_ptr<TMainForm> live, reference;
};

TEST_F(LiveUpdate, EachExerciseSampleShowsWhatTheFullRecomputeShows)
{
    // 100 samples with watts, speed and grade, so all ten charts are shown.
    TPatientInformation test = ResultsFixture::Exercise(true, kMaxSamples, 20);
    for (int i = 0; i < kMaxSamples; ++i) {
        T15SecDataSample &s = test.TestRecord.Timed_15_Second_Data[i];
        s.WorkLoad.Watts = s.Mode == 3 ? 0.0f : 50.0f + 5.0f * float(i / 4);
    }
    ExpectLiveEqualsFull(test, 4, kMaxSamples);
    int shown = 0;
    for (const TVO2Plotter &p : live->Results().Plotters)
        shown += p.Shown ? 1 : 0;
    EXPECT_EQ(shown, kPlotterCount);
}

TEST_F(LiveUpdate, EachRmrSampleShowsWhatTheFullRecomputeShows)
{
    ExpectLiveEqualsFull(ResultsFixture::Rmr(true, 40), 3, 40);
}

TEST_F(LiveUpdate, ASampleLaysOutOnlyTheTableRowsItChanged)
{
    live = Window(ResultsFixture::Exercise(true, kMaxSamples, 20), 4);
    live->OpenTest().Test().TestRecord.Samples = 0;
    live->actnUpdateFilters->trigger();
    ASSERT_TRUE(live->Results().AddLiveSample(0));
    ProcessPendingEvents();
    // A layout from the document's top is the whole table laid out again.
    QList<int> wholeTable;
    int index = 0;
    QObject::connect(live->Results().reTable->document()->documentLayout(), &QAbstractTextDocumentLayout::update, live.get(),
                     [&](const QRectF &changed) {
                         if (changed.top() <= 0)
                             wholeTable << index;
                     });
    for (index = 1; index < kMaxSamples; ++index) {
        ASSERT_TRUE(live->Results().AddLiveSample(index));
        ProcessPendingEvents();
    }
    // On the way the rows outgrew the table's box.
    EXPECT_GT(live->Results().reTable->document()->size().height(), live->Results().reTable->viewport()->height());
    EXPECT_EQ(wholeTable, QList<int>());
}

TEST_F(LiveUpdate, ASampleOutsideTheRecordChangesNothing)
{
    live = Window(ResultsFixture::Exercise(true, 40, 8), 4);
    live->actnUpdateFilters->trigger();
    const QStringList before = Shown(*live);
    for (int index : {-1, kMaxSamples, kMaxSamples + 5})
        EXPECT_FALSE(live->Results().AddLiveSample(index));
    EXPECT_EQ(live->OpenTest().Test().TestRecord.Samples, 40);
    EXPECT_EQ(Shown(*live), before);
}

} // namespace
