// Dates and times as the screens, printouts and day-file names write them: parts as digit pairs,
// the short form DDMMYY of a date (which names its day file), its display form DD.MM.YY and the
// time of day hh:mm. Every report head builds its date and time here.
#pragma once

namespace kasse::toolkit {

inline constexpr int short_date_size = 7;    // "DDMMYY" and the terminator
inline constexpr int display_date_size = 9;  // "DD.MM.YY" and the terminator
inline constexpr int display_time_size = 6;  // "hh:mm" and the terminator

// Date or time parts as two digits each (the last two of each value), one after the other
// from `out`, without a terminator: {1, 12, 1999} gives "011299".
void put_digit_pairs(const int* parts, int count, char* out);
// The display form of a short form: "010100" gives "01.01.00" in `display` (9 bytes).
void format_date(const char* short_form, char* display);
// The display form of a time of day: four digits hhmm give "hh:mm" in `display` (6 bytes).
void format_time(const char* digits, char* display);
// The short form of a date: day 5, month 3, year 1991 give "050391".
void short_date_text(int day, int month, int year, char out[short_date_size]);
// The display form of a date: day 5, month 3, year 1991 give "05.03.91".
void display_date_text(int day, int month, int year, char out[display_date_size]);
// The time of day of the clock, "hh:mm", as the heads of the reports show it.
void clock_time_text(char out[display_time_size]);

}  // namespace kasse::toolkit
