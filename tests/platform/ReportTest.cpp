#include "common/PageChecks.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartCopy.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/Report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QValueAxis>
#include <gtest/gtest.h>


// Title, a loop band with its passes, a child band on its own page, footers with page numbers.
TEST(ReportLayer, BandsMakeThePagesTheyAskFor)
{
    struct Case {
        int passes;
        bool childNewPage;
        int pages;
    };
    for (const Case c : {Case{1, false, 1}, Case{3, false, 1}, Case{32, false, 4}, Case{3, true, 2}}) {
        TReport report;
        report.MarginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
        TReportBand *title = report.AddBand(TBandKind::Title, 100);
        title->AddLabel(24, 10, QStringLiteral("Title"), QFont(QStringLiteral("Arial"), 14));
        TReportBand *loop = report.AddBand(TBandKind::Loop, 100);
        loop->PrintCount = c.passes;
        TReportLabel *row = loop->AddLabel(24, 4, QString(), report.Font);
        int pass = 0;
        loop->BeforePrint = [&](bool &) { row->SetText(QStringLiteral("Row %1").arg(++pass)); };
        TReportBand *child = report.AddChildBand(title, 40, c.childNewPage);
        child->AddLabel(24, 8, QStringLiteral("Plots"), report.Font);
        TReportBand *footer = report.AddBand(TBandKind::PageFooter, 40);
        TReportLabel *page = footer->AddLabel(44, 0, QString(), report.Font);
        page->ShowsPageNumber = true;
        const QList<QImage> images = report.RenderImages();
        EXPECT_EQ(images.size(), c.pages) << c.passes;
        EXPECT_EQ(pass, c.passes);
        EXPECT_EQ(page->PageNumber, c.pages);
        EXPECT_EQ(images[0].size(), QSize(816, 1056));
    }
}

// A page header suppressed by its handler prints only where the handler lets it.
TEST(ReportLayer, PageHeaderCanBeLeftOut)
{
    TReport report;
    TReportBand *header = report.AddBand(TBandKind::PageHeader, 50);
    header->Add<TReportShape>(TShapeKind::Rectangle, 0, 0, 200, 50, 2);
    int asked = 0;
    header->BeforePrint = [&](bool &print) { print = ++asked == 2; };
    TReportBand *loop = report.AddBand(TBandKind::Loop, 600);
    loop->PrintCount = 3;
    const QList<QImage> pages = report.RenderImages();
    ASSERT_EQ(pages.size(), 3);
    EXPECT_FALSE(Inked(pages[0], QRect(0, 0, 10, 10)));
    EXPECT_TRUE(Inked(pages[1], QRect(0, 0, 10, 10)));
    EXPECT_FALSE(Inked(pages[2], QRect(0, 0, 10, 10)));
}

// Rich text longer than a page goes on over the next pages, every line printed once.
TEST(ReportLayer, LongRichTextContinuesOnNextPages)
{
    QTextDocument doc;
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    doc.setPlainText(lines.join(QLatin1Char('\n')));
    TReport report;
    report.AddBand(TBandKind::Title, 600);
    TReportBand *detail = report.AddBand(TBandKind::Detail, 25);
    auto *rich = detail->Add<TReportRichText>(24, 1, 600, 25);
    rich->SetDocument(&doc);
    rich->SetPointSize(6);
    EXPECT_GT(rich->PrintHeight(), 1056 * 2);
    const int full = rich->PrintHeight();
    int printed = 0, pages = 0;
    for (int offset = 0; offset < full; ++pages) {
        const int part = rich->BreakHeight(offset, pages == 0 ? 1056 - 600 - 1 : 1056 - 1);
        ASSERT_GT(part, 0);
        offset += part;
        printed += part;
    }
    EXPECT_EQ(printed, full);
    EXPECT_EQ(report.RenderImages().size(), pages);
    // The window's document keeps its own size.
    EXPECT_NE(doc.begin().charFormat().fontPointSize(), 6.0);
}

// The same pages go into a PDF file; a label sizes itself to its text.
TEST(ReportLayer, PdfHoldsTheReportPages)
{
    QTemporaryDir dir;
    TReport report;
    report.Title = QStringLiteral("Test");
    TReportBand *band = report.AddBand(TBandKind::Detail, 900);
    TReportLabel *l = band->AddLabel(10, 10, QStringLiteral("Age:"), QFont(QStringLiteral("Courier New"), 8));
    const int narrow = l->Width;
    l->SetText(QStringLiteral("Age: 12345678"));
    EXPECT_NEAR(l->Width, narrow * 13 / 4, 3);
    TReportLabel *right = band->AddLabel(0, 30, QStringLiteral("Page"), report.Font);
    right->SetFixedWidth(37, Qt::AlignRight);
    EXPECT_EQ(right->Right(), 37);
    report.AddBand(TBandKind::Loop, 900)->PrintCount = 2;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(report.ExportPdf(path));
    EXPECT_EQ(PdfPageCount(path), 3);
}

// Printing through the print dialog: cancel marks the report and prints nothing, OK with an
// output file prints the pages there.
TEST(ReportLayer, PrintDialogCancelAndPrintToFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    TReport report;
    report.AddBand(TBandKind::Detail, 100)->AddLabel(10, 10, QStringLiteral("Hello"), report.Font);
    TScriptedPrompter prompter;
    SetPrompter(&prompter);
    EXPECT_FALSE(report.Print(false));
    EXPECT_EQ(report.Tag, 1);
    EXPECT_FALSE(QFile::exists(path));
    prompter.runDialog = [&](QDialog *d) {
        auto *dialog = qobject_cast<QPrintDialog *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(path);
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(report.Print(false));
    EXPECT_EQ(report.Tag, 0);
    EXPECT_EQ(PdfPageCount(path), 1);
    // The preview window shows the same pages.
    int previewPages = 0;
    prompter.runDialog = [&](QDialog *d) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(d);
        if (!preview)
            return int(QDialog::Rejected);
        preview->open();
        for (QPrintPreviewWidget *w : preview->findChildren<QPrintPreviewWidget *>())
            previewPages = w->pageCount();
        preview->reject();
        return int(QDialog::Rejected);
    };
    report.AddBand(TBandKind::Loop, 1000)->PrintCount = 2;
    EXPECT_TRUE(report.Print(true));
    EXPECT_EQ(previewPages, 3);
    SetPrompter(nullptr);
}

// A chart copy carries the series, ranges and titles; series on a further axis stay off;
// the source keeps its series.
TEST(ReportLayer, ChartCopyLeavesTheSourceAlone)
{
    TChart source;
    source.SetTitle(QStringLiteral("VO2 vs Time"));
    source.LeftAxis()->setTitleText(QStringLiteral("VO2"));
    TChart::SetAxisRange(source.LeftAxis(), 0, 50);
    TChart::SetAxisRange(source.BottomAxis(), 0, 10);
    auto *line = new QLineSeries;
    line->append(1, 10);
    line->append(5, 40);
    source.Chart()->addSeries(line);
    line->attachAxis(source.BottomAxis());
    line->attachAxis(source.LeftAxis());
    QValueAxis *extra = source.AddCustomAxis(Qt::AlignRight, false);
    auto *hidden = new QLineSeries;
    hidden->append(1, 1);
    source.Chart()->addSeries(hidden);
    hidden->attachAxis(source.BottomAxis());
    hidden->attachAxis(extra);

    TChart copy;
    CopyChart(source, copy);
    ASSERT_EQ(copy.Chart()->series().size(), 2);
    EXPECT_EQ(source.Chart()->series().size(), 2);
    EXPECT_EQ(copy.Title(), QStringLiteral("VO2 vs Time"));
    EXPECT_EQ(copy.LeftAxis()->titleText(), QStringLiteral("VO2"));
    EXPECT_EQ(copy.LeftAxis()->max(), 50);
    auto *c = qobject_cast<QLineSeries *>(copy.Chart()->series()[0]);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->points(), line->points());
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(copy.Chart()->series()[1]->isVisible());
}

// A chart printable smaller than a chart's usual minimum still fills its whole box.
TEST(ReportLayer, SmallChartFillsItsBox)
{
    for (const QSize box : {QSize(84, 40), QSize(385, 92), QSize(624, 408)}) {
        TReportChart printable(10, 10, box.width(), box.height());
        printable.Chart().SetMargins(0, 0, 0, 0);
        printable.Chart().Chart()->setPlotAreaBackgroundBrush(Qt::red);
        printable.Chart().Chart()->setPlotAreaBackgroundVisible(true);
        TChart::SetAxisShown(printable.Chart().LeftAxis(), false);
        TChart::SetAxisShown(printable.Chart().BottomAxis(), false);
        QImage page(700, 500, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        printable.Paint(painter);
        painter.end();
        EXPECT_EQ(printable.Chart().size(), box);
        // Across the whole width (a chart drawn shrunk keeps to the left of its box).
        for (const QPoint corner : {QPoint(12, 12), QPoint(8 + box.width(), 12), QPoint(12, 10 + box.height() / 2),
                                    QPoint(8 + box.width(), 10 + box.height() / 2)})
            EXPECT_EQ(page.pixel(corner) & 0xFFFFFF, 0xFF0000u) << box.width() << " " << corner.x() << "," << corner.y();
    }
}

// A text wider than its label's box first shrinks, down to three quarters of its size, then is
// cut with "…"; the page's record shows where it printed.
TEST(ReportLayer, LabelTextKeepsToItsBox)
{
    const QFont arial(QStringLiteral("Arial"), 10);
    const QString name = QStringLiteral("Alexandrina Q Vandermeulen-Oppenheimer-Castellanos de la Cruz");
    struct Case {
        QString text;
        int box;              // 0: the label sizes itself without limit
        bool fixed;           // a fixed width, else a limit to the label's own size
        bool shrunk, cut;
    } cases[] = {
        {QStringLiteral("Jonathan R Whitfield"), 208, false, false, false},
        {name.left(36), 208, false, true, false},
        {name, 208, false, true, true},
        {name, 95, true, true, true},
        {name, 0, false, false, false},
    };
    for (const Case &c : cases) {
        TReport report;
        TReportBand *band = report.AddBand(TBandKind::Detail, 100);
        TReportLabel *label = band->AddLabel(120, 10, c.text, arial);
        if (c.fixed)
            label->SetFixedWidth(c.box, Qt::AlignRight);
        else if (c.box > 0)
            label->SetMaxWidth(c.box);
        const TFittedText printed = label->Printed();
        const std::string text = c.text.toStdString();
        if (c.box > 0) {
            EXPECT_LE(printed.Width, c.box) << text;
        }
        EXPECT_EQ(printed.Font.pointSizeF() < 10, c.shrunk) << text;
        EXPECT_GE(printed.Font.pointSizeF(), 7.5) << text;
        EXPECT_EQ(printed.Text.endsWith(QChar(0x2026)), c.cut) << text;
        EXPECT_EQ(printed.Text == c.text, !c.cut) << text;
        report.RenderImages(0.25);
        ASSERT_EQ(report.Drawn.size(), 1);
        const TDrawnBox &drawn = report.Drawn[0];
        EXPECT_EQ(drawn.Page, 1);
        EXPECT_EQ(drawn.Text, printed.Text);
        EXPECT_NEAR(drawn.Box.width(), printed.Width, 0.01);
        // A right-aligned label ends at its box's right edge.
        EXPECT_NEAR(drawn.Box.left(), c.fixed ? 120 + c.box - printed.Width : 120, 0.01);
        // A shrunk text stands on the line of the label's own font.
        const double baseline = 10 + QFontMetricsF(arial, ReportMeasureDevice()).ascent();
        EXPECT_NEAR(drawn.Box.top() + QFontMetricsF(printed.Font, ReportMeasureDevice()).ascent(), baseline, 0.01);
    }
}

// A band with text that goes on over pages starts under what stands before it when its first
// line fits there, rather than leaving the rest of the page empty; a header kept off the first
// page heads every other one.
TEST(ReportLayer, TextBandStartsWhereItStandsAndHeadsLaterPages)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("row %1").arg(i);
    QTextDocument doc;
    doc.setPlainText(lines.join(QLatin1Char('\n')));
    TReport report;
    TReportBand *header = report.AddBand(TBandKind::PageHeader, 28);
    header->OnFirstPage = false;
    header->AddLabel(24, 2, QStringLiteral("Whitfield"), report.Font);
    TReportBand *title = report.AddBand(TBandKind::Title, 700);
    title->AddLabel(24, 680, QStringLiteral("Test Data"), report.Font);
    TReportBand *detail = report.AddBand(TBandKind::Detail, 25);
    detail->Add<TReportRichText>(24, 1, 600, 25)->SetDocument(&doc);
    report.RenderImages(0.25);
    const QStringList first = PageTexts(report, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Test Data")));
    EXPECT_TRUE(first.contains(QStringLiteral("row 0")));
    EXPECT_FALSE(first.contains(QStringLiteral("Whitfield")));
    QStringList printed;
    const int pages = report.Drawn.last().Page;
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        const QStringList texts = PageTexts(report, page);
        if (page > 1) {
            EXPECT_EQ(texts.value(0), QStringLiteral("Whitfield")) << page;
        }
        for (const QString &t : texts)
            if (t.startsWith(QStringLiteral("row ")))
                printed << t;
    }
    EXPECT_EQ(printed, lines);
    EXPECT_TRUE(TextsThatMeet(report).isEmpty()) << TextsThatMeet(report).join('\n').toStdString();
}

// "Print to File" proposes the report's own name in the folder the dialog offers.
TEST(ReportLayer, PrintToFileProposesTheReportsName)
{
    TReport report;
    report.Title = QStringLiteral("5RW1163");
    report.AddBand(TBandKind::Detail, 100)->AddLabel(10, 10, QStringLiteral("Hello"), report.Font);
    TScriptedPrompter prompter;
    SetPrompter(&prompter);
    QString proposed;
    prompter.runDialog = [&](QDialog *d) {
        for (QLineEdit *edit : d->findChildren<QLineEdit *>())
            if (edit->objectName() == QLatin1String("filename"))
                proposed = edit->text();
        return int(QDialog::Rejected);
    };
    for (const QString &name : {QString(), QStringLiteral("5RW1140 Jonathan R Whitfield 2026 03 07 14 05")}) {
        report.FileName = name;
        report.Print(false);
        const QString expected = (name.isEmpty() ? report.Title : name) + QStringLiteral(".pdf");
        EXPECT_EQ(QFileInfo(proposed).fileName(), expected);
        EXPECT_TRUE(QFileInfo(proposed).absoluteDir().exists()) << proposed.toStdString();
    }
    SetPrompter(nullptr);
}

// The office information's box: a text that fits prints as it always did, a longer one shrinks
// until it fits, and what still does not fit is left out by whole lines, an unbroken run of
// letters too. Nothing crosses the box's edge.
TEST(ReportLayer, OfficeBoxPrintsWholeLinesInsideIt)
{
    const QRectF box(528, 3, 193, 100);
    struct Case {
        const char *name;
        QString text;
        int lines;      // the lines the box shows; 0: as many as fit, at least six
    };
    QStringList ten, thirty;
    for (int i = 1; i <= 30; ++i)
        (i <= 10 ? ten : thirty) << QStringLiteral("Line %1 of the office").arg(i);
    thirty = ten + thirty;
    const Case cases[] = {
        {"three lines", ten.mid(0, 3).join('\n'), 3},
        {"ten lines", ten.join('\n'), 10},
        {"thirty lines", thirty.join('\n'), 0},
        {"unbroken run", QString(20000, QLatin1Char('a')), 0},
    };
    auto painted = [](TReportRichText &item) {
        QImage page(760, 140, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        item.Paint(painter);
        painter.end();
        return page;
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        doc.setPlainText(c.text);
        TReportRichText office(int(box.left()), int(box.top()), int(box.width()), int(box.height()));
        office.Stretches = false;
        office.SetDocument(&doc);
        const QImage page = painted(office);
        QList<TDrawnBox> drawn;
        office.AddDrawnBoxes(drawn);
        ASSERT_FALSE(drawn.isEmpty()) << c.name;
        // Ink only inside the box.
        QImage outside = page.copy();
        QPainter clear(&outside);
        clear.fillRect(box, Qt::white);
        clear.end();
        EXPECT_FALSE(Inked(outside, outside.rect())) << c.name;
        // Whole lines one under the other, each as high as the first, inside the box.
        QStringList texts;
        for (qsizetype i = 0; i < drawn.size(); ++i) {
            EXPECT_TRUE(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawn[i].Box)) << c.name << " line " << i;
            EXPECT_NEAR(drawn[i].Box.height(), drawn[0].Box.height(), 0.01) << c.name << " line " << i;
            if (i > 0) {
                EXPECT_GE(drawn[i].Box.top(), drawn[i - 1].Box.bottom() - 0.01) << c.name << " line " << i;
            }
            texts << drawn[i].Text;
        }
        if (c.lines)
            EXPECT_EQ(drawn.size(), c.lines) << c.name;
        else
            EXPECT_GE(drawn.size(), 6) << c.name;
        // The lines shown are the text's first ones.
        const QString shown = texts.join(QLatin1String(c.text.contains('\n') ? "\n" : ""));
        EXPECT_TRUE(c.text.startsWith(shown)) << c.name << ": " << shown.toStdString();
        if (c.lines == 0) {
            // A picture at the head of a long text prints from the part laid out.
            QImage picture(40, 20, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")), picture);
            QTextCursor(&doc).insertImage(QStringLiteral("logo"));
            office.SetDocument(&doc);
            const QImage withPicture = painted(office);
            EXPECT_EQ(withPicture.pixel(int(box.left()) + 5, int(box.top()) + 5), QColor(Qt::blue).rgb()) << c.name;
        }
        if (c.lines == 3) {
            // A text that fits prints exactly as a growing one does.
            TReportRichText grown(int(box.left()), int(box.top()), int(box.width()), int(box.height()));
            grown.SetDocument(&doc);
            EXPECT_EQ(page, painted(grown)) << c.name;
        }
    }
}
