#include "Report.h"

#include "Chart.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace {

constexpr int kDotsPerMeter96 = 3780;   // 96 dots per inch

} // namespace

QPaintDevice *ReportMeasureDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(kDotsPerMeter96);
        image.setDotsPerMeterY(kDotsPerMeter96);
        return image;
    }();
    return &device;
}

// ---- Printables ----

TReportItem::TReportItem(int left, int top, int width, int height)
    : Left(left), Top(top), Width(width), Height(height)
{
}

TReportLabel::TReportLabel(int left, int top, const QString &text, const QFont &font)
    : TReportItem(left, top, 0, 0), m_text(text), m_font(font)
{
    Resize();
}

void TReportLabel::SetText(const QString &text)
{
    m_text = text;
    Resize();
}

void TReportLabel::SetFont(const QFont &font)
{
    m_font = font;
    Resize();
}

void TReportLabel::SetFixedWidth(int width, Qt::Alignment alignment)
{
    m_autoSize = false;
    m_alignment = alignment;
    Width = width;
    Resize();
}

void TReportLabel::Resize()
{
    const QFontMetricsF fm(m_font, ReportMeasureDevice());
    Height = int(std::ceil(fm.height()));
    if (m_autoSize)
        Width = int(std::ceil(fm.horizontalAdvance(m_text)));
}

void TReportLabel::Paint(QPainter &painter) const
{
    const QRectF box(Left, Top, Width, Height);
    if (BackColor.isValid())
        painter.fillRect(box, BackColor);
    const QString text = ShowsPageNumber ? m_text + QString::number(PageNumber) : m_text;
    if (text.isEmpty())
        return;
    painter.setFont(m_font);
    painter.setPen(Color);
    // An autosized label may still be a little narrow for a text printed with a page number.
    const QRectF room = m_autoSize ? QRectF(Left, Top, Width + 200, Height) : box;
    painter.drawText(room, int(m_alignment | Qt::AlignTop | Qt::TextSingleLine), text);
}

TReportShape::TReportShape(TShapeKind kind, int left, int top, int width, int height, int penWidth)
    : TReportItem(left, top, width, height), Kind(kind), PenWidth(penWidth)
{
}

void TReportShape::Paint(QPainter &painter) const
{
    QPen pen(PenColor);
    pen.setWidthF(PenWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(PenWidth > 0 ? pen : QPen(Qt::NoPen));
    painter.setBrush(BrushColor.isValid() ? QBrush(BrushColor) : QBrush(Qt::NoBrush));
    const double h = PenWidth / 2.0;
    switch (Kind) {
    case TShapeKind::Rectangle:
        painter.drawRect(QRectF(Left + h, Top + h, Width - PenWidth, Height - PenWidth));
        break;
    case TShapeKind::RoundRect:
        painter.drawRoundedRect(QRectF(Left + h, Top + h, Width - PenWidth, Height - PenWidth), 8, 8);
        break;
    case TShapeKind::HorzLine:
        painter.drawLine(QPointF(Left, Top + Height / 2.0), QPointF(Right(), Top + Height / 2.0));
        break;
    case TShapeKind::TopAndBottom:
        painter.drawLine(QPointF(Left, Top + h), QPointF(Right(), Top + h));
        painter.drawLine(QPointF(Left, Bottom() - h), QPointF(Right(), Bottom() - h));
        break;
    }
}

TReportMemo::TReportMemo(int left, int top, int width, int height, const QFont &font)
    : TReportItem(left, top, width, height), Font(font)
{
}

void TReportMemo::Paint(QPainter &painter) const
{
    if (Lines.isEmpty())
        return;
    painter.save();
    painter.setClipRect(QRect(Left, Top, Width, Height));
    painter.setFont(Font);
    painter.setPen(Color);
    const QFontMetricsF fm(Font, ReportMeasureDevice());
    if (WordWrap) {
        painter.drawText(QRectF(Left, Top, Width, Height), int(Alignment | Qt::AlignTop | Qt::TextWordWrap),
                         Lines.join(QLatin1Char('\n')));
    } else {
        double y = Top;
        for (const QString &line : Lines) {
            painter.drawText(QRectF(Left, y, Width, fm.height()), int(Alignment | Qt::AlignTop | Qt::TextSingleLine),
                             line);
            y += fm.height();
        }
    }
    painter.restore();
}

TReportRichText::TReportRichText(int left, int top, int width, int height)
    : TReportItem(left, top, width, height)
{
    SetDocument(nullptr);
}

TReportRichText::~TReportRichText() = default;

void TReportRichText::SetDocument(const QTextDocument *source)
{
    m_doc.reset(source ? source->clone() : new QTextDocument);
    m_doc->documentLayout()->setPaintDevice(ReportMeasureDevice());
    m_doc->setDocumentMargin(0);
    m_doc->setTextWidth(Width);
}

void TReportRichText::SetPointSize(double points)
{
    QTextCursor cursor(m_doc.get());
    cursor.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setFontPointSize(points);
    cursor.mergeCharFormat(f);
}

int TReportRichText::PrintHeight() const
{
    m_doc->setTextWidth(Width);
    if (!Stretches)
        return Height;
    return qMax(Height, int(std::ceil(m_doc->size().height())));
}

void TReportRichText::Paint(QPainter &painter) const
{
    PaintPart(painter, 0, PrintHeight());
}

void TReportRichText::PaintPart(QPainter &painter, int offset, int height) const
{
    painter.save();
    painter.translate(Left, Top - offset);
    const QRectF clip(0, offset, Width, height);
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette.setColor(QPalette::Text, Qt::black);
    m_doc->documentLayout()->draw(&painter, context);
    painter.restore();
}

int TReportRichText::BreakHeight(int offset, int room) const
{
    const int total = PrintHeight();
    if (total - offset <= room)
        return total - offset;
    int best = 0;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        const QRectF r = m_doc->documentLayout()->blockBoundingRect(b);
        const QTextLayout *layout = b.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double top = r.top() + line.y();
            const double bottom = top + line.height();
            if (top < offset)
                continue;
            if (bottom - offset > room)
                return best;
            best = int(std::ceil(bottom)) - offset;
        }
    }
    return best;
}

TReportImage::TReportImage(int left, int top, int width, int height)
    : TReportItem(left, top, width, height)
{
}

void TReportImage::SetPicture(const QImage &picture)
{
    m_picture = picture;
    if (AutoSize && !m_picture.isNull()) {
        Width = m_picture.width();
        Height = m_picture.height();
    }
}

void TReportImage::Paint(QPainter &painter) const
{
    if (!Visible || m_picture.isNull())
        return;
    painter.save();
    painter.setClipRect(QRect(Left, Top, Width, Height));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (Stretch) {
        painter.drawImage(QRectF(Left, Top, Width, Height), m_picture);
    } else {
        QPointF at(Left, Top);
        if (Center)
            at += QPointF((Width - m_picture.width()) / 2.0, (Height - m_picture.height()) / 2.0);
        painter.drawImage(at, m_picture);
    }
    painter.restore();
}

TReportChart::TReportChart(int left, int top, int width, int height)
    : TReportItem(left, top, width, height)
{
}

TReportChart::~TReportChart()
{
    delete m_chart;
}

TChart &TReportChart::Chart()
{
    if (!m_chart) {
        m_chart = new TChart;
        // Shown off screen, so a new size lays the chart out at once.
        m_chart->setAttribute(Qt::WA_DontShowOnScreen);
        // Never keeps the program running after its main window closed.
        m_chart->setAttribute(Qt::WA_QuitOnClose, false);
        m_chart->setFrameShape(QFrame::NoFrame);
        m_chart->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_chart->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The chart's minimum for its axes and title would keep a small printable's chart
        // larger than its box, and the copy would then be drawn shrunk inside it.
        m_chart->chart()->setMinimumSize(1, 1);
        m_chart->setMinimumSize(1, 1);
        m_chart->resize(Width, Height);
        m_chart->show();
    }
    return *m_chart;
}

void TReportChart::Paint(QPainter &painter) const
{
    if (!m_chart)
        return;
    if (m_chart->size() != QSize(Width, Height))
        m_chart->resize(Width, Height);
    // The chart lays itself out on a posted request; the copy is drawn right away.
    m_chart->LayOutNow();
    if (PrintAsBitmap) {
        // Drawn at twice the size so the picture stays sharp on paper.
        painter.drawImage(QRectF(Left, Top, Width, Height), m_chart->ToImage(QSize(Width * 2, Height * 2)));
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    m_chart->render(&painter, QRectF(Left, Top, Width, Height), m_chart->rect());
    painter.restore();
}

// ---- Bands ----

TReportBand::TReportBand(TBandKind kind, int height)
    : Kind(kind), Height(height)
{
}

TReportLabel *TReportBand::AddLabel(int left, int top, const QString &text, const QFont &font)
{
    return Add<TReportLabel>(left, top, text, font);
}

int TReportBand::PrintHeight() const
{
    int h = Height;
    for (const auto &item : m_items)
        if (item->Enabled && item->PrintHeight() > item->Height)
            h = qMax(h, item->Top + item->PrintHeight());
    return h;
}

// ---- Page building ----

namespace {

class TPageBuilder
{
public:
    TPageBuilder(TReport &report, TReportCanvas &canvas)
        : m_report(report), m_canvas(canvas)
    {
        const QSizeF printable = report.PrintableSize();
        m_pageHeight = printable.height();
        m_origin = QPointF(report.MarginsMm.left() / 25.4 * kReportDpi, report.MarginsMm.top() / 25.4 * kReportDpi);
        for (const auto &b : report.Bands())
            if (b->Kind == TBandKind::PageFooter && b->Enabled)
                m_footerHeight += b->Height;
    }

    int Run()
    {
        StartPage();
        for (const auto &b : m_report.Bands()) {
            if (b->Kind == TBandKind::PageHeader || b->Kind == TBandKind::PageFooter)
                continue;
            const int passes = b->Kind == TBandKind::Loop ? b->PrintCount : 1;
            for (int pass = 0; pass < passes; ++pass)
                PrintWithChildren(*b);
        }
        FinishPage();
        m_canvas.Finish();
        return m_page;
    }

private:
    double Limit() const { return m_pageHeight - m_footerHeight; }

    void StartPage()
    {
        FinishPage();
        m_painter = m_canvas.NewPage();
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

    void FinishPage()
    {
        if (!m_painter)
            return;
        double y = m_pageHeight - m_footerHeight;
        for (const auto &b : m_report.Bands()) {
            if (b->Kind != TBandKind::PageFooter || !b->Enabled)
                continue;
            Draw(*b, y);
            y += b->Height;
        }
        m_painter = nullptr;
    }

    void Draw(const TReportBand &band, double y, const TReportRichText *cut = nullptr)
    {
        m_painter->save();
        m_painter->translate(m_origin.x(), m_origin.y() + y);
        for (const auto &item : band.Items()) {
            if (!item->Enabled || item.get() == cut)
                continue;
            if (auto *label = dynamic_cast<const TReportLabel *>(item.get()))
                label->PageNumber = m_page;
            item->Paint(*m_painter);
        }
        m_painter->restore();
    }

    void PrintWithChildren(TReportBand &band)
    {
        if (!band.Enabled)
            return;
        bool print = true;
        if (band.BeforePrint)
            band.BeforePrint(print);
        if (print)
            Place(band);
        if (band.AfterPrint)
            band.AfterPrint();
        if (band.ChildBand)
            PrintWithChildren(*band.ChildBand);
    }

    void Place(TReportBand &band)
    {
        if (band.ForceNewPage && m_y > m_pageTop)
            StartPage();
        const int h = band.PrintHeight();
        if (m_y + h > Limit() && m_y > m_pageTop)
            StartPage();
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
        int offset = 0;
        while (offset < total) {
            int part = rich->BreakHeight(offset, int(Limit() - m_y - rich->Top));
            if (part <= 0) {
                if (m_y <= m_pageTop) // not even one line fits on an empty page: cut inside it
                    part = int(Limit() - m_y - rich->Top);
                else {
                    StartPage();
                    continue;
                }
            }
            m_painter->save();
            m_painter->translate(m_origin.x(), m_origin.y() + m_y);
            rich->PaintPart(*m_painter, offset, part);
            m_painter->restore();
            offset += part;
            m_y += rich->Top + part;
            if (offset < total)
                StartPage();
        }
    }

    TReport &m_report;
    TReportCanvas &m_canvas;
    QPainter *m_painter = nullptr;
    QPointF m_origin;
    double m_pageHeight = 0;
    double m_footerHeight = 0;
    double m_y = 0;
    double m_pageTop = 0;
    int m_page = 0;
};

} // namespace

// ---- The report ----

TReport::TReport() = default;
TReport::~TReport() = default;

TReportBand *TReport::AddBand(TBandKind kind, int height)
{
    m_bands.push_back(std::make_unique<TReportBand>(kind, height));
    return m_bands.back().get();
}

TReportBand *TReport::AddChildBand(TReportBand *parent, int height, bool newPage)
{
    m_children.push_back(std::make_unique<TReportBand>(TBandKind::Child, height));
    TReportBand *child = m_children.back().get();
    child->ForceNewPage = newPage;
    parent->ChildBand = child;
    return child;
}

QSizeF TReport::PageSizePixels() const
{
    const QSizeF inches = PageSize.size(QPageSize::Inch);
    return QSizeF(inches.width() * kReportDpi, inches.height() * kReportDpi);
}

QSizeF TReport::PrintableSize() const
{
    const QSizeF page = PageSizePixels();
    const double k = kReportDpi / 25.4;
    return QSizeF(page.width() - (MarginsMm.left() + MarginsMm.right()) * k,
                  page.height() - (MarginsMm.top() + MarginsMm.bottom()) * k);
}

int TReport::Render(TReportCanvas &canvas)
{
    if (BeforePrint)
        BeforePrint();
    TPageBuilder builder(*this, canvas);
    return builder.Run();
}
