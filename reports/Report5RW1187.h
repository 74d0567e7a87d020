#pragma once

#include "Report5RW1163.h"

// The exercise form whose table parts read "Low Intensity" and "High Intensity".
class Trpt5RW1187 : public TExerciseZoneForm
{
public:
    Trpt5RW1187();
};
