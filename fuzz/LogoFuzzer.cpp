// Feeds arbitrary bytes as the report logo file "Logo.jpg": read as the reports read it, fitted
// to the logo's box of 100 by 100 and painted on a page.
// Besides crashes and sanitizer reports it checks that a picture that reads is fitted inside the
// box and that one that does not read says why.

#include "FuzzSupport.h"
#include "ReportFuzzSupport.h"
#include "platform/ui/Report.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzGuiApp();
    const QString path = FuzzScratchFolder() + QStringLiteral("/Logo.jpg");
    WriteFuzzFile(path, QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    QString error;
    const QImage picture = ReadPicture(path, &error);
    if (picture.isNull()) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    TReportImage logo(425, 3, 100, 100);
    logo.SetPicture(picture);
    logo.FitToBox(100, 100);
    if (logo.Width < 0 || logo.Width > 100 || logo.Height < 0 || logo.Height > 100
        || (logo.Width != 100 && logo.Height != 100))
        std::abort();
    QImage page(560, 110, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    logo.Paint(painter);
    return 0;
}
