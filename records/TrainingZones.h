#pragma once

// Zone methods of TPatientInformation::CalcHeartRateZones, in the order the zone dialog
// lists them; every code outside 1..5 works as zmATVT.
enum ZoneMethod : int {
    zmATVT = 0,
    zmVO2Reserve = 1,
    zmHRReserve = 2,
    zmVO2Max = 3,
    zmHRMax = 4,
    zmHRAnaerobicThreshold = 5,
};

inline constexpr const char *ZoneMethodTexts[] = {
    "AT/ VT Zones", "% VO2 Reserve", "% HR Reserve", "% VO2 Max", "% HR Max",
    "% HR Anaerobic Threshold",
};

// A customer's daily activity (the test's Activity_Fact).
enum ActivityLevel : int {
    alInactive = 0,
    alSedentary = 1,
    alModeratelyActive = 2,
    alActive = 3,
    alVeryActive = 4,
};

inline constexpr const char *ActivityLevelTexts[] = {
    "Inactive", "Sedentary", "Moderately Active", "Active", "Very Active",
};

// Share of the resting metabolic rate added for daily activity; gender 1 is male,
// every other code female.
float ActivityFactor(int activityLevel, int gender);
