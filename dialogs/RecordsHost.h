#pragma once

#include "records/TestAnalysis.h"
#include "widgets/ChartSettings.h"

#include <QString>

class TPatientInformation;

// The settings of the window a comparison is analysed, drawn and printed with.
struct TCompareSettings {
    TAnalysisSettings Analysis;
    bool MetricUnits = false;
    // The ventilatory equivalent of CO2 is drawn as the window draws it.
    bool ShowVeVCO2 = false;
    TAxisScale AxisScales[kAxisScaleCount];
    QString OfficeFile, LogoFile;
};

// What the records dialogs need of the window that owns them: the window's import and export
// of test files, which the test browser offers, and the settings of a comparison. The main
// window hands its implementation to its dialog owner (SetHost); a dialog finds it with
// TDialogOwner::Of(this).Host<TRecordsHost>().
class TRecordsHost
{
public:
    virtual ~TRecordsHost() = default;
    // The window's Import command: files the user chooses go into the database.
    virtual void ImportTestFiles() = 0;
    // Writes a copy of the test to a test file the user chooses.
    virtual void ExportTestFile(const TPatientInformation &test) = 0;
    virtual TCompareSettings CompareSettings() const = 0;
};
