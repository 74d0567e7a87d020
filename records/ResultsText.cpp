#include "ResultsText.h"

#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"
#include "records/SampleQuantities.h"
#include "records/TestAnalysis.h"
#include "platform/core/DateTime.h"
#include "platform/core/NumberFormat.h"

#include <vector>

namespace {

struct TableLayout {
    const char *names;
    const char *units;
    std::vector<int> quantities;
};

const TableLayout *TableLayoutOf(int mode)
{
    static const TableLayout layouts[4] = {
        {" Time       HR        VO2        VO2     Ve/VO2       FeO2       Mode",
         "  sec      bpm     ml/min  ml/kg/min                     %",
         {sqHR, sqVO2, sqVO2PerKg, sqVeVO2, sqFeO2}},
        {" Time       HR        VO2        VO2     Ve/VO2         Ve       FeO2         Mode",
         "  sec      bpm     ml/min  ml/kg/min                   LPM          %",
         {sqHR, sqVO2, sqVO2PerKg, sqVeVO2, sqVE, sqFeO2}},
        {" Time       HR        VO2        VO2       VCO2       VCO2     Ve/VO2    Ve/VCO2       FeO2      FeCO2        RER       Mode",
         "  sec      bpm     ml/min  ml/kg/min     ml/min  ml/kg/min                                %          %",
         {sqHR, sqVO2, sqVO2PerKg, sqVCO2, sqVCO2PerKg, sqVeVO2, sqVeVCO2, sqFeO2, sqFeCO2, sqRER}},
        {" Time       HR        VO2        VO2       VCO2       VCO2     Ve/VO2    Ve/VCO2         Ve       FeO2      FeCO2        RER       Mode",
         "  sec      bpm     ml/min  ml/kg/min     ml/min  ml/kg/min                              LPM          %          %",
         {sqHR, sqVO2, sqVO2PerKg, sqVCO2, sqVCO2PerKg, sqVeVO2, sqVeVCO2, sqVE, sqFeO2, sqFeCO2, sqRER}},
    };
    return mode >= 1 && mode <= 4 ? &layouts[mode - 1] : nullptr;
}

// The table's number formats by quantity: counts without decimals, per-kg values with
// one, ratios and percents with two.
const char *TableFormat(int quantity)
{
    switch (quantity) {
    case sqHR: case sqVO2: case sqVCO2: return "   % 8.0f";
    case sqVO2PerKg: case sqVCO2PerKg: return "   % 8.1f";
    default: return "   % 8.2f";
    }
}

const char *ExportFormat(int quantity, int mode)
{
    switch (quantity) {
    case sqHR: case sqVO2: case sqVCO2: return "%0.0f\t";
    case sqVO2PerKg: case sqVCO2PerKg: return "%0.1f\t";
    case sqFeCO2: return mode == 4 ? "% 8.2f\t" : "%0.2f\t";
    default: return "%0.2f\t";
    }
}

struct ExportLayout {
    const char *titles;
    const char *units;
    std::vector<int> quantities;
};

const ExportLayout *ExportLayoutOf(int mode)
{
    static const ExportLayout layouts[4] = {
        {"Time\tHR\tVO2\tVO2\tVe/VO2\tFeO2\tMode", "sec\tbpm\tml/min\tml/kg/min\t\t%",
         {sqHR, sqVO2, sqVO2PerKg, sqVeVO2, sqFeO2}},
        {"Time\tHR\tVO2\tVO2\tVe/VO2\tVe\tFeO2\tMode", "sec\tbpm\tml/min\tml/kg/min\t\tLPM\t%",
         {sqHR, sqVO2, sqVO2PerKg, sqVeVO2, sqVE, sqFeO2}},
        {"Time\tHR\tVO2\tVO2\tVCO2\tVCO2\tVe/VO2\tVe/VCO2\tFeO2\tFeCO2\tMode",
         "sec\tbpm\tml/min\tml/kg/min\tml/min\tml/kg/min\t\t\t%\t%",
         {sqHR, sqVO2, sqVO2PerKg, sqVCO2, sqVCO2PerKg, sqVeVO2, sqVeVCO2, sqFeO2, sqFeCO2}},
        {"Time\tHR\tVO2\tVO2\tVCO2\tVCO2\tVe/VO2\tVe/VCO2\tVe\tFeO2\tFeCO2\tRER\tMode",
         "sec\tbpm\tml/min\tml/kg/min\tml/min\tml/kg/min\t\t\tLPM\t%\t%",
         {sqHR, sqVO2, sqVO2PerKg, sqVCO2, sqVCO2PerKg, sqVeVO2, sqVeVCO2, sqVE, sqFeO2, sqFeCO2, sqRER}},
    };
    return mode >= 1 && mode <= 4 ? &layouts[mode - 1] : nullptr;
}

bool IsRecovery(const TPatientInformation &test, int index)
{
    return test.TestRecord.Timed_15_Second_Data[index].Mode == 3;
}

} // namespace

QStringList ResultsTableHeader(int displayMode)
{
    const TableLayout *layout = TableLayoutOf(displayMode);
    if (!layout)
        return {QString(), QString(), QString()};
    const QString names = QString::fromLatin1(layout->names);
    return {names, QString::fromLatin1(layout->units), QString(names.size(), QLatin1Char('_'))};
}

QString ResultsTableRow(const TPatientInformation &test, int displayMode, int index)
{
    const TableLayout *layout = TableLayoutOf(displayMode);
    const int t = 15 * (index + 1);
    QString row = FormatC("% 3d:%02d", t / 60, t % 60);
    if (layout) {
        // The first value stands right after the time, the others three blanks apart.
        bool first = true;
        for (int q : layout->quantities) {
            const char *format = TableFormat(q) + (first ? 3 : 0);
            row += FormatC(format, double(test.GetSampleValue(index, q, false)));
            first = false;
        }
    }
    row += IsRecovery(test, index) ? QStringLiteral("   Recovery") : QStringLiteral("    Testing");
    return row;
}

QByteArray TrendExportText(const TPatientInformation &test, int displayMode)
{
    const ExportLayout *layout = ExportLayoutOf(displayMode);
    QByteArray out;
    if (layout) {
        out += layout->titles;
        out += "\r\n";
        out += layout->units;
        out += "\r\n";
    } else {
        out += "\r\n\r\n";
    }
    const int samples = ValidSampleCount(test.TestRecord);
    for (int i = 0; i < samples; ++i) {
        const int t = 15 * (i + 1);
        out += FormatCBytes("%3d:%02d\t", t / 60, t % 60);
        if (layout)
            for (int q : layout->quantities)
                out += FormatCBytes(ExportFormat(q, displayMode), double(test.GetSampleValue(i, q, false)));
        out += IsRecovery(test, i) ? "Recovery" : "Testing";
        out += "\r\n";
    }
    return out;
}

QString TrendExportFileName(const TPatientInformation &test)
{
    QString name = FormatPersonName(test.Patient, 0);
    if (!name.isEmpty())
        name += QLatin1Char(' ');
    name += TestTypeName(test.TestRecord.Test_Type) + QLatin1Char(' ')
            + QString::number(test.TestRecord.Test_ID) + QLatin1Char(' ') + FormatFileNameStamp(test.DateTime);
    // The customer's name must not lead the proposal into another folder.
    return RemoveInvalidFileNameChars(name);
}
