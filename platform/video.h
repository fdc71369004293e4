// The PC's text screen as the BIOS video services (interrupt 10h, page 0) and the DOS console
// output present it: an 80x25 grid of cells, each a CP437 byte and an attribute byte, a cursor
// and a cursor shape. Rows and columns here are 0-based, as the BIOS counts them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kasse::platform {

inline constexpr int video_rows = 25;
inline constexpr int video_columns = 80;

struct VideoCell {
  std::uint8_t ch = ' ';
  std::uint8_t attribute = 7;
};

// The start-up cursor shape (scan lines 6 to 7). A shape whose start line lies below its end line
// hides the cursor.
inline constexpr std::uint8_t video_default_cursor_start = 6;
inline constexpr std::uint8_t video_default_cursor_end = 7;

void video_set_cursor(int row, int column);
void video_get_cursor(int* row, int* column);
void video_set_cursor_shape(std::uint8_t start, std::uint8_t end);
void video_get_cursor_shape(std::uint8_t* start, std::uint8_t* end);
bool video_cursor_visible();

// Scroll the window up or down by `lines` (0 blanks the whole window); freed lines get `fill`.
void video_scroll_up(int top, int left, int bottom, int right, int lines, std::uint8_t fill);
void video_scroll_down(int top, int left, int bottom, int right, int lines, std::uint8_t fill);

// Writes ch with attribute `count` times from the cursor on; the cursor does not move.
void video_write_char_attribute(std::uint8_t ch, std::uint8_t attribute, int count);

VideoCell video_cell(int row, int column);

// DOS console output (the program's standard output while the screen runs): writes at the
// cursor keeping the cell's attribute, advances the cursor, acts on CR, LF, BEL and BS, and
// scrolls the screen up after column 80 of row 25. BEL sounds the bell.
void console_write_char(std::uint8_t ch);
void console_write(const char* bytes, std::size_t count);
void console_write_text(const char* text);  // NUL-terminated

// Resets the grid to blanks with attribute 7, the cursor to (0, 0) with the start-up shape.
void video_reset();

// Cells changed since the backend last drew them (damage tracking for the terminal backend).
bool video_cell_changed(int row, int column);
void video_mark_drawn();
void video_mark_all_changed();

}  // namespace kasse::platform
