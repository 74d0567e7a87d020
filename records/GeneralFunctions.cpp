#include "GeneralFunctions.h"

int16_t LbToKgTenths(int16_t lb)
{
    return static_cast<int16_t>(static_cast<int32_t>(lb) * 454 / 100);
}

int16_t LbToKgTenthsRounded(int16_t lb)
{
    if (lb == 0)
        return 0;
    const int32_t b = (static_cast<int32_t>(lb) * 454 + 250) / 100;
    return static_cast<int16_t>(b - (b % 5));
}

int32_t KgTenthsToLb(int16_t kgTenths)
{
    return (static_cast<int32_t>(kgTenths) * 22046 + 50000) / 100000;
}

int16_t InchToCm(int16_t inches)
{
    return static_cast<int16_t>((static_cast<int32_t>(inches) * 254 + 50) / 100);
}

int16_t CmToInch(int16_t cm)
{
    return static_cast<int16_t>((static_cast<int32_t>(cm) * 100 + 127) / 254);
}
