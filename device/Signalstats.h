#pragma once

#include <cstdint>

// Running statistics of one signal. Every value is a float; 2^31 marks one as not set.
class TSignalStats
{
public:
    static constexpr float kNotSet = 2147483648.0f;

    TSignalStats();

    void Add(float v);
    // The next value starts the sum and count again; minimum and maximum carry on.
    void Reset();

    float LastValue = 0.0f;
    float BlockMean = kNotSet;
    float Minimum = kNotSet;
    float Maximum = kNotSet;
    float Mean = 0.0f;
    float BlockSum = 0.0f;
    float BlockCount = 0.0f;
    float Sum = 0.0f;
    float Count = 0.0f;
    uint8_t FirstValue = 1;
    uint8_t ResetFlag = 0;
};
