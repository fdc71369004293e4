// RUMO, the cash register: start-up, the main menu "Programmwahl" and the hand-over to the
// launcher.
#pragma once

// The business date: short form DDMMYY (names the day file) and display form DD.MM.YY.
inline constexpr int business_date_size = 7;
inline constexpr int display_date_size = 9;
extern char business_date[business_date_size];
extern char business_date_display[display_date_size];

// The main-menu entry shown preselected, 1 to 5; it survives every function call.
extern int main_menu_entry;

// Business date from the system date.
void take_system_date();
// The display form of a short form: "010100" gives "01.01.00" in `display` (9 bytes).
void format_date(const char* short_form, char* display);
// Date or time parts as two digits each (the last two of each value), one after the other
// from `out`, without a terminator: {1, 12, 1999} gives "011299".
void put_digit_pairs(const int* parts, int count, char* out);

// The main routine on the running backend: start-up, main menu, end sequence (exec of
// BELVIN.EXE, or the reminder when that fails). Returns only when the launcher was not started.
void run_rumo();
