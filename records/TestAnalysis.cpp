/*
 * Derives analysis values for one test record of 15-second samples. FilterSamples copies the timed
 * samples into the filtered array, marks the samples after exercise as recovery, fills heart-rate
 * gaps, then median-filters and smooths exercise and recovery as separate ranges. The finders and
 * FindAnaerobicThreshold read only the filtered array, so filtering must come first;
 * CalcKeyPointValues then writes per-kilogram values and carbohydrate shares back into the record.
 * Every index read goes through SampleAt or is clamped to ValidSampleCount, so out-of-range
 * indexes read an empty sample instead of the arrays. TLeastSquares fits a line lazily,
 * recomputing only when a getter runs after new points.
 */
#include "TestAnalysis.h"

#include "GeneralFunctions.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// What SampleAt returns for an index below 0 or at or past the valid count, so callers can pass
// unchecked indexes.
const T15SecDataSample kEmptySample;

T15SecDataSample *FilteredArray(TPulsavoTestRecord &r)
{
    return r.Filtered_15_Second_Data;
}

} // namespace

// A Samples count above kMaxSamples is capped, so loops bounded by this never index past the
// arrays.
int ValidSampleCount(const TPulsavoTestRecord &r)
{
    return std::min<int>(r.Samples, kMaxSamples);
}

const T15SecDataSample &SampleAt(const TPulsavoTestRecord &r, TSampleArray which, int i)
{
    if (i < 0 || i >= ValidSampleCount(r))
        return kEmptySample;
    return which == TSampleArray::Filtered ? r.Filtered_15_Second_Data[i]
                                           : r.Timed_15_Second_Data[i];
}

// ---------------------------------------------------------------------------------------------
// Smoothing

void FilterSamples(TPulsavoTestRecord &r, bool fillHeartRate, bool median, bool smoothing)
{
    // All kMaxSamples slots are copied, not just the valid ones, so a repeated call starts again
    // from the measured values.
    for (int i = 0; i < kMaxSamples; ++i)
        r.Filtered_15_Second_Data[i] = r.Timed_15_Second_Data[i];

    const int last = ValidSampleCount(r) - 1;
    // Marking Mode 3 here must come before LastExerciseSampleIndex, which looks for Mode 2:
    // samples past the drop are then no longer counted as exercise.
    const int end = FindEndOfExercise(r, last, true);
    const int lastExercise = LastExerciseSampleIndex(r, last);

    // Only samples before the end of exercise are filled; recovery keeps its zero heart rates.
    if (fillHeartRate)
        FillZeroHeartRates(r, end);
    // Exercise and recovery are smoothed apart, so the drop at the end of exercise is not
    // smeared into either side; the last exercise sample stays as measured.
    if (median) {
        // Each pass changes only the samples from its start (at least 1) up to one before its end,
        // so the last sample of each range keeps its value. The median runs before smoothing, so
        // spikes are removed before they are averaged in.
        MedianFilterPass(r, 0, lastExercise);
        MedianFilterPass(r, lastExercise + 1, last);
    }
    if (smoothing) {
        SmoothingPass(r, 0, lastExercise);
        SmoothingPass(r, lastExercise + 1, last);
    }
}

// Finds the first sample at or below 80% of the peak VO2, searching from the peak up to one before
// last. Example: last 39, peak 2500 at sample 30, threshold 2000; sample 33 reads 1900, so 33 is
// returned and, when marking, samples 33 to 38 get Mode 3. Returns last when there are no samples,
// the peak is at 0, or nothing falls that far.
int FindEndOfExercise(TPulsavoTestRecord &r, int last, bool mark)
{
    last = std::min(last, ValidSampleCount(r) - 1);
    T15SecDataSample *a = FilteredArray(r);

    // The peak is looked for in the second half only: an early spike is not the peak.
    int best = -9999;
    int peak = 0;
    // Walking downward with a strict comparison keeps the latest of several equal peaks.
    for (int i = last; i >= last / 2 && i >= 0; --i)
        if (a[i].VO2 > best) {
            best = a[i].VO2;
            peak = i;
        }
    if (last < 0 || peak == 0)
        return last;

    const int threshold = best * 80 / 100;
    int end = -1;
    for (int i = peak; i <= last - 1; ++i)
        if (a[i].VO2 <= threshold) {
            end = i;
            break;
        }
    if (end < 0)
        return last;
    if (mark)
        for (int i = end; i <= last - 1; ++i)
            a[i].Mode = 3;
    return end;
}

// Returns last (which is -1 when there are no samples) when no sample has both positive VO2 and
// Mode 2.
int LastExerciseSampleIndex(const TPulsavoTestRecord &r, int last)
{
    last = std::min(last, ValidSampleCount(r) - 1);
    for (int i = last; i >= 0; --i) {
        const T15SecDataSample &s = r.Filtered_15_Second_Data[i];
        if (s.VO2 > 0 && s.Mode == 2)
            return i;
    }
    return last;
}

// Each run of zero heart rates takes the mean of the positive readings among up to three samples
// before it and the average of the first reading after it with up to two more that follow.
// Example: 120, 0, 0, 130, 132, 134 gives 120 before, 132 after, so samples 1 and 2 become 126.
// Sample 0 is never filled.
void FillZeroHeartRates(TPulsavoTestRecord &r, int end)
{
    const int count = ValidSampleCount(r);
    end = std::min(end, count);
    T15SecDataSample *a = FilteredArray(r);

    for (int i = 1; i < end; ++i) {
        if (a[i].HR != 0)
            continue;

        int sum = 0, n = 0;
        for (int k = i - 1; k >= i - 3 && k >= 0; --k)
            if (a[k].HR > 0) {
                sum += a[k].HR;
                ++n;
            }
        int before = n > 0 ? sum / n : 0;

        int zeros = 0;
        int k = i;
        while (k < end && a[k].HR == 0) {
            ++zeros;
            ++k;
        }
        int after = 0;
        if (k < end) {
            sum = a[k].HR;
            n = 1;
            // The readings after the run may lie past end, as far as the valid count.
            for (int j = k + 1; j <= k + 2 && j < count; ++j)
                if (a[j].HR > 0) {
                    sum += a[j].HR;
                    ++n;
                }
            after = sum / n;
        }

        // When one side has no reading the other is used alone; with neither the run stays 0.
        if (after == 0)
            after = before;
        if (before == 0)
            before = after;
        const int16_t fill = static_cast<int16_t>((before + after) / 2);
        for (int j = i; j < i + zeros; ++j)
            a[j].HR = fill;
    }
}

void MedianFilterPass(TPulsavoTestRecord &r, int start, int end)
{
    end = std::min(end, ValidSampleCount(r) - 1);
    const int first = std::min(std::max(start, 1), end);
    T15SecDataSample *a = FilteredArray(r);

    // In place: each sample sees the already filtered one before it.
    for (int i = first; i <= end - 1; ++i) {
        T15SecDataSample &s = a[i];
        const T15SecDataSample &prev = a[i - 1];
        const T15SecDataSample &next = a[i + 1];
        s.HR = static_cast<int16_t>(Median3(prev.HR, s.HR, next.HR));
        s.VO2 = static_cast<int16_t>(Median3(prev.VO2, s.VO2, next.VO2));
        s.VCO2 = static_cast<int16_t>(Median3(prev.VCO2, s.VCO2, next.VCO2));
        // The ventilatory equivalents jump at the start of recovery; keep that edge.
        if (next.Mode < 3) {
            s.VeVO2 = static_cast<int16_t>(Median3(prev.VeVO2, s.VeVO2, next.VeVO2));
            s.VeVCO2 = static_cast<int16_t>(Median3(prev.VeVCO2, s.VeVCO2, next.VeVCO2));
        }
    }
}

// The centre counts twice, a neighbour once and only when positive; a zero centre stays 0.
// Example: centre 100, previous 90, next 0 gives 290 / 3 = 96.
int WeightedMean3(int centre, int previous, int next)
{
    if (centre == 0)
        return 0;
    int sum = 2 * centre;
    int weight = 2;
    if (previous > 0) {
        sum += previous;
        ++weight;
    }
    if (next > 0) {
        sum += next;
        ++weight;
    }
    return sum / weight;
}

void SmoothingPass(TPulsavoTestRecord &r, int start, int end)
{
    end = std::min(end, ValidSampleCount(r) - 1);
    // With three or fewer samples up to end there is too little to smooth.
    if (end <= 2)
        return;
    const int first = std::min(std::max(start, 1), end);
    T15SecDataSample *a = FilteredArray(r);

    for (int i = first; i <= end - 1; ++i) {
        T15SecDataSample &s = a[i];
        const T15SecDataSample &prev = a[i - 1];
        const T15SecDataSample &next = a[i + 1];
        // Here the sample's own mode decides, unlike the median pass, which looks at the next
        // sample.
        if (s.Mode < 3) {
            s.VeVO2 = static_cast<int16_t>(WeightedMean3(s.VeVO2, prev.VeVO2, next.VeVO2));
            s.VeVCO2 = static_cast<int16_t>(WeightedMean3(s.VeVCO2, prev.VeVCO2, next.VeVCO2));
        }
        s.VCO2 = static_cast<int16_t>(WeightedMean3(s.VCO2, prev.VCO2, next.VCO2));
        s.VO2 = static_cast<int16_t>(WeightedMean3(s.VO2, prev.VO2, next.VO2));
        s.HR = static_cast<int16_t>(WeightedMean3(s.HR, prev.HR, next.HR));
    }
}

// ---------------------------------------------------------------------------------------------
// Finders

int FindLowestVeVO2Index(const TPulsavoTestRecord &r, int count, TSampleArray which)
{
    // The low point is never one of the first four samples, and 12.00 or below is no reading.
    count = std::min(count, ValidSampleCount(r));
    // The search starts from sample 4's value and takes only strictly lower values, so ties keep
    // the earlier sample; when sample 4 itself reads 1200 or less, no later sample replaces it.
    int candidate = 4;
    int best = SampleAt(r, which, candidate).VeVO2;
    for (int i = 4; i < count; ++i) {
        const int v = SampleAt(r, which, i).VeVO2;
        if (v < best && v > 1200) {
            best = v;
            candidate = i;
        }
    }
    return candidate;
}

int FindPeakIndex(const TPulsavoTestRecord &r, int start, int count, TSampleArray which)
{
    count = std::min(count, ValidSampleCount(r));
    auto search = [&](int from) {
        int candidate = from;
        int best = SampleAt(r, which, from).VO2;
        for (int i = std::max(from, 0); i < count; ++i) {
            const int v = SampleAt(r, which, i).VO2;
            // With >= the latest of several equal maxima wins.
            if (v >= best) {
                best = v;
                candidate = i;
            }
        }
        return candidate;
    };
    int candidate = search(start);
    // When nothing after the start beats it, the whole test is searched.
    if (candidate == start)
        candidate = search(0);
    return candidate;
}

int FindRestIndex(const TPulsavoTestRecord &r, int start, int count, TSampleArray which)
{
    count = std::min(count, ValidSampleCount(r));
    int candidate = start;
    int best = SampleAt(r, which, start).VO2;
    for (int i = std::max(start, 0); i < count; ++i) {
        const int v = SampleAt(r, which, i).VO2;
        // With <= the latest of several equal minima from the start on is taken.
        if (v <= best) {
            best = v;
            candidate = i;
        }
    }
    return candidate;
}

int MaxVeVO2Between(const TPulsavoTestRecord &r, int from, int to)
{
    // VE/VO2 of 100.00 and above is no reading.
    int result = SampleAt(r, TSampleArray::Filtered, from).VeVO2;
    to = std::min(to, ValidSampleCount(r) - 1);
    for (int i = std::max(from, 0); i <= to; ++i) {
        const int v = r.Filtered_15_Second_Data[i].VeVO2;
        if (v < 10000 && v > result)
            result = v;
    }
    return result;
}

int FindThresholdCrossing(const TPulsavoTestRecord &r, int from, int to, int target)
{
    to = std::min(to, ValidSampleCount(r) - 1);
    // Walks back from to, so the latest sample at or below the target is taken; 0, not from, when
    // none is.
    for (int i = to; i >= from && i >= 0; --i)
        if (r.Filtered_15_Second_Data[i].VeVO2 <= target)
            return i;
    return 0;
}

int FindRERCrossing(const TPulsavoTestRecord &r, int from, int to)
{
    to = std::min(to, ValidSampleCount(r) - 1);
    for (int i = to; i >= from && i >= 0; --i) {
        const T15SecDataSample &s = r.Filtered_15_Second_Data[i];
        const float vo2 = static_cast<float>(s.VO2);
        // A zero VO2 gives a ratio of 0, which counts as a crossing.
        const float rer = s.VO2 == 0 ? 0.0f : static_cast<float>(s.VCO2) / vo2;
        if (rer <= 1.0f)
            return i;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Threshold and key points

void FindAnaerobicThreshold(TPulsavoTestRecord &r, int start, int count, int method, int level)
{
    const int s = FindLowestVeVO2Index(r, count);
    const int p = FindPeakIndex(r, s, count);

    const int base = SampleAt(r, TSampleArray::Filtered, s).VeVO2;
    const int top = MaxVeVO2Between(r, s, p);
    const int rise = top - base;
    // A small overall rise would never reach the full level: take half of it instead.
    const int target = rise < level ? base + rise / 2 : base + level;

    int a;
    switch (method) {
    case tmVeVO2:
        a = FindThresholdCrossing(r, s, p, target);
        break;
    case tmRER:
        // Only this method uses start; the others search from the lowest VE/VO2 sample.
        a = FindRERCrossing(r, start, p);
        break;
    default:
        // Any other method puts the threshold at the lowest VE/VO2 sample.
        a = s;
        break;
    }

    const T15SecDataSample &at = SampleAt(r, TSampleArray::Filtered, a);
    r.AT_Index = static_cast<uint16_t>(a);
    r.AT_HeartRate = at.HR;
    // Per kilogram only with a weight: ml/min times 100 overflows the 16-bit field.
    if (r.Weight_Kg > 0)
        r.AT_VO2 = static_cast<int16_t>(static_cast<int32_t>(
            static_cast<float>(at.VO2) * 10.0f / static_cast<float>(r.Weight_Kg) * 10.0f + 0.5f));
    else
        r.AT_VO2 = 0;
    r.AT_Calories = static_cast<int16_t>(VO2ToKcalPerHour(at.VO2));
}

namespace {

int AtIndex(const TPulsavoTestRecord &r)
{
    // A positive user-set index takes the place of the computed one.
    return r.Usr_AT_Index > 0 ? r.Usr_AT_Index : r.AT_Index;
}

int VtIndex(const TPulsavoTestRecord &r)
{
    return r.Usr_VT_Index > 0 ? r.Usr_VT_Index : r.VT_Index;
}

// The quantity (VO2 or VCO2, ml/min) at a heart rate, along the lines between the key points.
int KeyPointQuantityAtHeartRate(const TPulsavoTestRecord &r, int h,
                                int16_t T15SecDataSample::*field)
{
    auto q = [&](int index) { return SampleAt(r, TSampleArray::Filtered, index).*field; };
    const int at = AtIndex(r);
    const int vt = VtIndex(r);
    const int16_t hr = static_cast<int16_t>(h);
    // Reads Rest_Index, Peak_Index and the stored heart rates, so these must be set before it
    // runs.
    if (h >= r.AT_HeartRate)
        return IntLinearInterpolate(hr, r.AT_HeartRate, r.MAX_HeartRate, q(at), q(r.Peak_Index));
    if (h >= r.VT_HeartRate)
        return IntLinearInterpolate(hr, r.VT_HeartRate, r.AT_HeartRate, q(vt), q(at));
    return IntLinearInterpolate(hr, r.MIN_HeartRate, r.VT_HeartRate, q(r.Rest_Index), q(vt));
}

} // namespace

int KeyPointVO2AtHeartRate(const TPulsavoTestRecord &r, int heartRate)
{
    return KeyPointQuantityAtHeartRate(r, heartRate, &T15SecDataSample::VO2);
}

int KeyPointVCO2AtHeartRate(const TPulsavoTestRecord &r, int heartRate)
{
    return KeyPointQuantityAtHeartRate(r, heartRate, &T15SecDataSample::VCO2);
}

int KeyPointRERAtHeartRate(const TPulsavoTestRecord &r, int heartRate)
{
    const int32_t vo2 = KeyPointVO2AtHeartRate(r, heartRate);
    const int32_t vco2 = KeyPointVCO2AtHeartRate(r, heartRate);
    if (vo2 <= 0)
        return 0;
    // VCO2/VO2 in thousandths, rounded to hundredths. Example: VCO2 2100 and VO2 2400 give 875,
    // then (875 + 5) / 10 = 88.
    return (vco2 * 1000 / vo2 + 5) / 10;
}

void CalcKeyPointValues(TPulsavoTestRecord &r, int start, int count)
{
    const int s = FindLowestVeVO2Index(r, count);
    const int p = FindPeakIndex(r, s, count);
    const int rest = FindRestIndex(r, start, count);
    const int at = AtIndex(r);
    const int vt = VtIndex(r);

    auto sample = [&](int index) -> const T15SecDataSample & {
        return SampleAt(r, TSampleArray::Filtered, index);
    };
    // ml/min to 0.1 ml/kg/min, rounded; nothing without a weight.
    auto perKg = [&](int v) -> int16_t {
        if (r.Weight_Kg == 0)
            return 0;
        // Example: 2500 ml/min at 70 kg gives 2500000 / 70 = 35714, then (35714 + 5) / 10 = 3571.
        return static_cast<int16_t>((v * 1000 / r.Weight_Kg + 5) / 10);
    };

    r.MIN_VCO2 = perKg(sample(rest).VCO2);
    r.VT_VCO2 = perKg(sample(vt).VCO2);
    r.AT_VCO2 = perKg(sample(at).VCO2);
    r.MAX_VCO2 = perKg(sample(p).VCO2);
    r.MAX_VO2 = perKg(sample(p).VO2);

    // Stored before the loop below, whose interpolation reads these two indexes from the record.
    r.Rest_Index = static_cast<uint16_t>(rest);
    r.Peak_Index = static_cast<uint16_t>(p);

    // RER 0.70 burns fat only, 1.00 carbohydrate only; linear between.
    for (TMetabolicLevel &row : r.Metabolic_Level_Table) {
        const int rer = KeyPointRERAtHeartRate(r, row.Heart_Rate);
        // Example: RER 85 gives (1500 + 15) / 30 = 50; RER 88 gives 60; RER 60 gives -32, clamped
        // to 0.
        const int carbs = ((rer - 70) * 100 + 15) / 30;
        row.pCarbs = static_cast<int16_t>(std::clamp(carbs, 0, 100));
    }
}

// ---------------------------------------------------------------------------------------------
// Least-squares line

TLeastSquares::TLeastSquares()
{
    Clear();
}

void TLeastSquares::Clear()
{
    // The points and ranges stay in their slots; only the count says what is held.
    FCount = 0;
    FSlope = 0.0f;
    FIntercept = 0.0f;
    FCorrelation = 0.0f;
    // Not marked dirty, so the getters return the zeros above; MinX and MaxX keep the values of
    // the last fit until a point is added.
    FDirty = false;
}

void TLeastSquares::AddPoint(float x, float y)
{
    // Points past kMaxPoints are dropped without notice.
    if (FCount >= kMaxPoints)
        return;
    FX[FCount] = x;
    FY[FCount] = y;
    ++FCount;
    FDirty = true;
}

bool TLeastSquares::HasFit() const
{
    // Two points are the least that give a line; Recalculate still runs with fewer.
    return FCount > 1;
}

void TLeastSquares::Refresh() const
{
    if (FDirty)
        Recalculate();
}

float TLeastSquares::Slope() const
{
    Refresh();
    return FSlope;
}

float TLeastSquares::Intercept() const
{
    Refresh();
    return FIntercept;
}

float TLeastSquares::Correlation() const
{
    Refresh();
    return FCorrelation;
}

float TLeastSquares::PredictY(float x) const
{
    Refresh();
    return FSlope * x + FIntercept;
}

float TLeastSquares::MaxX() const
{
    Refresh();
    return FMaxX;
}

float TLeastSquares::MinX() const
{
    Refresh();
    return FMinX;
}

// Sums and ranges in one pass, then the normal equations. Example: points (0,0), (1,2), (2,4) give
// d = 15 - 9 = 6, slope (30 - 18) / 6 = 2, intercept (30 - 30) / 6 = 0, and correlation 12 /
// sqrt(144) = 1.
void TLeastSquares::Recalculate() const
{
    const float n = static_cast<float>(FCount);
    // With no points these read whatever the first slots last held.
    FMaxX = FX[0];
    FMinX = FX[0];
    FMaxY = FY[0];
    FMinY = FY[0];
    float sy = 0.0f, sx = 0.0f, sxy = 0.0f, sxx = 0.0f, syy = 0.0f;
    for (int i = 0; i < FCount; ++i) {
        const float x = FX[i];
        const float y = FY[i];
        sy += y;
        sx += x;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
        if (x > FMaxX)
            FMaxX = x;
        if (x < FMinX)
            FMinX = x;
        if (y > FMaxY)
            FMaxY = y;
        if (y < FMinY)
            FMinY = y;
    }

    const float d = n * sxx - sx * sx;
    if (d == 0.0f) {
        // All x equal (or fewer than two points): no slope to fit.
        FIntercept = 0.0f;
        FSlope = 1.0f;
    } else {
        FIntercept = (sy * sxx - sx * sxy) / d;
        FSlope = (n * sxy - sx * sy) / d;
    }
    // The product of both spreads; a negative value from rounding gives correlation 0.
    const float q = (n * syy - sy * sy) * d;
    const float s = q >= 0.0f ? std::sqrt(q) : 0.0f;
    FCorrelation = s == 0.0f ? 0.0f : (n * sxy - sx * sy) / s;
    FDirty = false;
}

// The fits are copies, so the refreshes here leave the caller's objects as they were.
float LineIntersectionX(TLeastSquares a, TLeastSquares b)
{
    if (!a.HasFit() || !b.HasFit())
        return 0.0f;
    const float sa = a.Slope();
    const float sb = b.Slope();
    // Parallel lines give 0, the same as a missing fit.
    if (sa == sb)
        return 0.0f;
    // Solves a.Slope·x + a.Intercept = b.Slope·x + b.Intercept for x.
    return (a.Intercept() - b.Intercept()) / (sb - sa);
}

void CalcRMRBudgetFromNewestExercise(TPatientInformation &rmr, const TAnalysisSettings &analysis)
{
    const int key = rmr.LatestTestKey(ttRMR, false);
    if (key < 0) {
        // With no test found the budget is calculated without one.
        rmr.CalcRMRBudget(nullptr);
        return;
    }
    // A whole test record is large: not on the stack.
    auto exercise = std::make_unique<TPatientInformation>();
    exercise->LoadFromDataBase(key);
    TPulsavoTestRecord &r = exercise->TestRecord;
    // The same chain the threshold needs: all three filters on, then the threshold, then key
    // points only in CO2 mode.
    FilterSamples(r, true, true, true);
    FindAnaerobicThreshold(r, 0, r.Samples, analysis.RQMethod ? tmRER : tmVeVO2,
                           static_cast<int>(analysis.ATThresholdLevel * 100.0f));
    if (analysis.CO2Mode)
        CalcKeyPointValues(r, 0, r.Samples);
    const float *p = analysis.ZonePercents;
    exercise->CalcHeartRateZones(analysis.ZoneMethod, p[0], p[1], p[2], p[3], p[4], analysis.UsePredictedMaxHR);
    rmr.CalcRMRBudget(exercise.get());
}
