// The screens of "Übertragen" and "Journal prüfen".
#pragma once

#include "daybook/day_file.h"

// "Tages-Dateien: " Alle/Eine/Abbrechen, for "Eine" the day prompt, then the transfer with its
// progress line and the summary.
void transfer_dialog(const char* title);
// The check of the journal through the output channel to the screen or the printer.
void check_dialog(const char* title);

// "Welches Tages-Datum (TTMMJJ) (?):" at (row, column): the short form of a date names the day
// file T_DDMMYY.DAT of the data directory, "?" lists the day files there. True with the name of
// a day file that is there in `name`; false with key_char Esc when the user gave up. The title is
// drawn again on row 1 after a listing.
bool ask_day_file_name(int row, int column, const char* title, char name[day_file_name_size]);
