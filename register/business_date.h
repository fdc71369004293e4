// The register's business date: short form DDMMYY (names the day file) and display form
// DD.MM.YY, and the digit pairs that dates and times are written with.
#pragma once

namespace kasse::rumo {

inline constexpr int business_date_size = 7;
inline constexpr int display_date_size = 9;
extern char business_date[business_date_size];
extern char business_date_display[display_date_size];

// Business date from the system date.
void take_system_date();
// The display form of a short form: "010100" gives "01.01.00" in `display` (9 bytes).
void format_date(const char* short_form, char* display);
// The display form of a time of day: four digits hhmm give "hh:mm" in `display` (6 bytes).
inline constexpr int display_time_size = 6;
void format_time(const char* digits, char* display);
// Date or time parts as two digits each (the last two of each value), one after the other
// from `out`, without a terminator: {1, 12, 1999} gives "011299".
void put_digit_pairs(const int* parts, int count, char* out);

}  // namespace kasse::rumo
