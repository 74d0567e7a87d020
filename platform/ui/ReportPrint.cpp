// The report's pages on paper, in a PDF file, as pictures and in the preview window.
#include "Report.h"

#include "Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// A printer or a PDF writer, driven at 96 dots per inch from the paper's corner.
class TPagedCanvas : public TReportCanvas
{
public:
    explicit TPagedCanvas(QPagedPaintDevice &device)
        : m_device(device)
    {
    }
    QPainter *NewPage() override
    {
        if (!m_painter.isActive())
            m_painter.begin(&m_device);
        else {
            m_device.newPage();
        }
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setRenderHint(QPainter::TextAntialiasing);
        return &m_painter;
    }
    void Finish() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }

private:
    QPagedPaintDevice &m_device;
    QPainter m_painter;
};

class TImageCanvas : public TReportCanvas
{
public:
    TImageCanvas(QSizeF page, double scale)
        : m_size((page * scale).toSize()), m_scale(scale)
    {
    }
    QPainter *NewPage() override
    {
        Finish();
        QImage image(m_size, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        image.fill(Qt::white);
        Pages.append(image);
        m_painter.begin(&Pages.last());
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setRenderHint(QPainter::TextAntialiasing);
        m_painter.scale(m_scale, m_scale);
        return &m_painter;
    }
    void Finish() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }
    QList<QImage> Pages;

private:
    QSize m_size;
    double m_scale;
    QPainter m_painter;
};

// The report's paper on a printer or writer; the margins are the report's own, drawn by it.
void SetUpDevice(QPagedPaintDevice &device, const TReport &report)
{
    device.setPageLayout(QPageLayout(report.PageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

void SetUpPrinter(QPrinter &printer, const TReport &report)
{
    printer.setDocName(report.Title);
    printer.setFullPage(true);
    SetUpDevice(printer, report);
}

// "Print to File" offers the report's own name in the folder the dialog chose, so printing one
// report to a file does not propose the name of another.
void ProposeFileName(QPrintDialog &dialog, QString name)
{
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
    name.remove(QLatin1Char('/'));
    if (!edit || name.trimmed().isEmpty())
        return;
    const QString offered = edit->text();
    const QFileInfo info(offered);
    const QString folder = offered.isEmpty()                                    ? QDir::homePath()
                           : offered.endsWith(QLatin1Char('/')) || info.isDir() ? offered
                                                                                  : info.absolutePath();
    edit->setText(QDir(folder).filePath(name + QStringLiteral(".pdf")));
}

} // namespace

bool TReport::ExportPdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setTitle(Title);
    writer.setCreator(QStringLiteral("Pulsavo Monitor"));
    writer.setResolution(int(kReportDpi));
    SetUpDevice(writer, *this);
    TPagedCanvas canvas(writer);
    Render(canvas);
    return QFile::exists(path);
}

QList<QImage> TReport::RenderImages(double scale)
{
    TImageCanvas canvas(PageSizePixels(), scale);
    Render(canvas);
    return canvas.Pages;
}

bool TReport::Print(bool preview, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer, *this);
    if (preview) {
        printer.setResolution(int(kReportDpi));
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(Title);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [this](QPrinter *p) {
            p->setResolution(int(kReportDpi));
            TPagedCanvas canvas(*p);
            Render(canvas);
        });
        Prompter().RunDialog(&dialog);
        return true;
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(Title);
    ProposeFileName(dialog, FileName.isEmpty() ? Title : FileName);
    if (Prompter().RunDialog(&dialog) != QDialog::Accepted) {
        Tag = 1;
        return false;
    }
    Tag = 0;
    // The user's paper choice stands; the pages are drawn at 96 dots per inch on it.
    printer.setFullPage(true);
    printer.setResolution(int(kReportDpi));
    TPagedCanvas canvas(printer);
    Render(canvas);
    return true;
}
