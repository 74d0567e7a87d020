#pragma once

#include "Report5RW1163.h"

// The exercise form whose table shows each row's percent carbohydrate.
class Trpt5RW1188 : public TExerciseZoneForm
{
public:
    Trpt5RW1188();
};
