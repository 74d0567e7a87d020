#pragma once

// Building steps of the results display, each in the file of its part; the main window's
// CreateResultsDisplay runs them once.

class TChart;
class TMainForm;

void CreateResultSheets(TMainForm &form);
void CreateChartSeries(TMainForm &form);
void CreateThresholdTools(TMainForm &form);
// Makes a chart a thumbnail: the curves alone.
void SetupThumbnailChart(TChart *chart);
