#pragma once

// The running version, as the About box and the update check show and compare it.
inline constexpr const char kProgramVersion[] = "3.05.36";
