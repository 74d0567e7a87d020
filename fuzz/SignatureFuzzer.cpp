// Feeds arbitrary bytes as the office-information file "Signature.rtf": read as the editor and
// the plain-paper reports read it, laid out and painted in the report's box, and written back
// as the editor writes it.
// Besides crashes and sanitizer reports it checks that what the editor writes reads back to the
// same text and is written the same again.

#include "ReportFuzzSupport.h"
#include "platform/ui/Report.h"
#include "platform/ui/Rtf.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzGuiApp();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QTextDocument doc;
    if (!RtfToDocument(bytes, doc))
        return 0;

    // The office information's box on the plain-paper reports.
    TReportRichText office(528, 3, 193, 100);
    office.Stretches = false;
    office.SetDocument(&doc);
    QImage page(760, 120, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    office.Paint(painter);
    painter.end();
    QList<TDrawnBox> boxes;
    office.AddDrawnBoxes(boxes);
    for (const TDrawnBox &b : boxes)
        if (!QRectF(528, 3, 193, 100).adjusted(-0.5, -0.5, 0.5, 0.5).contains(b.Box))
            std::abort();

    const QByteArray once = DocumentToRtf(doc);
    QTextDocument back;
    if (!RtfToDocument(once, back))
        std::abort();
    if (back.toPlainText() != doc.toPlainText()) {
        std::fprintf(stderr, "text differs after writing\n--- read\n%s\n--- written and read\n%s\n",
                     doc.toPlainText().toUtf8().constData(), back.toPlainText().toUtf8().constData());
        std::abort();
    }
    const QByteArray twice = DocumentToRtf(back);
    if (twice != once) {
        std::fprintf(stderr, "written differently the second time\n--- once\n%s\n--- twice\n%s\n", once.constData(),
                     twice.constData());
        std::abort();
    }
    return 0;
}
