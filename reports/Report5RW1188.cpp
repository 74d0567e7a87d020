/*
 * Exercise-zone form with a percent-carbohydrate table that judges height by centimetres.
 */
#include "Report5RW1188.h"

Trpt5RW1188::Trpt5RW1188()
    : TExerciseZoneForm(QStringLiteral("5RW1188"), QStringLiteral("Percent Carbs"), QString(), QString())
{
    m_heightByCm = true;
}
