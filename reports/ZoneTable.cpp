/*
 * Builds the text lines of a heart-rate zone table from the metabolic levels and stacks them in
 * three memos. BuildZoneTable splits the rows at the two thresholds into anaerobic rows above,
 * threshold rows between and aerobic rows below. Each group lists its highest row first, with a
 * centered zone name or a carbohydrate percentage in the middle. PlaceZoneTable then sizes each
 * memo to its lines and stacks the other two under the anaerobic one, with a separator above each
 * lower memo.
 */
#include "ZoneTable.h"

#include "platform/core/NumberFormat.h"
#include "platform/ui/Report.h"
#include "records/PatientInformation.h"

#include <algorithm>

namespace {

// Width, in characters, of the middle column that names are centered in.
constexpr int kMiddle = 47;

// The heart rate is right-aligned in four characters, then comes the middle text, then the
// calories in five.
QString Line(const TMetabolicLevel &level, const QString &middle)
{
    return FormatC("%4d", int(level.Heart_Rate)) + middle + FormatC("% 5d", int(level.Calories));
}

} // namespace

QString ZoneTableLabel(const QString &label)
{
    // The label is centered one space left of true center: a 7-character label gets 19 spaces
    // before it and 21 after, 47 in all.
    const int before = (kMiddle - int(label.size())) / 2 - 1;
    return QString(before, QLatin1Char(' ')) + label + QString(kMiddle - int(label.size()) - before, QLatin1Char(' '));
}

TZoneTableLines BuildZoneTable(const TMetabolicLevel *levels, int vtHR, int atHR, const QString &aerobicLabel,
                               const QString &anaerobicLabel, bool percentCarbs)
{
    TZoneTableLines out;
    // Unless both thresholds are set, all three lists stay empty.
    if (vtHR == 0 || atHR == 0)
        return out;
    // An AT found below the VT (lowest VE/VO2 in recovery, a marker set low) still bounds the
    // table from above: the lower threshold is the aerobic bound, so no row prints twice.
    const int aerobicHR = std::min(vtHR, atHR), anaerobicHR = std::max(vtHR, atHR);
    // Rows step by 10 bpm, with row = bpm / 10 - 5. The lower bound rounds down and the upper
    // rounds up, so the band covers both thresholds: VT 142 and AT 157 give rows 9 and 11.
    const int vtRow = std::clamp(aerobicHR / 10 - 5, 0, kMetabolicLevels - 1);
    const int atRow = std::clamp((anaerobicHR + 9) / 10 - 5, 0, kMetabolicLevels - 1);
    // first is the lowest row with calories and last the highest; when no row has calories, each
    // falls back to its end of the full range.
    int first = 0;
    while (first < kMetabolicLevels && levels[first].Calories <= 0)
        ++first;
    if (first == kMetabolicLevels)
        first = 0;
    int last = kMetabolicLevels - 1;
    while (last >= 1 && levels[last].Calories <= 0)
        --last;
    if (last == 0)
        last = kMetabolicLevels - 1;
    const QString blank(kMiddle, QLatin1Char(' '));
    auto middle = [&](int row, const QString &label) {
        if (percentCarbs)
            return FormatC("% 20d %%", int(levels[row].pCarbs)) + QString(20, QLatin1Char(' '));
        return label.isEmpty() ? blank : ZoneTableLabel(label);
    };
    // The aerobic name goes near the middle of rows first to vtRow - 1: first 2 and vtRow 9 give
    // row 5.
    const int aerobicLabelRow = first + (vtRow - first - 1) / 2;
    for (int row = vtRow - 1; row >= first; --row)
        if (levels[row].Calories > 0)
            out.Aerobic << Line(levels[row], middle(row, row == aerobicLabelRow ? aerobicLabel : QString()));
    // Each threshold's name stands on the row its own heart rate bounds, the AT's on the lower
    // one when it lies below the VT; one row for both carries the AT's.
    const bool atBelow = atHR < vtHR;
    const int atLabelRow = atBelow ? vtRow : atRow, vtLabelRow = atBelow ? atRow : vtRow;
    // Threshold rows print even without calories, from atRow down to vtRow. With rows 9 and 11,
    // the AT name is on 11, row 10 is blank and the VT name is on 9.
    for (int row = atRow; row >= vtRow; --row) {
        const QString label = row == atLabelRow   ? QStringLiteral("Anaerobic Threshold")
                              : row == vtLabelRow ? QStringLiteral("Aerobic Threshold")
                                                  : QString();
        out.Threshold << Line(levels[row], middle(row, label));
    }
    // This is the middle of rows atRow + 1 to last: atRow 11 and last 15 give row 13.
    const int anaerobicLabelRow = atRow + 1 + (last - atRow - 1) / 2;
    for (int row = last; row >= atRow + 1; --row)
        if (levels[row].Calories > 0)
            out.Anaerobic << Line(levels[row], middle(row, row == anaerobicLabelRow ? anaerobicLabel : QString()));
    return out;
}

void PlaceZoneTable(const TZoneTableLines &lines, TReportMemo &anaerobic, TReportMemo &threshold,
                    TReportMemo &aerobic, TReportShape &sepAT, TReportShape &sepVT)
{
    anaerobic.Lines = lines.Anaerobic;
    threshold.Lines = lines.Threshold;
    aerobic.Lines = lines.Aerobic;
    // Each memo is 13 per line plus 6, so four lines give 58.
    anaerobic.Height = 6 + 13 * int(lines.Anaerobic.size());
    threshold.Height = 6 + 13 * int(lines.Threshold.size());
    aerobic.Height = 6 + 13 * int(lines.Aerobic.size());
    // Only the anaerobic memo's Top is read, so the caller places it. The other memos follow
    // directly below, with each separator 2 above the memo it heads.
    threshold.Top = anaerobic.Top + anaerobic.Height;
    aerobic.Top = threshold.Top + threshold.Height;
    sepAT.Top = threshold.Top - 2;
    sepVT.Top = aerobic.Top - 2;
}
