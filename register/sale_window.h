// The sale window of RUMO: the records of the line table (daybook/line_table.h) drawn as lines in
// the styles of the sale, article maintenance, the reports and the receipt, through the output
// channel, the ten-row window of the sale and of article maintenance, and the amount line.
#pragma once

#include "daybook/line_table.h"

namespace kasse::rumo {

inline constexpr int window_rows = 10;
// Highest first visible line: the ten rows never run past line 50.
inline constexpr int window_first_max = daybook::last_line - window_rows + 1;

// Line styles of show_line and show_column_header.
enum class LineStyle {
  sale,              // the sale window
  articles,          // article maintenance
  report,            // the receipts report on the screen
  report_condensed,  // the receipts report on a printer, condensed print
  receipt,           // the printed receipt
};

// The ten-row window of the sale and of article maintenance: the line being edited and the
// lines on the top and bottom rows (last = first + 9).
struct PositionWindow {
  int current;
  int first_visible;
  int last_visible;
};
extern PositionWindow position_window;

// Index arguments are line indexes; row arguments are screen rows, 0 meaning: write where the
// output stands.

// The current line moved by the key that ended the last input (its character code and scan
// code): CR and Down to the next line (at most `last`), Up to the one before (at least 1), PgUp
// to line 1, PgDn to the last used line of 1 to `last` (line 1 when all are empty); any other
// key leaves it where it is.
void move_current_line(int key_character, int key_scan_code, int last);
// Writes record i as one line through the output channel; zeros = 1 writes zero amounts as
// "0.00" (and a zero quantity with its decimals), zeros = 0 leaves them blank.
void show_line(int row, int i, int zeros, LineStyle style);
void show_line_range(int top_row, int first, int count, LineStyle style);
void show_column_header(int row, LineStyle style);

void centre_position_window();
// Brings the current line into the window on rows top to bottom: by one line when it is just
// above or below it, otherwise by centring and redrawing the ten rows.
void scroll_position_window(int top, int bottom, int zeros, LineStyle style);
// Clears record i and redraws it on the row of the current input field.
void delete_position(int i, LineStyle style);
// "%-17s%4s%12s": label, currency text, amount text.
void show_amount_line(int row, int column, const char* label, const char* amount_text);

}  // namespace kasse::rumo
