#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QTextDocument;
class TChart;

// A banded report page by page. Positions and sizes are pixels of 1/96 inch from the top left
// of the band, bands stand inside the page margins; every output device is driven at 96 dots
// per inch so fonts, text layout and positions agree between screen, PDF and printer.
constexpr double kReportDpi = 96.0;

// The 96-dpi device texts are measured on.
QPaintDevice *ReportMeasureDevice();

// A text as it prints in a box of a given width: the font shrinks down to three quarters of
// its size (not below 6 points) and what still does not fit is cut with "…".
struct TFittedText {
    QFont Font;
    QString Text;
    double Width = 0;
    // How far below the given font's top the fitted text's top stands, so that a shrunk text
    // keeps the line the given font stands on; 0 when it kept its size.
    double Shift = 0;
};
TFittedText FitText(const QString &text, const QFont &font, double width);

class TReportItem;

// Where a printable put something on a page, in 1/96 inch from the paper's top left corner: a
// line of text with the room its letters take, or a picture or chart (no text).
struct TDrawnBox {
    int Page = 0;
    QRectF Box;
    QString Text;
    const TReportItem *Item = nullptr;
};

// ---- Printables ----

class TReportItem
{
public:
    TReportItem(int left, int top, int width, int height);
    virtual ~TReportItem() = default;

    int Left, Top, Width, Height;
    bool Enabled = true;   // a disabled printable is not printed

    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    // The height the printable needs as filled (a stretching one may need more than Height).
    virtual int PrintHeight() const { return Height; }
    // Draws the printable with the band's top left corner at (0, 0).
    virtual void Paint(QPainter &painter) const = 0;
    // What Paint puts on the page, in the band's coordinates.
    virtual void AddDrawnBoxes(QList<TDrawnBox> &boxes) const { Q_UNUSED(boxes); }
};

// One line of text. With AutoSize the width follows the text (left-aligned labels grow to the
// right, right-aligned ones to the left, centred ones both ways), as labels do when filled.
// A text wider than the label's box prints fitted to it (FitText).
class TReportLabel : public TReportItem
{
public:
    TReportLabel(int left, int top, const QString &text, const QFont &font);

    void SetText(const QString &text);
    const QString &Text() const { return m_text; }
    void SetFont(const QFont &font);
    const QFont &Font() const { return m_font; }
    // Fixes the width and the alignment inside it; the label no longer sizes itself.
    void SetFixedWidth(int width, Qt::Alignment alignment);
    // The label sizes itself to its text up to this width (0: without limit).
    void SetMaxWidth(int width);
    Qt::Alignment Alignment() const { return m_alignment; }
    // The text as it prints: with the page number, fitted to the box.
    TFittedText Printed() const;

    QColor Color = Qt::black;
    QColor BackColor;                 // invalid: transparent
    bool ShowsPageNumber = false;     // prints the page number after the text
    mutable int PageNumber = 0;       // set by the page builder

    void Paint(QPainter &painter) const override;
    void AddDrawnBoxes(QList<TDrawnBox> &boxes) const override;

private:
    void Resize();
    // Where the printed text stands.
    QRectF TextBox(const TFittedText &printed) const;
    QString m_text;
    QFont m_font;
    bool m_autoSize = true;
    int m_maxWidth = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

enum class TShapeKind { Rectangle, RoundRect, HorzLine, TopAndBottom };

// A line or a frame.
class TReportShape : public TReportItem
{
public:
    TReportShape(TShapeKind kind, int left, int top, int width, int height, int penWidth = 1);
    TShapeKind Kind;
    int PenWidth;
    QColor PenColor = Qt::black;
    QColor BrushColor;   // invalid: not filled
    void Paint(QPainter &painter) const override;
};

// Lines of text, one under the other, cut to the box.
class TReportMemo : public TReportItem
{
public:
    TReportMemo(int left, int top, int width, int height, const QFont &font);
    QStringList Lines;
    QFont Font;
    QColor Color = Qt::black;
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool WordWrap = false;
    void Paint(QPainter &painter) const override;
    void AddDrawnBoxes(QList<TDrawnBox> &boxes) const override;
};

// Rich text that grows the band downwards as far as its content needs; a band holding one
// continues on the next pages when the text is longer than what is left of the page.
class TReportRichText : public TReportItem
{
public:
    TReportRichText(int left, int top, int width, int height);
    ~TReportRichText() override;
    // A copy of the document becomes the content; nullptr empties it.
    void SetDocument(const QTextDocument *source);
    QTextDocument *Document() const { return m_doc.get(); }
    // false (set before SetDocument): kept to its box. A text longer than the box shrinks until
    // it fits (not below 6 points); what still does not fit is left out by whole lines, and is
    // not drawn at all. Only the part the box can show is laid out, however long the text, and
    // of a very long one only the first 64 K characters are kept.
    bool Stretches = true;
    // More characters than a box on a page can show at any size that can still be read.
    static constexpr int kBoxCharacters = 64 * 1024;
    // Sets every character of the content to this point size.
    void SetPointSize(double points);
    int PrintHeight() const override;
    void Paint(QPainter &painter) const override;
    // Draws the content's part from y offset over height; the band's page builder cuts with it.
    void PaintPart(QPainter &painter, int offset, int height) const;
    void AddDrawnBoxes(QList<TDrawnBox> &boxes) const override;
    // The lines PaintPart draws, placed as it places them.
    void AddDrawnBoxes(QList<TDrawnBox> &boxes, int offset, int height) const;
    // The largest height not above room from offset that ends between two lines.
    int BreakHeight(int offset, int room) const;

private:
    // The content laid out at the printable's width, for a text that stretches.
    QTextDocument &LaidOut() const;
    // What a box that does not stretch shows: the content's first part, laid out at the box's
    // width divided by the scale, of which the lines down to Height print.
    struct TShown {
        std::unique_ptr<QTextDocument> Doc;
        double Scale = 1;
        double Height = 0;
        int ForWidth = 0, ForHeight = 0;
    };
    const TShown &Shown() const;

    std::unique_ptr<QTextDocument> m_doc;
    mutable std::unique_ptr<TShown> m_shown;
};

// A picture. Stretch fits it to the box; otherwise it is drawn at its size (AutoSize makes
// the box the picture's size when it is set).
class TReportImage : public TReportItem
{
public:
    TReportImage(int left, int top, int width, int height);
    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return m_picture; }
    bool Stretch = false;
    bool Center = false;
    bool AutoSize = false;
    bool Visible = true;
    // The box takes the picture's own size, then shrinks or grows, keeping the aspect ratio,
    // until one side meets the given box; the picture is stretched to it.
    void FitToBox(int boxWidth, int boxHeight);
    // Texts painted into the picture and where they stand in the box, for the record of the page.
    QList<TDrawnBox> Texts;
    void Paint(QPainter &painter) const override;
    void AddDrawnBoxes(QList<TDrawnBox> &boxes) const override;

private:
    QImage m_picture;
};

// Reads a picture file, turned as the file says; a null picture and the reason when the file
// holds no picture that can be read. Only a regular file is read (ReadWholeFile).
QImage ReadPicture(const QString &path, QString *error);
// The picture a file's bytes hold, as ReadPicture reads it.
QImage DecodePicture(const QByteArray &bytes, QString *error);

// A chart printed from a copy of its own, as vectors or as a picture.
class TReportChart : public TReportItem
{
public:
    TReportChart(int left, int top, int width, int height);
    ~TReportChart() override;
    // The report's chart, made on first use; never shown.
    TChart &Chart();
    bool HasChart() const { return m_chart != nullptr; }
    bool PrintAsBitmap = false;
    void Paint(QPainter &painter) const override;
    void AddDrawnBoxes(QList<TDrawnBox> &boxes) const override;

private:
    TChart *m_chart = nullptr;
};

// ---- Bands ----

enum class TBandKind { Title, PageHeader, Detail, Loop, Child, PageFooter };

class TReportBand
{
public:
    TReportBand(TBandKind kind, int height);
    TBandKind Kind;
    int Height;
    bool Enabled = true;
    bool ForceNewPage = false;   // starts on a new page (unless the page is still empty)
    bool OnFirstPage = true;     // a page header: false leaves it off the first page
    int PrintCount = 1;          // passes of a loop band
    TReportBand *ChildBand = nullptr;   // printed right after this band, each pass
    // Before each pass: may fill the band's printables and clear print to leave the pass out.
    std::function<void(bool &print)> BeforePrint;
    std::function<void()> AfterPrint;

    template <class T, class... A>
    T *Add(A &&...args)
    {
        auto item = std::make_unique<T>(std::forward<A>(args)...);
        T *p = item.get();
        m_items.push_back(std::move(item));
        return p;
    }
    TReportLabel *AddLabel(int left, int top, const QString &text, const QFont &font);
    const std::vector<std::unique_ptr<TReportItem>> &Items() const { return m_items; }
    // The height the band needs as filled, its stretching printables included.
    int PrintHeight() const;

private:
    std::vector<std::unique_ptr<TReportItem>> m_items;
};

// ---- Output ----

// Where pages go: a printer, a PDF writer or pictures.
class TReportCanvas
{
public:
    virtual ~TReportCanvas() = default;
    // Starts the next page and returns the painter on it, its origin the page's top left
    // corner in 1/96 inch.
    virtual QPainter *NewPage() = 0;
    virtual void Finish() = 0;
};

// ---- The report ----

class TReport
{
public:
    TReport();
    ~TReport();

    QString Title;                       // the print job's name
    // The name a print to a file proposes, without folder or ".pdf"; empty: the title.
    QString FileName;
    QPageSize PageSize{QPageSize::Letter};
    QMarginsF MarginsMm;
    QFont Font{QStringLiteral("Arial"), 10};
    int Tag = 0;                         // 1 after the printer set-up was cancelled, 0 after OK
    // Runs at the start of every building of the pages (print, preview, PDF, pictures).
    std::function<void()> BeforePrint;
    // What the last building of the pages drew, page by page.
    QList<TDrawnBox> Drawn;

    TReportBand *AddBand(TBandKind kind, int height);
    // A child band printed after parent (a band of any kind).
    TReportBand *AddChildBand(TReportBand *parent, int height, bool newPage);
    const std::vector<std::unique_ptr<TReportBand>> &Bands() const { return m_bands; }

    // The page's printable area in 1/96 inch.
    QSizeF PageSizePixels() const;
    QSizeF PrintableSize() const;

    // Builds the pages onto the canvas; the number of pages.
    int Render(TReportCanvas &canvas);
    // The same pages into a PDF file; false when it cannot be written.
    bool ExportPdf(const QString &path);
    // The pages as pictures, scale times 96 dots per inch.
    QList<QImage> RenderImages(double scale = 1.0);
    // The print step: the preview window, or the printer set-up dialog and printing unless it
    // is cancelled (Tag 1). True when pages went to the printer or the preview was shown.
    bool Print(bool preview, QWidget *parent = nullptr);

private:
    std::vector<std::unique_ptr<TReportBand>> m_bands;
    std::vector<std::unique_ptr<TReportBand>> m_children;
};
