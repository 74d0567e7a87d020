#pragma once

// Codes by which every per-sample quantity and every key value of a test is read
// (TPatientInformation::GetSampleValue and TPatientInformation::GetThresholdValue).

enum SampleQuantityCode : int {
    sqVO2 = 1,          // ml/min
    sqVCO2 = 2,         // ml/min
    sqVeVO2 = 3,
    sqVeVCO2 = 4,
    sqFeO2 = 5,         // %
    sqFeCO2 = 6,        // %
    sqVE = 7,           // L/min
    sqHR = 8,           // bpm
    sqDelta = 9,
    sqVO2PerKg = 10,    // ml/kg/min
    sqVCO2PerKg = 11,   // ml/kg/min
    sqRER = 12,
    sqVO2PerHR = 13,    // ml per beat
    sqVO2Avg4 = 14,     // ml/min, mean of the last four measured samples
    sqVCO2Avg4 = 15,    // ml/min, mean of the last four measured samples
    sqRERAvg4 = 16,
    sqVCO2PerHR = 17,   // ml per beat
    sqWatts = 18,
    sqSpeed = 19,
    sqGrade = 20,
};

// Key values: codes 0..15 are 4 × quantity (VO2, VCO2, heart rate, kcal/h) + point
// (rest, VT, AT, peak). VO2 and VCO2 in 0.1 ml/kg/min, heart rates in bpm, kcal per hour.
enum ThresholdValueCode : int {
    tvMinVO2 = 0,
    tvVtVO2 = 1,
    tvAtVO2 = 2,
    tvMaxVO2 = 3,
    tvMinVCO2 = 4,
    tvVtVCO2 = 5,
    tvAtVCO2 = 6,
    tvMaxVCO2 = 7,
    tvMinHR = 8,
    tvVtHR = 9,
    tvAtHR = 10,
    tvMaxHR = 11,
    tvMinCal = 12,
    tvVtCal = 13,
    tvAtCal = 14,
    tvMaxCal = 15,
    tvRec1HR = 16,
    tvRec2HR = 17,
    tvRec1VO2 = 18,
    tvRec2VO2 = 19,
    tvRec1Pct = 20,
    tvRec2Pct = 21,
    tvRec1HRPct = 22,
    tvRec2HRPct = 23,
    tvFitnessLevel = 24,
    tvMinRER = 25,
    tvVtRER = 26,
    tvAtRER = 27,
    tvMaxRER = 28,
    tvPredMaxHR = 29,
    tvExtVO2 = 30,
    tvExtVCO2 = 31,
    tvExtCal = 32,
    // 33 is unused and reads 0.
    tvExtRER = 34,
    tvExtFitnessLevel = 35,
    tvExtMETs = 36,
    tvMaxMETs = 37,
    tvAtMETs = 38,
    tvVtMETs = 39,
    tvMinMETs = 40,
};
