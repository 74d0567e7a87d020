#pragma once

#include <QString>
#include <QStringList>

struct TMetabolicLevel;
class TReportMemo;
class TReportShape;

// The heart-rate/calorie table of the exercise forms and the fitness profile: the rows above
// the anaerobic threshold, the rows from it down to the aerobic threshold, the rows below.
struct TZoneTableLines {
    QStringList Anaerobic, Threshold, Aerobic;
};

// Labels on the middle lines of the two outer parts; empty labels print each row's percent
// carbohydrate in the middle field instead. Rows are only ever read inside 0..20, and a test
// without either threshold gets no table at all. Of two thresholds out of order the lower one
// bounds the aerobic part and the higher one the anaerobic part; each keeps its own name.
TZoneTableLines BuildZoneTable(const TMetabolicLevel *levels, int vtHR, int atHR, const QString &aerobicLabel,
                               const QString &anaerobicLabel, bool percentCarbs);
// The label centred in the 47-character middle field.
QString ZoneTableLabel(const QString &label);

// Fills the memos (13 pixels a line on 6) and stacks them under the anaerobic memo with the two
// rules 2 pixels above the lower memos.
void PlaceZoneTable(const TZoneTableLines &lines, TReportMemo &anaerobic, TReportMemo &threshold,
                    TReportMemo &aerobic, TReportShape &sepAT, TReportShape &sepVT);
