#pragma once

class QDoubleSpinBox;
class QSpinBox;
class TJvEnglishUnitsSpinEdit;

// The height, weight and goal weight fields of the customer and new-test dialogs, each in
// inches or pounds and in cm or kilograms.
struct TBodyValueFields {
    TJvEnglishUnitsSpinEdit *HeightIn;
    QSpinBox *HeightCm;
    QSpinBox *WeightLbs;
    QDoubleSpinBox *WeightKg;
    QSpinBox *GoalWeightLbs;
    QDoubleSpinBox *GoalWeightKg;
};

// A weight in 0.1 kg into its pounds and kilograms fields.
void SetWeightFields(QSpinBox *lbs, QDoubleSpinBox *kg, int kgTenths);
// Carries the values over into the fields of the newly chosen unit system.
void ConvertBodyValueFields(const TBodyValueFields &f, bool toMetric);
