#include "ReportCommon.h"

#include "platform/core/DateTime.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/Rtf.h"
#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

void LoadOfficeInformation(TReportRichText &rich, const QString &path)
{
    rich.SetDocument(nullptr);
    QByteArray bytes;
    const TFileRead read = ReadWholeFile(path, bytes);
    // A name that is gone or is no regular file (a FIFO, a device) holds no office information.
    if (read == TFileRead::Missing || read == TFileRead::NotRegularFile)
        return;
    if (read != TFileRead::Read)
        throw TReportError((read == TFileRead::TooLarge ? FileTooLargeMessage(path)
                                                        : QStringLiteral("Cannot open file \"%1\".").arg(path))
                               .toStdString());
    // A box that keeps to its size shows no more than its first characters: reading the rest
    // of a file of up to the size cap would hold the print up for seconds.
    const qsizetype keep = rich.Stretches ? -1 : TReportRichText::kBoxCharacters;
    QTextDocument doc;
    if (!RtfToDocument(bytes, doc, keep))
        doc.setPlainText(keep < 0 ? DecodeText(bytes) : DecodeText(bytes).left(keep));
    rich.SetDocument(&doc);
}

void LoadLogo(TReportImage &image, const QString &path)
{
    image.Center = false;
    image.Visible = false;
    image.Enabled = false;
    image.AutoSize = true;
    image.Stretch = false;
    image.SetPicture(QImage());
    QByteArray bytes;
    const TFileRead read = ReadWholeFile(path, bytes);
    // As for the office information: only a regular file is a logo.
    if (read == TFileRead::Missing || read == TFileRead::NotRegularFile)
        return;
    if (read == TFileRead::TooLarge)
        throw TReportError(FileTooLargeMessage(path).toStdString());
    QString error = QStringLiteral("The file cannot be read.");
    const QImage picture = read == TFileRead::Read ? DecodePicture(bytes, &error) : QImage();
    if (picture.isNull())
        throw TReportError(QStringLiteral("Cannot load the picture \"%1\": %2").arg(path, error).toStdString());
    image.Visible = true;
    image.Enabled = true;
    image.SetPicture(picture);
    image.FitToBox(100, 100);
}

namespace {

// Where a text may break: after the character at each position a break falls, and whether the
// break drops that character (a blank) or keeps it (a hyphen, or any letter of a word too long
// for the line).
struct TBreak {
    qsizetype At;
    bool Drops;
};

// The split of the text at the breaks into at most count lines whose widest is the narrowest:
// that width and the lines.
std::pair<double, QStringList> BalancedLines(const QString &text, const QList<TBreak> &breaks, int count,
                                             const QFontMetricsF &fm)
{
    // Piece k runs from the end of break k - 1 to break k; a line joins pieces i to j.
    const qsizetype n = breaks.size() + 1;
    auto line = [&](qsizetype i, qsizetype j) {
        const qsizetype from = i == 0 ? 0 : breaks[i - 1].At + 1;
        const qsizetype to = j == n - 1 ? text.size() : breaks[j].At + (breaks[j].Drops ? 0 : 1);
        return text.mid(from, to - from);
    };
    std::vector<double> widths(size_t(n * n), -1);
    auto width = [&](qsizetype i, qsizetype j) {
        double &w = widths[size_t(i * n + j)];
        if (w < 0)
            w = fm.horizontalAdvance(line(i, j));
        return w;
    };
    constexpr double kNone = std::numeric_limits<double>::max();
    // best[k][j]: the narrowest widest line of pieces 0..j on k + 1 lines; start[k][j]: the
    // first piece of the last of those lines.
    const int lines = int(std::clamp<qsizetype>(count, 1, n));
    std::vector<std::vector<double>> best(size_t(lines), std::vector<double>(size_t(n), kNone));
    std::vector<std::vector<qsizetype>> start(size_t(lines), std::vector<qsizetype>(size_t(n), 0));
    for (qsizetype j = 0; j < n; ++j)
        best[0][size_t(j)] = width(0, j);
    for (int k = 1; k < lines; ++k)
        for (qsizetype j = k; j < n; ++j)
            for (qsizetype i = k; i <= j; ++i) {
                const double w = std::max(best[size_t(k - 1)][size_t(i - 1)], width(i, j));
                if (w < best[size_t(k)][size_t(j)]) {
                    best[size_t(k)][size_t(j)] = w;
                    start[size_t(k)][size_t(j)] = i;
                }
            }
    // The fewest lines of the narrowest.
    int k = 0;
    for (int c = 1; c < lines; ++c)
        if (best[size_t(c)][size_t(n - 1)] < best[size_t(k)][size_t(n - 1)])
            k = c;
    const double widest = best[size_t(k)][size_t(n - 1)];
    QStringList out;
    for (qsizetype j = n - 1; k >= 0; --k) {
        const qsizetype i = k == 0 ? 0 : start[size_t(k)][size_t(j)];
        out.prepend(line(i, j));
        j = i - 1;
    }
    return {widest, out};
}

} // namespace

TBrokenLines BreakLines(const QString &text, const QFont &font, double width, double depth, int maxLines,
                        bool wholePixels)
{
    // Blanks first; after hyphens only where a blank leaves a part too long, and inside a word
    // only where even that does not do.
    QList<TBreak> blanks, hyphens, letters;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char(' ')) {
            blanks.append({i, true});
            hyphens.append({i, true});
        } else if (text[i] == QLatin1Char('-') && i + 1 < text.size() && text[i + 1] != QLatin1Char(' ')) {
            hyphens.append({i, false});
        }
        if (i + 1 < text.size())
            letters.append({i, text[i] == QLatin1Char(' ')});
    }
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 8.0;
    const double smallest = std::min(size, 6.0);
    // A name broken inside a word reads as two names: rather than that, a small box takes it
    // smaller still.
    const double tiniest = std::min(size, 4.0);
    auto linesAt = [&](const QFontMetricsF &fm) {
        const double pitch = wholePixels ? std::ceil(fm.height()) : fm.height();
        return std::min(maxLines, 1 + int(std::floor((depth - fm.height()) / pitch + 1e-9)));
    };
    TBrokenLines out;
    out.Font = font;
    // The fewest lines at that size that break at those places and fit the width.
    auto fits = [&](const QList<TBreak> &breaks, double points) {
        out.Font.setPointSizeF(points);
        const QFontMetricsF fm(out.Font, ReportMeasureDevice());
        const int count = linesAt(fm);
        for (int lines = 1; lines <= count; ++lines) {
            auto [widest, split] = BalancedLines(text, breaks, lines, fm);
            if (widest <= width) {
                out.Lines = split;
                out.Pitch = wholePixels ? std::ceil(fm.height()) : fm.height();
                return true;
            }
        }
        return false;
    };
    for (const QList<TBreak> *breaks : {&blanks, &hyphens})
        for (double points = size; points >= smallest - 1e-9; points -= 0.5)
            if (fits(*breaks, points))
                return out;
    for (double points = smallest - 0.5; points >= tiniest - 1e-9; points -= 0.5)
        for (const QList<TBreak> *breaks : {&blanks, &hyphens})
            if (fits(*breaks, points))
                return out;
    for (double points = size; points >= tiniest - 1e-9; points -= 0.5)
        if (fits(letters, points))
            return out;
    // Not even so: the smallest usual size, as many lines as the depth holds, each cut to the
    // width as a label cuts it.
    out.Font.setPointSizeF(smallest);
    const QFontMetricsF fm(out.Font, ReportMeasureDevice());
    out.Lines = BalancedLines(text, letters, std::max(1, linesAt(fm)), fm).second;
    out.Pitch = wholePixels ? std::ceil(fm.height()) : fm.height();
    return out;
}

void TTextLines::SetText(const QString &text)
{
    m_text = text;
    for (TReportLabel *l : Labels) {
        l->SetFont(Font);
        l->SetText(QString());
        l->Top = Top;
    }
    if (Labels.isEmpty())
        return;
    if (FitText(text, Font, Width).Text == text || Labels.size() == 1) {
        Labels[0]->SetText(text);
        return;
    }
    const TBrokenLines lines = BreakLines(text, Font, Width, Depth, int(Labels.size()), true);
    const double one = QFontMetricsF(Font, ReportMeasureDevice()).height();
    const double small = QFontMetricsF(lines.Font, ReportMeasureDevice()).height();
    const double all = (lines.Lines.size() - 1) * lines.Pitch + small;
    const int first = FromBottom ? Top + int(std::ceil(one)) - int(std::ceil(all)) : Top;
    for (qsizetype k = 0; k < lines.Lines.size(); ++k) {
        Labels[k]->SetFont(lines.Font);
        Labels[k]->SetText(lines.Lines[k]);
        Labels[k]->Top = first + int(k * lines.Pitch);
    }
}

int TTextLines::Bottom() const
{
    int bottom = Top;
    for (const TReportLabel *l : Labels)
        if (!l->Text().isEmpty())
            bottom = std::max(bottom, l->Bottom());
    return bottom;
}

TTextLines AddTextLines(TReportBand &band, int left, int top, const QFont &font, int width, int depth, int lines,
                        bool fromBottom)
{
    TTextLines t;
    t.Font = font;
    t.Top = top;
    t.Width = width;
    t.Depth = depth;
    t.FromBottom = fromBottom;
    for (int k = 0; k < lines; ++k) {
        TReportLabel *l = band.AddLabel(left, top, QString(), font);
        l->SetFixedWidth(width, Qt::AlignLeft);
        t.Labels << l;
    }
    return t;
}

void DrawRotatedHeaderText(TReportImage &image, const QFont &font, const QString &first, const QString &second,
                           const QString &third)
{
    QImage picture(image.Width * kHeaderImageScale, image.Height * kHeaderImageScale, QImage::Format_RGB32);
    picture.setDotsPerMeterX(3780);
    picture.setDotsPerMeterY(3780);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(kHeaderImageScale, kHeaderImageScale);
    p.setPen(Qt::black);
    const QString texts[3] = {first, second, third};
    image.Texts.clear();
    // x is where the tops of the letters stand.
    auto draw = [&](double x, const TFittedText &fitted) {
        const double lineHeight = QFontMetricsF(fitted.Font, ReportMeasureDevice()).height();
        p.save();
        // Turned a quarter clockwise: the tops of the letters face right, the text runs down.
        p.translate(x, 1);
        p.rotate(90);
        p.setFont(fitted.Font);
        p.drawText(QRectF(0, 0, fitted.Width, lineHeight),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, fitted.Text);
        p.restore();
        if (!fitted.Text.isEmpty())
            image.Texts.append({0, QRectF(x - lineHeight, 1, lineHeight, fitted.Width), fitted.Text, nullptr});
    };
    const double length = image.Height - 2;
    for (int i = 0; i < 3; ++i) {
        const double x = image.Width - 5 - 20 * i;
        // A long name keeps to the strip, one pixel from either end.
        const TFittedText fitted = FitText(texts[i], font, length);
        if (fitted.Text == texts[i]) {
            // A shrunk text keeps the line of the others.
            draw(x - fitted.Shift, fitted);
            continue;
        }
        // Still too long: two lines, down to the next text's line or the strip's edge, so the
        // whole name stays readable on a form that prints it nowhere else.
        double depth = x - 1;
        for (int j = i + 1; j < 3; ++j)
            if (!texts[j].isEmpty()) {
                depth = 20.0 * (j - i) - 1;
                break;
            }
        const TBrokenLines lines = BreakLines(texts[i], font, length, depth, 2, false);
        for (qsizetype k = 0; k < lines.Lines.size(); ++k)
            draw(x - k * lines.Pitch, FitText(lines.Lines[k], lines.Font, length));
    }
    p.end();
    image.Stretch = true;
    image.Visible = true;
    image.SetPicture(picture);
}

QFont ReportFont(const QString &family, int points, bool bold, bool italic, bool underline)
{
    QFont f(family, points);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    if (family == QLatin1String("Courier New"))
        f.setStyleHint(QFont::TypeWriter);
    return f;
}

QString WeightText(const TPatientInformation &test)
{
    if (!(test.WeightKg() > 0))
        return QStringLiteral("*****");
    return FormatFloat(QStringLiteral("0.0"), test.WeightKg()) + QStringLiteral(" kg (")
           + FormatFloat(QStringLiteral("0"), test.WeightLb()) + QStringLiteral(" lbs)");
}

QString HeightText(const TPatientInformation &test, bool byCm)
{
    if (byCm ? test.HeightCm() == 0 : test.HeightIn() == 0)
        return QStringLiteral("*****");
    const int in = test.HeightIn();
    return FormatC("%d cm (%d ft %d in)", test.HeightCm(), in / 12, in % 12);
}

QString RangeText(int low, int high)
{
    // A threshold marker set in the rest phase leaves a zone's stored bounds the wrong way
    // round; the range still reads from the smaller to the larger.
    return low == 0 ? QStringLiteral("*****") : FormatC("%d-%d", std::min(low, high), std::max(low, high));
}

void AddSectionHeading(TReportBand &band, int y, const QString &text, int x, int ruleWidth)
{
    band.AddLabel(x, y, text, ReportFont(QStringLiteral("Arial"), 10, true));
    band.Add<TReportShape>(TShapeKind::HorzLine, x, y + 20, ruleWidth, 2, 2);
}

void PlaceUnitLine(TReportLabel &number1, TReportLabel &unit1, TReportLabel &number2, TReportLabel &unit2)
{
    unit1.Left = number1.Right() + 5;
    number2.Left = unit1.Right() + 10;
    unit2.Left = number2.Right() + 5;
}

void AddLogoAndOffice(TReportBand &band, TReportImage *&logo, TReportRichText *&office)
{
    logo = band.Add<TReportImage>(425, 3, 100, 100);
    office = band.Add<TReportRichText>(528, 3, 193, 100);
    // The office information keeps to its box; it does not grow the title band.
    office->Stretches = false;
}

void AddPageFooter(TReport &report, const QFont &font)
{
    TReportBand *footer = report.AddBand(TBandKind::PageFooter, 40);
    footer->AddLabel(0, 8, QStringLiteral("Page"), font)->SetFixedWidth(37, Qt::AlignRight);
    footer->AddLabel(44, 8, QString(), font)->ShowsPageNumber = true;
}

QString ReportFileName(const QString &report, const TPatientInformation &test)
{
    QString name = report;
    const QString person = FormatPersonName(test.Patient, 0);
    if (!person.isEmpty())
        name += QLatin1Char(' ') + person;
    if (test.DateTime > 0)
        name += QLatin1Char(' ') + FormatFileNameStamp(test.DateTime);
    return RemoveInvalidFileNameChars(name).simplified();
}

void TContinuationHeader::Fill(const TPatientInformation &test, bool shortMonth)
{
    Name->SetText(FormatPersonName(test.Patient, 0));
    Date->SetText(FormatLongDateTime(test.DateTime, shortMonth));
}

TContinuationHeader AddContinuationHeader(TReport &report, const QFont &font, int left, int right)
{
    TReportBand *band = report.AddBand(TBandKind::PageHeader, 28);
    band->OnFirstPage = false;
    TContinuationHeader h;
    h.Date = band->AddLabel(left, 2, QString(), font);
    // The date is at most "September 30, 2026 12:00 pm"; the name has the rest of the line.
    const int dateWidth = int(std::ceil(QFontMetricsF(font, ReportMeasureDevice())
                                            .horizontalAdvance(QStringLiteral("September 30, 2026 12:00 pm"))));
    h.Date->SetFixedWidth(dateWidth, Qt::AlignRight);
    h.Date->Left = right - dateWidth;
    h.Name = band->AddLabel(left, 2, QString(), font);
    h.Name->SetMaxWidth(right - left - dateWidth - 16);
    band->Add<TReportShape>(TShapeKind::HorzLine, left, 20, right - left, 1);
    return h;
}

void FillUploadIdentity(const TPatientInformation &test, TReportLabel &pinLabel, TReportLabel &pin,
                        TReportLabel &idLabel, TReportLabel &id, const QString &serialLabel, const QString &serial)
{
    const bool uploaded = test.T_UPLOADED != 0;
    pinLabel.SetText(uploaded ? QStringLiteral("Pin:") : QString());
    pin.SetText(uploaded ? test.APP_PIN : QString());
    idLabel.SetText(uploaded ? QStringLiteral("Email:") : serialLabel);
    id.SetText(uploaded ? test.APP_ID : serial);
}

void FillRecoveryLabels(const TPatientInformation &test, TReportLabel &peak, TReportLabel &oneMinute,
                        TReportLabel &twoMinutes)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    peak.SetText(FormatFixedPoint(uint16_t(r.MAX_HeartRate), 0));
    oneMinute.SetText(RecoveryHeartRateText(r.Rec_1_HR, r.MAX_HeartRate, r.MIN_HeartRate));
    twoMinutes.SetText(RecoveryHeartRateText(r.Rec_2_HR, r.MAX_HeartRate, r.MIN_HeartRate));
}

void FillKeyValueGrid(const TPatientInformation &test, TReportLabel *const vo2[4], TReportLabel *const hr[4],
                      TReportLabel *const cal[4], TReportLabel &fitnessLevel)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    const int16_t vo2s[4] = {r.MIN_VO2, r.VT_VO2, r.AT_VO2, r.MAX_VO2};
    const int16_t hrs[4] = {r.MIN_HeartRate, r.VT_HeartRate, r.AT_HeartRate, r.MAX_HeartRate};
    const int16_t cals[4] = {r.MIN_Calories, r.VT_Calories, r.AT_Calories, r.MAX_Calories};
    for (int c = 0; c < 4; ++c) {
        vo2[c]->SetText(FormatFixedPoint(uint16_t(vo2s[c]), 1));
        hr[c]->SetText(FormatFixedPoint(uint16_t(hrs[c]), 0));
        cal[c]->SetText(FormatFixedPoint(uint16_t(cals[c]), 0));
    }
    fitnessLevel.SetText(FitnessLevelName(r.FitnessLevel));
}

void TUnitLine::Set(const QString &first, const QString &second)
{
    Number1->SetText(first);
    Number2->SetText(second);
    PlaceUnitLine(*Number1, *Unit1, *Number2, *Unit2);
}

TUnitLine AddUnitLine(TReportBand &band, int captionX, int valueX, int y, const QString &caption,
                      const QString &unit1, const QString &unit2, const QFont &font)
{
    band.AddLabel(captionX, y, caption, font);
    TUnitLine line;
    line.Number1 = band.AddLabel(valueX, y, QString(), font);
    line.Unit1 = band.AddLabel(valueX, y, unit1, font);
    line.Number2 = band.AddLabel(valueX, y, QString(), font);
    line.Unit2 = band.AddLabel(valueX, y, unit2, font);
    PlaceUnitLine(*line.Number1, *line.Unit1, *line.Number2, *line.Unit2);
    return line;
}

void FillSizeLines(const TPatientInformation &test, TUnitLine height, TUnitLine weight)
{
    height.Set(QString::number(test.HeightIn()), QString::number(test.HeightCm()));
    weight.Set(FormatFloat(QStringLiteral("0"), test.WeightLb()), FormatFloat(QStringLiteral("0.0"), test.WeightKg()));
}
