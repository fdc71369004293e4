// The question for a day file by its date, shared by the reports and the deletion of a day file.
#pragma once

#include "daybook/day_file.h"

namespace kasse::reports {

// The damaged day files that the question takes besides whole ones.
enum class DamageTaken {
  none,       // a damaged file is refused with its message and the date asked again
  cut_short,  // also a file cut short, whose receipts before the cut can be read
  any,        // every file that is there, whatever its damage
};

// "Welches Tages-Datum (TTMMJJ) (?):" at (row, column): the short form of a date names the day
// file T_DDMMYY.DAT of the data directory, "?" lists the day files there. True with the chosen
// day file open read only and its header in memory (closed again at once when `close_at_once`;
// the header stays), its damage in day_file.damage; false with key_char Esc when the user gave
// up. After a listing the screen stands again as it stood before it.
[[nodiscard]] bool ask_day_file(int row, int column, bool close_at_once, DamageTaken taken);

}  // namespace kasse::reports
