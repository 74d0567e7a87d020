/*
 * Lays out a banded report and paints it page by page onto a canvas. Every font size and text
 * layout is measured against one fixed 96-dpi image, so sizes do not depend on the screen. Each
 * printable paints itself in its band's coordinates and adds boxes for the text or picture it
 * drew. The page builder moves both to page coordinates and appends the boxes, stamped with their
 * page, to the report's Drawn list. Rich texts in fixed boxes shrink in steps of 0.05 until they
 * fit or their smallest letters reach 6 points. Stretching rich texts are instead cut between
 * lines and continued over pages.
 */
#include "Report.h"

#include "Chart.h"
#include "platform/core/TextCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// QImage keeps its resolution per meter, so the 96 dpi used for all measuring is given here in
// those units.
constexpr int kDotsPerMeter96 = 3780;   // 96 dots per inch

} // namespace

// The one shared measuring device. It is a function-local static, built on the first call and
// returned by pointer to every font metric and document layout in this file, so all of them
// measure alike.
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

namespace {
// Keeps the font when the text fits the width. Otherwise it tries sizes 0.5 points smaller down to
// max(6, 75% of the size) and, failing that, elides at the floor. Example: at 12 pt the tries are
// 11.5, 11, … 9; at 7 pt the floor is 6.
TFittedText FitSize(const QString &text, const QFont &font, double width)
{
    TFittedText fitted{font, text, QFontMetricsF(font, ReportMeasureDevice()).horizontalAdvance(text)};
    if (fitted.Width <= width)
        return fitted;
    // A font given in pixels reports a point size of -1 and is treated as 10 pt; setting a point
    // size below then replaces the pixel size.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    const double smallest = qMax(6.0, size * 0.75);
    // The 1e-9 lets the floor itself be tried despite rounding in the repeated subtraction.
    for (double points = size - 0.5; points >= smallest - 1e-9; points -= 0.5) {
        fitted.Font.setPointSizeF(points);
        fitted.Width = QFontMetricsF(fitted.Font, ReportMeasureDevice()).horizontalAdvance(text);
        if (fitted.Width <= width)
            return fitted;
    }
    // The loop stops short of the floor when it is not a multiple of 0.5 below the size. Example:
    // 10.3 pt tries 9.8 … 7.8, while the floor is 7.725. The floor is set here, and the text is
    // elided on the right to the width.
    fitted.Font.setPointSizeF(smallest);
    const QFontMetricsF fm(fitted.Font, ReportMeasureDevice());
    fitted.Text = fm.elidedText(text, Qt::ElideRight, width);
    fitted.Width = fm.horizontalAdvance(fitted.Text);
    return fitted;
}
} // namespace

// Shift is the drop of the fitted font's ascent below the original's, so a shrunk text sits on the
// original baseline. Example: ascents 11 and 9 give a shift of 2, and the text is drawn 2 pixels
// lower.
TFittedText FitText(const QString &text, const QFont &font, double width)
{
    TFittedText fitted = FitSize(text, font, width);
    fitted.Shift = QFontMetricsF(font, ReportMeasureDevice()).ascent()
                   - QFontMetricsF(fitted.Font, ReportMeasureDevice()).ascent();
    return fitted;
}

// ---- Printables ----

TReportItem::TReportItem(int left, int top, int width, int height)
    : Left(left), Top(top), Width(width), Height(height)
{
}

// Resize gives the label its height from the font and, while it sizes itself, its width from the
// text.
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

// Turns self-sizing off for good: Width stays as given and the alignment only matters from now on,
// in TextBox; Resize then only refreshes Height.
void TReportLabel::SetFixedWidth(int width, Qt::Alignment alignment)
{
    m_autoSize = false;
    m_alignment = alignment;
    Width = width;
    Resize();
}

void TReportLabel::SetMaxWidth(int width)
{
    m_maxWidth = width;
    Resize();
}

// Height is the font's line height rounded up. A self-sizing label's width comes from its text
// without any page number and is capped by m_maxWidth when that is positive.
void TReportLabel::Resize()
{
    const QFontMetricsF fm(m_font, ReportMeasureDevice());
    Height = int(std::ceil(fm.height()));
    if (m_autoSize) {
        Width = int(std::ceil(fm.horizontalAdvance(m_text)));
        if (m_maxWidth > 0)
            Width = qMin(Width, m_maxWidth);
    }
}

// PageNumber is set by the page builder just before painting, so the number shown is the current
// page's.
TFittedText TReportLabel::Printed() const
{
    const QString text = ShowsPageNumber ? m_text + QString::number(PageNumber) : m_text;
    // A self-sizing label without a limit takes the room its text needs, page number included.
    const double room = !m_autoSize ? Width : m_maxWidth > 0 ? m_maxWidth : std::numeric_limits<double>::max();
    return FitText(text, m_font, room);
}

// Only a fixed-width label aligns its text inside Width. Example: Left 100, Width 200, printed
// width 150 gives x 150 when right-aligned and 125 when centered.
QRectF TReportLabel::TextBox(const TFittedText &printed) const
{
    double x = Left;
    if (!m_autoSize && (m_alignment & Qt::AlignRight))
        x = Right() - printed.Width;
    else if (!m_autoSize && (m_alignment & Qt::AlignHCenter))
        x = Left + (Width - printed.Width) / 2.0;
    // A shrunk text stands on the line the label's own font stands on.
    return QRectF(x, Top + printed.Shift, printed.Width,
                  QFontMetricsF(printed.Font, ReportMeasureDevice()).height());
}

// The background fills the label's own rectangle, while the text is placed by TextBox at its top
// left and is not clipped to that rectangle.
void TReportLabel::Paint(QPainter &painter) const
{
    if (BackColor.isValid())
        painter.fillRect(QRectF(Left, Top, Width, Height), BackColor);
    const TFittedText printed = Printed();
    if (printed.Text.isEmpty())
        return;
    painter.setFont(printed.Font);
    painter.setPen(Color);
    painter.drawText(TextBox(printed), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip),
                     printed.Text);
}

// Whitespace-only text adds no box; the page field is 0 here and is filled in when the page
// builder records the box.
void TReportLabel::AddDrawnBoxes(QList<TDrawnBox> &boxes) const
{
    const TFittedText printed = Printed();
    if (!printed.Text.trimmed().isEmpty())
        boxes.append({0, TextBox(printed), printed.Text, this});
}

TReportShape::TReportShape(TShapeKind kind, int left, int top, int width, int height, int penWidth)
    : TReportItem(left, top, width, height), Kind(kind), PenWidth(penWidth)
{
}

// Outlines are inset by half the pen so the stroke stays inside the item. Example: Left 10, Width
// 100, pen 4 draws a rectangle from 12 to 108 whose stroke covers 10 to 110. A zero pen draws no
// outline, because Qt would treat width 0 as a one-pixel cosmetic pen.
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

// Clipped to the memo's box. Wrapped memos draw all lines joined by newlines as one wrapped text;
// others give each line one row of font height, and rows past the box are cut by the clip.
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

// Follows the same layout as Paint. Each box is intersected with the memo's rectangle, so rows
// below it are dropped and a partly shown row is trimmed. An unwrapped row takes its horizontal
// extent from the aligned text and the full row height.
void TReportMemo::AddDrawnBoxes(QList<TDrawnBox> &boxes) const
{
    const QRectF box(Left, Top, Width, Height);
    const QFontMetricsF fm(Font, ReportMeasureDevice());
    auto add = [&](const QRectF &r, const QString &text) {
        const QRectF seen = r & box;
        if (!seen.isEmpty() && !text.trimmed().isEmpty())
            boxes.append({0, seen, text, this});
    };
    if (WordWrap) {
        const QString text = Lines.join(QLatin1Char('\n'));
        add(fm.boundingRect(box, int(Alignment | Qt::AlignTop | Qt::TextWordWrap), text), text);
        return;
    }
    double y = Top;
    for (const QString &line : Lines) {
        const QRectF r = fm.boundingRect(QRectF(Left, y, Width, fm.height()),
                                         int(Alignment | Qt::AlignTop | Qt::TextSingleLine), line);
        add(QRectF(r.left(), y, r.width(), fm.height()), line);
        y += fm.height();
    }
}

// Starts from an empty document, so m_doc is set from construction on.
TReportRichText::TReportRichText(int left, int top, int width, int height)
    : TReportItem(left, top, width, height)
{
    SetDocument(nullptr);
}

TReportRichText::~TReportRichText() = default;

namespace {

// The content's first count characters as a document of their own, with the content's fonts,
// text options and the pictures they show.
std::unique_ptr<QTextDocument> FirstPart(const QTextDocument &content, int count)
{
    // The part keeps the content's defaults, so text without formats of its own looks the same.
    auto part = std::make_unique<QTextDocument>();
    part->setDefaultFont(content.defaultFont());
    part->setDefaultTextOption(content.defaultTextOption());
    part->setDefaultStyleSheet(content.defaultStyleSheet());
    // Selecting changes nothing in the content.
    QTextCursor from(const_cast<QTextDocument *>(&content));
    // A new cursor stands at position 0, so this selects the first count characters.
    from.setPosition(count, QTextCursor::KeepAnchor);
    QTextCursor(part.get()).insertFragment(from.selection());
    part->rootFrame()->setFrameFormat(content.rootFrame()->frameFormat());
    QSet<QString> pictures;
    // Pictures are referenced by name; each picture resource the content holds is copied once into
    // the part, so the part draws the same pictures.
    for (QTextBlock b = part->begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat() || pictures.contains(f.toImageFormat().name()))
                continue;
            const QString name = f.toImageFormat().name();
            pictures.insert(name);
            const QVariant picture = content.resource(QTextDocument::ImageResource, QUrl(name));
            if (picture.isValid())
                part->addResource(QTextDocument::ImageResource, QUrl(name), picture);
        }
    return part;
}

} // namespace

// Any change of document drops the cached fitted layout. A missing source gives an empty document;
// stretching texts and short ones are cloned whole, while longer fixed-box texts keep only their
// first kBoxCharacters.
void TReportRichText::SetDocument(const QTextDocument *source)
{
    m_shown.reset();
    if (!source)
        m_doc = std::make_unique<QTextDocument>();
    else if (Stretches || source->characterCount() <= kBoxCharacters)
        m_doc.reset(source->clone());
    else // a box shows a few lines of a text this long; copying all of it would cost the most
        m_doc = FirstPart(*source, kBoxCharacters);
    // No margin, so the text starts at the box's corner and heights are those of the lines alone.
    m_doc->setDocumentMargin(0);
}

// Merges a point size into every character, keeping the rest of each character's format, and drops
// the cached fitted layout.
void TReportRichText::SetPointSize(double points)
{
    m_shown.reset();
    QTextCursor cursor(m_doc.get());
    cursor.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setFontPointSize(points);
    cursor.mergeCharFormat(f);
}

namespace {

void LayOut(QTextDocument &doc, double width)
{
    // Lays the document out against the shared measuring device, so its line breaks match the
    // measured widths; setting the text width lays it out at that width.
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    if (layout->paintDevice() != ReportMeasureDevice())
        layout->setPaintDevice(ReportMeasureDevice());
    doc.setDocumentMargin(0);
    doc.setTextWidth(width);
}

// The result of LayOutPart; it owns the document it laid out, which the caller may keep for
// drawing.
struct TLaidPart {
    std::unique_ptr<QTextDocument> Doc;
    double Height = 0;       // the bottom of the last line that fits
    double FirstLine = 0;    // the bottom of the first line
    int Lines = 0;           // the lines that fit
    int End = 0;             // the position after the last line that fits
    bool Whole = false;      // the whole content fits
};

// Lays out as much of the content as the room can show at the width. Laying out a long
// paragraph costs far more than in proportion to its length, so only a first part is laid out,
// doubled until a line beyond the room follows the line the part ends in (that one may break
// otherwise than the content's), or the whole content when it is short.
TLaidPart LayOutPart(const QTextDocument &content, double width, double room, int &count)
{
    // count is both in and out: the caller keeps it across calls, so a later scale starts from the
    // part size already found. Example: with 1024 characters all fitting in the room, no line is
    // beyond, so 2048 are tried next.
    const int length = content.characterCount() - 1;   // the last paragraph's end is no character
    for (;;) {
        TLaidPart part;
        const bool all = count >= length;
        part.Doc = all ? std::unique_ptr<QTextDocument>(content.clone()) : FirstPart(content, count);
        LayOut(*part.Doc, width);
        bool beyond = false, beyondIsLast = false;
        for (QTextBlock b = part.Doc->begin(); b.isValid() && !beyond; b = b.next()) {
            const double top = part.Doc->documentLayout()->blockBoundingRect(b).top();
            const QTextLayout *layout = b.layout();
            for (int i = 0; layout && i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const double bottom = top + line.y() + line.height();
                // FirstLine is taken before the room check, so it is known even when not one line
                // fits.
                if (part.FirstLine == 0)
                    part.FirstLine = bottom;
                if (bottom > room) {
                    beyond = true;
                    // A line beyond the room that ends the part does not settle the matter, since
                    // the cut may have broken it differently from the full content.
                    beyondIsLast = !b.next().isValid() && i == layout->lineCount() - 1;
                    break;
                }
                part.Height = bottom;
                part.End = b.position() + line.textStart() + line.textLength();
                ++part.Lines;
            }
        }
        // The search ends when the whole content was laid out or a line beyond the room lies
        // inside the part; Whole holds only when nothing at all lay beyond.
        if (all || (beyond && !beyondIsLast)) {
            part.Whole = all && !beyond;
            return part;
        }
        count *= 2;
    }
}

// How far a box's text may shrink: its smallest letters not below 6 points.
double SmallestScale(const QTextDocument &doc)
{
    // Fragments without a point size use the default font's; pixel-sized fonts report none and are
    // skipped. Example: smallest 8 pt gives 0.75, 12 pt gives 0.5, and 5 pt gives 1, so no
    // shrinking at all.
    double smallest = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            double points = it.fragment().charFormat().fontPointSize();
            if (points <= 0)
                points = doc.defaultFont().pointSizeF();
            if (points > 0 && (smallest == 0 || points < smallest))
                smallest = points;
        }
    return smallest > 0 ? std::min(6.0 / smallest, 1.0) : 1.0;
}

} // namespace

const TReportRichText::TShown &TReportRichText::Shown() const
{
    // The fitted layout is cached per box size; SetDocument and SetPointSize clear it.
    if (m_shown && m_shown->ForWidth == Width && m_shown->ForHeight == Height)
        return *m_shown;
    int count = 1024;
    double scale = 1;
    // Shrinking works by laying out at Width/scale and Height/scale and drawing at scale. Example:
    // at 0.8 a 400×200 box is laid out as 500×250. The floor comes from the first part laid out.
    TLaidPart part = LayOutPart(*m_doc, Width, Height, count);
    const double smallest = SmallestScale(*part.Doc);
    while (!part.Whole && scale > smallest + 1e-9) {
        scale = std::max(smallest, scale - 0.05);
        part = LayOutPart(*m_doc, Width / scale, Height / scale, count);
    }
    // Not one line fits even so (a large picture or heading): smaller, until the first does.
    for (int k = 0; k < 8 && part.Lines == 0 && part.FirstLine > 0; ++k) {
        scale *= Height / scale / part.FirstLine * 0.999;
        part = LayOutPart(*m_doc, Width / scale, Height / scale, count);
    }
    // The lines left out are not kept: what is drawn then holds only the lines shown, so
    // nothing of them stands in a PDF unseen under the clip.
    if (!part.Whole && part.Lines > 0) {
        part.Doc = FirstPart(*part.Doc, part.End);
        LayOut(*part.Doc, Width / scale);
    }
    m_shown = std::make_unique<TShown>();
    m_shown->Scale = scale;
    // A whole text may use all the room in layout units; a cut one ends at the bottom of its last
    // fitting line, so the clip stops right below it.
    m_shown->Height = part.Whole ? Height / scale : part.Height;
    m_shown->Doc = std::move(part.Doc);
    m_shown->ForWidth = Width;
    m_shown->ForHeight = Height;
    return *m_shown;
}

QTextDocument &TReportRichText::LaidOut() const
{
    // Lays out the document at the box width, unscaled, on each call; the stretching paths and
    // BreakHeight read this layout.
    LayOut(*m_doc, Width);
    return *m_doc;
}

int TReportRichText::PrintHeight() const
{
    // A fixed box prints at its own height; a stretching one grows to its laid-out height rounded
    // up but never below Height.
    if (!Stretches)
        return Height;
    return qMax(Height, int(std::ceil(LaidOut().size().height())));
}

namespace {

// The part of a laid-out document inside the clip, scaled and moved to where it prints.
void DrawDocument(QPainter &painter, const QTextDocument &doc, const QRectF &clip, double scale, const QPointF &to)
{
    painter.save();
    // The clip's top is moved to the target point. Example: scale 1, clip top 500 and target y 40
    // draw document y 500 at y 40. The clip is set after scaling, so it is in document units.
    painter.translate(to.x(), to.y() - clip.top() * scale);
    painter.scale(scale, scale);
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    // Text without a color of its own prints black, whatever the application palette is.
    context.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace

void TReportRichText::Paint(QPainter &painter) const
{
    // The whole stretched height at once; when the text goes on over pages, the page builder draws
    // its parts with PaintPart instead.
    if (Stretches) {
        PaintPart(painter, 0, PrintHeight());
        return;
    }
    const TShown &shown = Shown();
    DrawDocument(painter, *shown.Doc, QRectF(0, 0, Width / shown.Scale, shown.Height), shown.Scale, QPointF(Left, Top));
}

void TReportRichText::PaintPart(QPainter &painter, int offset, int height) const
{
    // offset and height are in document pixels, unscaled, as BreakHeight returns them.
    DrawDocument(painter, LaidOut(), QRectF(0, offset, Width, height), 1.0, QPointF(Left, Top));
}

namespace {

// The lines of a laid-out document inside the clip, scaled and moved to where they print.
void AddLines(QList<TDrawnBox> &boxes, const QTextDocument &doc, const QRectF &clip, double scale,
              const QPointF &to, const TReportItem *item)
{
    // Boxes map through the same translate and scale as DrawDocument, so they cover the drawn
    // lines. The walk ends at the first line whose top reaches the clip's bottom; lines above the
    // clip give empty intersections and are skipped.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QPointF at = doc.documentLayout()->blockBoundingRect(b).topLeft();
        const QTextLayout *layout = b.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (at.y() + line.y() >= clip.bottom())
                return;
            const QString text = b.text().mid(line.textStart(), line.textLength());
            const QRectF seen = line.naturalTextRect().translated(at) & clip;
            if (!seen.isEmpty() && !text.trimmed().isEmpty())
                boxes.append({0,
                              QRectF(to.x() + seen.left() * scale, to.y() + (seen.top() - clip.top()) * scale,
                                     seen.width() * scale, seen.height() * scale),
                              text, item});
        }
    }
}

} // namespace

void TReportRichText::AddDrawnBoxes(QList<TDrawnBox> &boxes) const
{
    // Mirrors Paint, so the recorded boxes match what was drawn.
    if (Stretches) {
        AddDrawnBoxes(boxes, 0, PrintHeight());
        return;
    }
    const TShown &shown = Shown();
    AddLines(boxes, *shown.Doc, QRectF(0, 0, Width / shown.Scale, shown.Height), shown.Scale, QPointF(Left, Top),
             this);
}

void TReportRichText::AddDrawnBoxes(QList<TDrawnBox> &boxes, int offset, int height) const
{
    AddLines(boxes, LaidOut(), QRectF(0, offset, Width, height), 1.0, QPointF(Left, Top), this);
}

int TReportRichText::BreakHeight(int offset, int room) const
{
    // PrintHeight lays out m_doc at the box width first, so the line positions read below belong
    // to the current width. If the rest fits, all of it is returned.
    const int total = PrintHeight();
    if (total - offset <= room)
        return total - offset;
    // Returns the height from offset to the bottom, rounded up, of the last whole line that fits;
    // it is 0 when not even one does. Example: offset 0, room 100, bottoms 30, 60, 90, 120 give
    // 90, and the next call starts at 90.
    int best = 0;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        const QRectF r = m_doc->documentLayout()->blockBoundingRect(b);
        const QTextLayout *layout = b.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double top = r.top() + line.y();
            const double bottom = top + line.height();
            // Lines starting above the offset were printed before.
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
    // With AutoSize the item takes the picture's pixel size; a null picture leaves the size as it
    // was.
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
    // Stretch fills the box whatever the picture's proportions; otherwise the picture keeps its
    // pixel size, at the corner or centered, and is clipped to the box.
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

void TReportImage::FitToBox(int boxWidth, int boxHeight)
{
    // The picture's own size is measured by sizing the item to it through SetPicture.
    Stretch = false;
    Center = false;
    AutoSize = true;
    SetPicture(m_picture);
    const int w = Width, h = Height;
    AutoSize = false;
    Stretch = true;
    if (w <= 0 || h <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return;
    // Divides by the larger ratio, so the picture fits the box with its proportions kept. Example:
    // 800×600 into 400×400 gives a factor of 2 and 400×300; 100×50 gives 0.25 and is enlarged to
    // 400×200. The position is unchanged.
    const float factor = std::max(float(w) / float(boxWidth), float(h) / float(boxHeight));
    Width = int(float(w) / factor);
    Height = int(float(h) / factor);
}

QImage ReadPicture(const QString &path, QString *error)
{
    // Never handed to the image reader by name: it would wait on a FIFO or read a device
    // without end.
    QByteArray bytes;
    // The size limit is applied in ReadWholeFile, which reports TooLarge; the error text is
    // written only when a pointer is given.
    const TFileRead read = ReadWholeFile(path, bytes);
    if (read != TFileRead::Read) {
        if (error)
            *error = read == TFileRead::TooLarge ? QStringLiteral("The file is too large.")
                                                 : QStringLiteral("The file cannot be read.");
        return QImage();
    }
    return DecodePicture(bytes, error);
}

QImage DecodePicture(const QByteArray &bytes, QString *error)
{
    // The format is found from the bytes in memory; auto-transform applies the orientation stored
    // in the file.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull() && error)
        *error = reader.errorString();
    return picture;
}

void TReportImage::AddDrawnBoxes(QList<TDrawnBox> &boxes) const
{
    if (!Visible || m_picture.isNull())
        return;
    // A picture painted with texts is their white ground: what it shows are the texts.
    if (Texts.isEmpty())
        boxes.append({0, QRectF(Left, Top, Width, Height), QString(), this});
    // Text boxes are kept relative to the picture and are moved here to where it stands.
    for (TDrawnBox text : Texts) {
        text.Box.translate(Left, Top);
        text.Item = this;
        boxes.append(text);
    }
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
    // The chart is made on the first call and deleted with the printable; until then Paint and
    // AddDrawnBoxes do nothing.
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
    // The item may have been resized since the chart was made.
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
    // Without a bitmap the chart is drawn as vectors into the item's rectangle.
    m_chart->render(&painter, QRectF(Left, Top, Width, Height), m_chart->rect());
    painter.restore();
}

void TReportChart::AddDrawnBoxes(QList<TDrawnBox> &boxes) const
{
    // One box without text stands for the whole chart.
    if (m_chart)
        boxes.append({0, QRectF(Left, Top, Width, Height), QString(), this});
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
    // Only an item that prints taller than its own height, such as a stretching rich text, can
    // enlarge the band. Example: band 50 with a text at Top 10 printing 200 tall gives 210.
    int h = Height;
    for (const auto &item : m_items)
        if (item->Enabled && item->PrintHeight() > item->Height)
            h = qMax(h, item->Top + item->PrintHeight());
    return h;
}

// ---- Page building ----

namespace {

// One rendering pass. m_y is the current height below the top margin, m_pageTop is where the
// page's headers end, and m_page counts pages from 1. All drawing is offset by the margins in
// m_origin.
class TPageBuilder
{
public:
    TPageBuilder(TReport &report, TReportCanvas &canvas)
        : m_report(report), m_canvas(canvas)
    {
        const QSizeF printable = report.PrintableSize();
        m_pageHeight = printable.height();
        // Margins in millimetres become report pixels: mm / 25.4 × kReportDpi.
        m_origin = QPointF(report.MarginsMm.left() / 25.4 * kReportDpi, report.MarginsMm.top() / 25.4 * kReportDpi);
        // Enabled footers together reserve the bottom of every page.
        for (const auto &b : report.Bands())
            if (b->Kind == TBandKind::PageFooter && b->Enabled)
                m_footerHeight += b->Height;
    }

    int Run()
    {
        // A first page opens even when no band prints; headers and footers are skipped below
        // because StartPage and FinishPage draw them.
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
        // The number of pages drawn.
        return m_page;
    }

private:
    double Limit() const { return m_pageHeight - m_footerHeight; }

    void StartPage()
    {
        // Closing the previous page first puts its footers on it before the canvas moves on.
        FinishPage();
        m_painter = m_canvas.NewPage();
        ++m_page;
        m_y = 0;
        for (const auto &b : m_report.Bands()) {
            // Headers print at their own Height, skipped on page 1 unless OnFirstPage; BeforePrint
            // can veto one, and AfterPrint runs either way.
            if (b->Kind != TBandKind::PageHeader || !b->Enabled || (m_page == 1 && !b->OnFirstPage))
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
        // With no page open there is nothing to finish, as on the first call from StartPage.
        // Footers are drawn without their BeforePrint or AfterPrint.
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

    // cut names a stretching text whose parts Place draws itself, so it is left out here.
    void Draw(const TReportBand &band, double y, const TReportRichText *cut = nullptr)
    {
        m_painter->save();
        m_painter->translate(m_origin.x(), m_origin.y() + y);
        QList<TDrawnBox> boxes;
        for (const auto &item : band.Items()) {
            if (!item->Enabled || item.get() == cut)
                continue;
            // Printed reads the page number, so it is set before painting.
            if (auto *label = dynamic_cast<const TReportLabel *>(item.get()))
                label->PageNumber = m_page;
            item->Paint(*m_painter);
            item->AddDrawnBoxes(boxes);
        }
        m_painter->restore();
        Record(boxes, y);
    }

    void Record(QList<TDrawnBox> &boxes, double y)
    {
        // Boxes leave their band's coordinates for the page's and get their page number.
        for (TDrawnBox &b : boxes) {
            b.Page = m_page;
            b.Box.translate(m_origin.x(), m_origin.y() + y);
            m_report.Drawn.append(b);
        }
    }

    // The band's stretching rich text, if it has one.
    static const TReportRichText *StretchingText(const TReportBand &band)
    {
        // The last enabled stretching text in the band is the one returned.
        const TReportRichText *rich = nullptr;
        for (const auto &item : band.Items())
            if (auto *r = dynamic_cast<const TReportRichText *>(item.get()); r && r->Enabled && r->Stretches)
                rich = r;
        return rich;
    }

    // A band whose text goes on over pages starts where it stands when its other printables
    // and the first line of the text fit there.
    bool StartsHere(const TReportBand &band, const TReportRichText &rich) const
    {
        // The other printables count with their own height, since only the text goes on over
        // pages.
        const double room = Limit() - m_y;
        for (const auto &item : band.Items())
            if (item->Enabled && item.get() != &rich && item->Bottom() > room)
                return false;
        return rich.BreakHeight(0, int(room - rich.Top)) > 0;
    }

    void PrintWithChildren(TReportBand &band)
    {
        // A disabled band hides its children too, while a band vetoed by BeforePrint still lets
        // its child print.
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
        // A forced new page is skipped when nothing but headers stands on the page yet.
        if (band.ForceNewPage && m_y > m_pageTop)
            StartPage();
        const int h = band.PrintHeight();
        const TReportRichText *rich = StretchingText(band);
        // A band that does not fit moves whole to the next page, unless its text can start here.
        if (m_y + h > Limit() && m_y > m_pageTop && !(rich && StartsHere(band, *rich)))
            StartPage();
        // A band without a stretching text that does not fit even an empty page is drawn there all
        // the same, reaching past Limit.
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
            // The room is counted from the text's Top within the band, on later pages too.
            int part = rich->BreakHeight(offset, int(Limit() - m_y - rich->Top));
            if (part <= 0) {
                // On an empty page a text line taller than the room is cut at the room's height
                // rather than moved again.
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
            QList<TDrawnBox> lines;
            rich->AddDrawnBoxes(lines, offset, part);
            Record(lines, m_y);
            offset += part;
            // The band's offset to its text is added along with the part, so what follows begins
            // below the part.
            m_y += rich->Top + part;
            // A new page only while text remains, so the next band continues right below the last
            // part.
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
    // Bands print in the order they were added; the report owns them.
    m_bands.push_back(std::make_unique<TReportBand>(kind, height));
    return m_bands.back().get();
}

TReportBand *TReport::AddChildBand(TReportBand *parent, int height, bool newPage)
{
    // Children are kept apart from the walked bands and print only after their parent; a later
    // child replaces the parent's link.
    m_children.push_back(std::make_unique<TReportBand>(TBandKind::Child, height));
    TReportBand *child = m_children.back().get();
    child->ForceNewPage = newPage;
    parent->ChildBand = child;
    return child;
}

QSizeF TReport::PageSizePixels() const
{
    // The page's size in inches times kReportDpi.
    const QSizeF inches = PageSize.size(QPageSize::Inch);
    return QSizeF(inches.width() * kReportDpi, inches.height() * kReportDpi);
}

QSizeF TReport::PrintableSize() const
{
    const QSizeF page = PageSizePixels();
    // Millimetres to report pixels: kReportDpi per 25.4 mm, so 10 mm on each side takes 20/25.4
    // inch off each dimension.
    const double k = kReportDpi / 25.4;
    return QSizeF(page.width() - (MarginsMm.left() + MarginsMm.right()) * k,
                  page.height() - (MarginsMm.top() + MarginsMm.bottom()) * k);
}

int TReport::Render(TReportCanvas &canvas)
{
    // Drawn holds only this pass's boxes; BeforePrint runs before any layout, and the page count
    // is returned.
    Drawn.clear();
    if (BeforePrint)
        BeforePrint();
    TPageBuilder builder(*this, canvas);
    return builder.Run();
}
