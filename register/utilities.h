// RUMO's main-menu function "Dienstprogramme": another business day, the system date and time,
// a directory of a disk, deleting a day file, the sale sequence and the quantity presets.
#pragma once

namespace kasse::rumo {

// The entry last chosen, 1 to 7, preselected the next time the menu is shown.
extern int utilities_menu_entry;

// Called by the main menu with its entry text without the key character ("Dienstprogramme");
// returns when the user leaves its menu with Esc.
void utilities_menu(const char* title);

// The days of the month of a short form DDMMYY: 28 or 29 for February by the two-digit year (29
// when it is divisible by 4, 00 included), 30 or 31 for the others.
int days_in_month(const char* short_form);

// The day input of "Anderen Tag in Programm eingeben": the caption at (row, column) with the
// display form of the business date at (row, input_column), then "Bitte neuen Tag eingeben " with
// the range of its month at (input_row, label_column), input at input_column. True with the
// business date's short form on its new day in `new_date` (7 bytes); false after Esc.
bool ask_new_day(int row, int column, const char* caption, int input_row, int label_column,
                 int input_column, char* new_date);

// "Platte/Diskette ansehen": the drive and directory from (row, column), starting from the data
// directory, then DIR of the chosen path from (row, column) of a cleared screen.
void show_directory(int row, int column);

// "Tages-Datei löschen": a day file chosen by its date, the warning when its booked count does
// not cover its positions, and DEL of the file after "Löschen". A file that is still there
// afterwards is reported. It asks below the screen's title, which the caller has drawn.
void delete_day_file();

}  // namespace kasse::rumo
