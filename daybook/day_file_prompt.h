// The question for a day file by its date, shared by the reports and the deletion of a day file.
#pragma once

// "Welches Tages-Datum (TTMMJJ) (?):" at (row, column): the short form of a date names the day
// file T_DDMMYY.DAT of the data directory, "?" lists the day files there. True with the chosen
// day file open read only and its header in memory (closed again at once when `close_at_once`;
// the header stays); false with key_char Esc when the user gave up. After a listing the screen
// stands again as it stood before it.
bool ask_day_file(int row, int column, bool close_at_once);
