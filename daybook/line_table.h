// The line table: 51 line records of 70 bytes held for the whole run of RUMO. The sale keeps its
// positions in records 1 to 50, article maintenance its rows, the reports the positions of the
// receipt they read; record 0 is only cleared. The first 56 bytes of a record are the position
// record of the day file.
#pragma once

#include <cstdint>

namespace kasse::daybook {

inline constexpr int line_count = 51;           // records 0 to 50
inline constexpr int last_line = line_count - 1;
inline constexpr int line_record_size = 70;
inline constexpr int line_article_size = 14;    // 13 characters and the terminator
inline constexpr int line_description_size = 22;  // 20 characters and the terminator
inline constexpr int line_key_size = 14;        // folded key of article maintenance
inline constexpr int window_rows = 10;
// Highest first visible line: the ten rows never run past line 50.
inline constexpr int window_first_max = last_line - window_rows + 1;

// Line styles of show_line and show_column_header.
inline constexpr int style_sale = 1;
inline constexpr int style_articles = 2;
inline constexpr int style_report = 3;
inline constexpr int style_report_condensed = -3;  // report on a printer, condensed print
inline constexpr int style_receipt = 4;

struct LineRecord {
  char article_number[line_article_size];  // 0: empty for a position without article
  char description[line_description_size];  // 14
  std::int32_t price;            // 36: sales price, hundredths
  std::int32_t quantity;         // 40: scaled by 10^(quantity decimals)
  std::int32_t total;            // 44: hundredths
  std::int32_t discount_share;   // 48: hundredths, 0 or negative
  char vat_key;                  // 52: '0' to '9', or 0 when none was entered
  std::uint8_t reserved;         // 53: 0
  std::int16_t booked_marker;    // 54: 0 as RUMO writes it
  char key[line_key_size];       // 56: article maintenance's folded key
};

extern LineRecord line_table[line_count];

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
void clear_line(int i);
void clear_lines(int n);  // records 0 to n
bool line_is_empty(int i);
int last_used_line(int n);  // highest index from n down to 1 that is not empty, or 0
// The current line moved by the key that ended the last input (its character code and scan
// code): CR and Down to the next line (at most `last`), Up to the one before (at least 1), PgUp
// to line 1, PgDn to the last used line of 1 to `last` (line 1 when all are empty); any other
// key leaves it where it is.
void move_current_line(int key_character, int key_scan_code, int last);
void swap_lines(int a, int b);
// Quicksort of records start to end by their key field, compared as byte strings; the order of
// equal keys is not defined.
void sort_lines_by_key(int start, int end);

// Writes record i as one line through the output channel; zeros = 1 writes zero amounts as
// "0.00" (and a zero quantity with its decimals), zeros = 0 leaves them blank.
void show_line(int row, int i, int zeros, int style);
void show_line_range(int top_row, int first, int count, int style);
void show_column_header(int row, int style);

void centre_position_window();
// Brings the current line into the window on rows top to bottom: by one line when it is just
// above or below it, otherwise by centring and redrawing the ten rows.
void scroll_position_window(int top, int bottom, int zeros, int style);
// Clears record i and redraws it on the row of the current input field.
void delete_position(int i, int style);
// "%-17s%4s%12s": label, currency text, amount text.
void show_amount_line(int row, int column, const char* label, const char* amount_text);

}  // namespace kasse::daybook
