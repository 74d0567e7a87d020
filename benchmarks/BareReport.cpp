#include "BareReport.h"

#include "platform/ui/Chart.h"
#include "platform/ui/Report.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace {

class TBarePages
{
public:
    TBarePages(TReport &report, const QString &path)
        : m_report(report), m_writer(path)
    {
        m_writer.setResolution(96);
        m_writer.setPageLayout(QPageLayout(report.PageSize, QPageLayout::Portrait, QMarginsF()));
        m_left = report.MarginsMm.left() / 25.4 * 96;
        m_top = report.MarginsMm.top() / 25.4 * 96;
        m_pageHeight = report.PrintableSize().height();
        for (const auto &b : report.Bands())
            if (b->Kind == TBandKind::PageFooter && b->Enabled)
                m_footerHeight += b->Height;
    }

    void Run()
    {
        if (m_report.BeforePrint)
            m_report.BeforePrint();
        m_painter.begin(&m_writer);
        StartPage(false);
        for (const auto &b : m_report.Bands()) {
            if (b->Kind == TBandKind::PageHeader || b->Kind == TBandKind::PageFooter)
                continue;
            for (int pass = 0; pass < (b->Kind == TBandKind::Loop ? b->PrintCount : 1); ++pass)
                for (TReportBand *band = b.get(); band; band = band->ChildBand) {
                    if (!band->Enabled)
                        break;
                    bool print = true;
                    if (band->BeforePrint)
                        band->BeforePrint(print);
                    if (print)
                        Place(*band);
                    if (band->AfterPrint)
                        band->AfterPrint();
                }
        }
        Footers();
        m_painter.end();
    }

private:
    double Limit() const { return m_pageHeight - m_footerHeight; }

    void StartPage(bool next)
    {
        if (next) {
            Footers();
            m_writer.newPage();
        }
        ++m_page;
        m_y = 0;
        for (const auto &b : m_report.Bands()) {
            if (b->Kind != TBandKind::PageHeader || !b->Enabled)
                continue;
            bool print = true;
            if (b->BeforePrint)
                b->BeforePrint(print);
            if (print) {
                Draw(*b, m_y);
                m_y += b->Height;
            }
            if (b->AfterPrint)
                b->AfterPrint();
        }
        m_pageTop = m_y;
    }

    void Footers()
    {
        double y = Limit();
        for (const auto &b : m_report.Bands())
            if (b->Kind == TBandKind::PageFooter && b->Enabled) {
                Draw(*b, y);
                y += b->Height;
            }
    }

    void Place(const TReportBand &band)
    {
        if (band.ForceNewPage && m_y > m_pageTop)
            StartPage(true);
        const int h = band.PrintHeight();
        if (m_y + h > Limit() && m_y > m_pageTop)
            StartPage(true);
        const TReportRichText *rich = nullptr;
        for (const auto &item : band.Items())
            if (auto *r = dynamic_cast<const TReportRichText *>(item.get()); r && r->Enabled && r->Stretches)
                rich = r;
        if (m_y + h <= Limit() || !rich) {
            Draw(band, m_y);
            m_y += h;
            return;
        }
        // The rich text goes on over as many pages as it needs, cut between two lines.
        Draw(band, m_y, rich);
        const int total = rich->PrintHeight();
        for (int offset = 0; offset < total;) {
            int part = rich->BreakHeight(offset, int(Limit() - m_y - rich->Top));
            if (part <= 0 && m_y > m_pageTop) {
                StartPage(true);
                continue;
            }
            if (part <= 0)
                part = int(Limit() - m_y - rich->Top);
            m_painter.save();
            m_painter.translate(m_left + rich->Left, m_top + m_y + rich->Top - offset);
            rich->Document()->drawContents(&m_painter, QRectF(0, offset, rich->Width, part));
            m_painter.restore();
            offset += part;
            m_y += rich->Top + part;
            if (offset < total)
                StartPage(true);
        }
    }

    void Draw(const TReportBand &band, double y, const TReportRichText *skip = nullptr)
    {
        for (const auto &item : band.Items())
            if (item->Enabled && item.get() != skip)
                DrawItem(*item, QRectF(m_left + item->Left, m_top + y + item->Top, item->Width, item->Height));
    }

    void DrawItem(TReportItem &item, const QRectF &box)
    {
        QPainter &p = m_painter;
        if (auto *l = dynamic_cast<const TReportLabel *>(&item)) {
            if (l->BackColor.isValid())
                p.fillRect(box, l->BackColor);
            p.setFont(l->Font());
            p.setPen(l->Color);
            // A page number makes the text longer than the label was sized for.
            const QString text = l->ShowsPageNumber ? l->Text() + QString::number(m_page) : l->Text();
            const QRectF room = l->ShowsPageNumber ? box.adjusted(0, 0, 200, 0) : box;
            if (!text.isEmpty())
                p.drawText(room, int(l->Alignment() | Qt::AlignTop | Qt::TextSingleLine), text);
        } else if (auto *s = dynamic_cast<const TReportShape *>(&item)) {
            p.setPen(s->PenWidth > 0 ? QPen(s->PenColor, s->PenWidth) : QPen(Qt::NoPen));
            p.setBrush(s->BrushColor.isValid() ? QBrush(s->BrushColor) : QBrush(Qt::NoBrush));
            // Lines inside the box.
            const double h = s->PenWidth / 2.0;
            const QRectF inner = box.adjusted(h, h, -h, -h);
            if (s->Kind == TShapeKind::Rectangle)
                p.drawRect(inner);
            else if (s->Kind == TShapeKind::RoundRect)
                p.drawRoundedRect(inner, 8, 8);
            else if (s->Kind == TShapeKind::HorzLine)
                p.drawLine(QLineF(box.left(), box.center().y(), box.right(), box.center().y()));
            else
                p.drawLines({QLineF(box.left(), inner.top(), box.right(), inner.top()),
                             QLineF(box.left(), inner.bottom(), box.right(), inner.bottom())});
        } else if (auto *m = dynamic_cast<const TReportMemo *>(&item)) {
            p.setFont(m->Font);
            p.setPen(m->Color);
            if (m->WordWrap) {
                p.drawText(box, int(m->Alignment | Qt::TextWordWrap), m->Lines.join(QLatin1Char('\n')));
            } else {
                const double lineHeight = QFontMetricsF(m->Font, ReportMeasureDevice()).height();
                double ly = box.top();
                for (const QString &line : m->Lines) {
                    p.drawText(QRectF(box.left(), ly, box.width(), lineHeight), int(m->Alignment), line);
                    ly += lineHeight;
                }
            }
        } else if (auto *img = dynamic_cast<const TReportImage *>(&item)) {
            if (img->Visible && !img->Picture().isNull())
                p.drawImage(box, img->Picture());
        } else if (auto *rich = dynamic_cast<const TReportRichText *>(&item)) {
            QTextDocument *doc = rich->Document();
            doc->documentLayout()->setPaintDevice(ReportMeasureDevice());
            doc->setTextWidth(rich->Width);
            p.save();
            p.translate(box.topLeft());
            doc->drawContents(&p, QRectF(0, 0, rich->Width, rich->PrintHeight()));
            p.restore();
        } else if (auto *c = dynamic_cast<TReportChart *>(&item); c && c->HasChart()) {
            TChart &chart = c->Chart();
            // At the printable's size, as the report draws it.
            if (chart.size() != box.size().toSize())
                chart.resize(box.size().toSize());
            chart.LayOutNow();
            if (c->PrintAsBitmap)
                p.drawImage(box, chart.ToImage(box.size().toSize() * 2));
            else
                chart.render(&p, box, chart.rect());
        }
    }

    TReport &m_report;
    QPdfWriter m_writer;
    QPainter m_painter;
    double m_left = 0, m_top = 0, m_pageHeight = 0, m_footerHeight = 0;
    double m_y = 0, m_pageTop = 0;
    int m_page = 0;
};

} // namespace

void BarePdf(TReport &report, const QString &path)
{
    TBarePages(report, path).Run();
}
