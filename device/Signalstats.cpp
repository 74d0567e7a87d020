#include "Signalstats.h"

TSignalStats::TSignalStats() = default;

void TSignalStats::Reset()
{
    ResetFlag = 1;
    Mean = kNotSet;
}

void TSignalStats::Add(float v)
{
    LastValue = v;
    if (v == kNotSet) {
        BlockMean = v;
        return;
    }
    if (ResetFlag) {
        Sum = v;
        Count = 1.0f;
    }
    if (FirstValue) {
        Minimum = Maximum = Mean = Sum = BlockSum = BlockMean = v;
        Count = BlockCount = 1.0f;
    } else {
        if (v > Maximum)
            Maximum = v;
        if (v < Minimum)
            Minimum = v;
        if (!ResetFlag) {
            Sum += v;
            Count += 1.0f;
            Mean = Sum / Count;
        }
        BlockSum += v;
        BlockCount += 1.0f;
        // Blocks of five that share their edge value: the fifth closes a block and opens the next.
        if (BlockCount > 4.0f) {
            BlockMean = BlockSum / BlockCount;
            BlockSum = v;
            BlockCount = 1.0f;
        }
    }
    ResetFlag = 0;
    FirstValue = 0;
}
