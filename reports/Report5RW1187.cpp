/*
 * Exercise-zone form whose table parts read Low Intensity and High Intensity.
 */
#include "Report5RW1187.h"

Trpt5RW1187::Trpt5RW1187()
    : TExerciseZoneForm(QStringLiteral("5RW1187"), QStringLiteral("EXERCISE ZONE"), QStringLiteral("Low Intensity"),
                        QStringLiteral("High Intensity"))
{
}
