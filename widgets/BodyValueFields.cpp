/*
 * Fills and converts the paired imperial and metric height and weight fields. Weight goes through
 * whole tenths of a kilogram and height through whole inches or centimetres, using the record
 * conversion helpers.
 */
#include "BodyValueFields.h"

#include "platform/ui/EnglishUnitsSpinEdit.h"

#include "records/GeneralFunctions.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

void SetWeightFields(QSpinBox *lbs, QDoubleSpinBox *kg, int kgTenths)
{
    lbs->setValue(KgTenthsToLb(int16_t(kgTenths)));
    kg->setValue(kgTenths * 0.1);
}

void ConvertBodyValueFields(const TBodyValueFields &f, bool toMetric)
{
    if (toMetric) {
        f.WeightKg->setValue(LbToKgTenthsRounded(int16_t(f.WeightLbs->value())) * 0.1);
        f.GoalWeightKg->setValue(LbToKgTenthsRounded(int16_t(f.GoalWeightLbs->value())) * 0.1);
        f.HeightCm->setValue(InchToCm(int16_t(f.HeightIn->GetValue())));
    } else {
        f.HeightIn->SetValue(CmToInch(int16_t(f.HeightCm->value())));
        // Adding 0.05 before truncating rounds to the nearest tenth: 70.06 kg gives 701 tenths,
        // while 70.04 gives 700.
        f.WeightLbs->setValue(KgTenthsToLb(int16_t((f.WeightKg->value() + 0.05) * 10.0)));
        f.GoalWeightLbs->setValue(KgTenthsToLb(int16_t((f.GoalWeightKg->value() + 0.05) * 10.0)));
    }
}
