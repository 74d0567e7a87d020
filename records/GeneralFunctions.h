#pragma once

#include <QString>
#include <cstdint>

// Program-wide conversions, arithmetic and texts.

// Unit conversions (weights in 0.1 kg, heights in cm, as the records store them).
int16_t LbToKgTenths(int16_t lb);
int16_t LbToKgTenthsRounded(int16_t lb);
int32_t KgTenthsToLb(int16_t kgTenths);
int16_t InchToCm(int16_t inches);
int16_t CmToInch(int16_t cm);
