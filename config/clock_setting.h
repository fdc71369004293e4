// UHR.SYS in the installation directory (optional): whether the programs may set the machine's
// clock through "Datum/Uhrzeit in System eingeben". Its first line "1" allows it; without the
// file, or with anything else in it, the clock is never set.
#pragma once

namespace kasse::config {

inline constexpr const char* clock_setting_name = "UHR.SYS";

// Read afresh at every call, so that a change takes effect without a new start.
bool clock_setting_allows();

}  // namespace kasse::config
