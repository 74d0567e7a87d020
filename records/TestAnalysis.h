#pragma once

#include "PatientInformation.h"

// Analysis of a test's 15-second samples: smoothing, end of exercise, anaerobic threshold
// and key points, all in place on the device record. Every caller runs FilterSamples,
// then FindAnaerobicThreshold, then CalcKeyPointValues.
//
// A sample index outside the test (beyond the stored count, or a corrupt count above the
// array size) reads as an empty sample, so stale or foreign memory never becomes a value.

// Which of the record's two sample arrays a finder reads.
enum class TSampleArray {
    Filtered,
    Measured,
};

// Number of samples that belong to the test, whatever the stored count claims.
int ValidSampleCount(const TPulsavoTestRecord &r);

// The sample at index i of the chosen array; an empty sample outside the test.
const T15SecDataSample &SampleAt(const TPulsavoTestRecord &r, TSampleArray which, int i);

// Entry operations.
void FilterSamples(TPulsavoTestRecord &r, bool fillHeartRate, bool median, bool smoothing);

enum ThresholdMethod {
    tmVeVO2 = 1,   // rise of VE/VO2 above its low point
    tmRER = 2,     // last RER at or below 1.0 before the peak
};
void FindAnaerobicThreshold(TPulsavoTestRecord &r, int start, int count, int method, int level);
void CalcKeyPointValues(TPulsavoTestRecord &r, int start, int count);

// The analysis settings of the window, which a test analysed away from it repeats (the
// upload's and the report's newest exercise test, a comparison).
struct TAnalysisSettings {
    bool RQMethod = false;            // AT detection by RER rather than VE/VO2
    float ATThresholdLevel = 2.0f;
    bool CO2Mode = false;
    int ZoneMethod = 0;
    float ZonePercents[5] = {50, 60, 70, 80, 90};
    bool UsePredictedMaxHR = false;
};

// The calorie budget of an RMR test, with the exercise calories of the customer's newest stored
// exercise test analysed by these settings (the RER method whatever the CO2 mode), or without
// exercise calories when the customer has none.
void CalcRMRBudgetFromNewestExercise(TPatientInformation &rmr, const TAnalysisSettings &analysis);

// Inner steps, over the filtered array unless an array is named.
int LastExerciseSampleIndex(const TPulsavoTestRecord &r, int last);
int FindEndOfExercise(TPulsavoTestRecord &r, int last, bool mark);
void FillZeroHeartRates(TPulsavoTestRecord &r, int end);
void MedianFilterPass(TPulsavoTestRecord &r, int start, int end);
void SmoothingPass(TPulsavoTestRecord &r, int start, int end);
int WeightedMean3(int centre, int previous, int next);
int FindLowestVeVO2Index(const TPulsavoTestRecord &r, int count,
                         TSampleArray which = TSampleArray::Filtered);
int FindPeakIndex(const TPulsavoTestRecord &r, int start, int count,
                  TSampleArray which = TSampleArray::Filtered);
int FindRestIndex(const TPulsavoTestRecord &r, int start, int count,
                  TSampleArray which = TSampleArray::Filtered);
int MaxVeVO2Between(const TPulsavoTestRecord &r, int from, int to);
int FindThresholdCrossing(const TPulsavoTestRecord &r, int from, int to, int target);
int FindRERCrossing(const TPulsavoTestRecord &r, int from, int to);
int KeyPointVO2AtHeartRate(const TPulsavoTestRecord &r, int heartRate);
int KeyPointVCO2AtHeartRate(const TPulsavoTestRecord &r, int heartRate);
int KeyPointRERAtHeartRate(const TPulsavoTestRecord &r, int heartRate);

// Straight-line fit of up to 200 points, used by the V-slope analysis.
class TLeastSquares
{
public:
    static constexpr int kMaxPoints = 200;

    TLeastSquares();

    void Clear();
    void AddPoint(float x, float y);
    bool HasFit() const;
    float Slope() const;
    float Intercept() const;
    float Correlation() const;
    float PredictY(float x) const;
    float MaxX() const;
    float MinX() const;
    // Brings slope, intercept, r and the ranges up to date with the points.
    void Recalculate() const;

private:
    void Refresh() const;

    float FY[kMaxPoints] = {};
    float FX[kMaxPoints] = {};
    int32_t FCount = 0;
    mutable float FSlope = 0.0f;
    mutable float FIntercept = 0.0f;
    mutable float FCorrelation = 0.0f;
    mutable bool FDirty = false;
    mutable float FMaxX = 0.0f;
    mutable float FMinX = 0.0f;
    mutable float FMaxY = 0.0f;
    mutable float FMinY = 0.0f;
};

// x where the two fitted lines cross; 0 when either has no fit or they are parallel.
float LineIntersectionX(TLeastSquares a, TLeastSquares b);
