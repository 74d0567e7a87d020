#pragma once

#include "platform/ui/Report.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

class QTextDocument;
class QWidget;
class TChart;
class TPatientInformation;

// What every result form shares: the office information, the logo and the side strip of the
// pre-printed forms.

// A fill or print that cannot go on (a damaged picture or rich-text file); the dispatcher shows
// its text.
class TReportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The rich text emptied and, when the file exists, loaded from it.
void LoadOfficeInformation(TReportRichText &rich, const QString &path);
// The logo hidden and, when the file exists, shown and fitted to 100 x 100.
void LoadLogo(TReportImage &image, const QString &path);
// A text too long for its line even shrunk, on lines of at most width: broken at the blanks
// that balance the lines best (after a hyphen only where a blank leaves a part too long), in the
// fewest lines at the largest size, from the font's own down to 6 points, at which every line
// fits the width and the lines fit the depth. A text that breaks so at no size down to 6 points
// takes a smaller one, down to 4 points, before it is broken inside a word. Lines stand Pitch
// apart (whole pixels apart with wholePixels). A text that does not fit even so gets the usual
// smallest size and as many lines as the depth holds, each cut.
struct TBrokenLines {
    QFont Font;
    QStringList Lines;
    double Pitch = 0;
};
TBrokenLines BreakLines(const QString &text, const QFont &font, double width, double depth, int maxLines,
                        bool wholePixels);

// A name (or any text) on labels one under the other: one line while it fits, shrunk as a label
// shrinks it; otherwise broken by BreakLines into the room the labels were given, so the whole
// text prints and nothing of it stands in another text's place.
struct TTextLines {
    QList<TReportLabel *> Labels;
    QFont Font;
    int Top = 0, Width = 0, Depth = 0;
    // The last line ends where a single line would (a name standing on a rule): the lines
    // grow upwards into the depth.
    bool FromBottom = false;
    void SetText(const QString &text);
    // The whole text, as set.
    const QString &Text() const { return m_text; }
    // The bottom of the lowest line printed, in the band.
    int Bottom() const;

private:
    QString m_text;
};
// Labels for up to lines lines of width at (left, top), keeping to depth pixels.
TTextLines AddTextLines(TReportBand &band, int left, int top, const QFont &font, int width, int depth, int lines,
                        bool fromBottom = false);

// Paints the image white with the three texts turned to read downwards along its right edge,
// 5, 25 and 45 pixels in from it. A text too long for the strip even shrunk goes on two lines.
void DrawRotatedHeaderText(TReportImage &image, const QFont &font, const QString &first, const QString &second,
                           const QString &third);
// Pixels of the side-strip picture per pixel of the page: sharp on paper.
constexpr int kHeaderImageScale = 4;

// What a form prints besides the test and the office files, and the window its preview and
// print dialog belong to: handed in by whoever prints. The form copies the table and the charts;
// their owner keeps its own as they are.
struct TReportInputs {
    QWidget *Parent = nullptr;
    // The results table as shown.
    const QTextDocument *ResultsTable = nullptr;
    // The result charts by plot number, the trend chart first; null for a plot without one.
    QList<const TChart *> Charts;
    // The test file the test was opened from or saved to; empty for none.
    QString TestFileName;
    // Whether the device measures CO2 (the RER and substrate lines print only then).
    bool CO2Mode = false;

    const TChart *TrendChart() const { return Charts.value(0); }
};

// Fonts of the forms.
QFont ReportFont(const QString &family, int points, bool bold = false, bool italic = false, bool underline = false);

// The texts several forms print the same way.
// "70.5 kg (155 lbs)", or "*****" without a weight.
QString WeightText(const TPatientInformation &test);
// "178 cm (5 ft 10 in)", or "*****" without a height (in inches, or in cm when byCm).
QString HeightText(const TPatientInformation &test, bool byCm = false);
// "%d-%d" of a zone's bounds, the smaller first, or "*****" when the stored lower bound is 0.
QString RangeText(int low, int high);

// The right end of the plain-paper reports' rules, where their texts end.
constexpr int kRightEdge = 24 + 673;

// A section heading in 10-point bold at (x, y) with its 2-pixel rule 20 pixels under it.
void AddSectionHeading(TReportBand &band, int y, const QString &text, int x = 24, int ruleWidth = 673);
// "71 in  180 cm": each label sized to its text and placed after the one before it, units 5
// pixels after their number, the second number 10 after the first unit.
void PlaceUnitLine(TReportLabel &number1, TReportLabel &unit1, TReportLabel &number2, TReportLabel &unit2);
// The logo and office-information printables of the plain-paper reports, at (425, 3) and (528, 3).
void AddLogoAndOffice(TReportBand &band, TReportImage *&logo, TReportRichText *&office);
// The page footer "Page" with the page number.
void AddPageFooter(TReport &report, const QFont &font);

// The name a print to a file proposes: the report's name, the customer and the test's date and
// time ("5RW1140 Jonathan R Whitfield 2026 03 07 14 05"), without characters a file name cannot hold.
QString ReportFileName(const QString &report, const TPatientInformation &test);

// From the second page on, the customer's name and the test's date at the head of every page,
// over a rule from left to right.
struct TContinuationHeader {
    TReportLabel *Name = nullptr, *Date = nullptr;
    void Fill(const TPatientInformation &test, bool shortMonth = false);
};
TContinuationHeader AddContinuationHeader(TReport &report, const QFont &font, int left, int right);

// The upload identity: "Pin:" with the PIN and "Email:" with the e-mail for an uploaded test;
// otherwise the PIN line empty and the e-mail line showing serialLabel and serial.
void FillUploadIdentity(const TPatientInformation &test, TReportLabel &pinLabel, TReportLabel &pin,
                        TReportLabel &idLabel, TReportLabel &id, const QString &serialLabel, const QString &serial);
// Peak heart rate and the two recovery texts.
void FillRecoveryLabels(const TPatientInformation &test, TReportLabel &peak, TReportLabel &oneMinute,
                        TReportLabel &twoMinutes);
// The key values by column (start, aerobic threshold, anaerobic threshold, peak) with the
// fitness level: VO2 with one decimal, heart rate and calories whole, "*****" for 0.
void FillKeyValueGrid(const TPatientInformation &test, TReportLabel *const vo2[4], TReportLabel *const hr[4],
                      TReportLabel *const cal[4], TReportLabel &fitnessLevel);

// A line "Height: 70 in 178 cm": the caption, two numbers and their units.
struct TUnitLine {
    TReportLabel *Number1, *Unit1, *Number2, *Unit2;
    void Set(const QString &first, const QString &second);
};
TUnitLine AddUnitLine(TReportBand &band, int captionX, int valueX, int y, const QString &caption,
                      const QString &unit1, const QString &unit2, const QFont &font);
// Height in inches and cm, weight in pounds and kg, numbers without fall-back.
void FillSizeLines(const TPatientInformation &test, TUnitLine height, TUnitLine weight);
