// Screen and keyboard: positioning and writing on the 80x25 text screen, keys with the F1 help
// line, and the search of a menu entry by its initial. Rows and columns are 1-based here.
#pragma once

#include <cstdint>
#include <span>

#include "platform/video.h"

namespace kasse::toolkit {

inline constexpr int attribute_normal = 7;
inline constexpr int attribute_selected = 112;
inline constexpr int attribute_confirmed = 240;

// Toolkit settings.
extern int help_key_enabled;  // 1: F1 shows the help line
extern int normal_attribute;  // fill of clear_rows and clear_area

// The last key read by any toolkit routine.
extern int key_char;  // 0-255, 0 for an extended key
extern int key_scan;  // PC scan code

// Help lines: 11 entries, index 0 to 10; help_index selects the one F1 shows.
inline constexpr int help_line_count = 11;
extern const char* help_lines[help_line_count];
extern int help_index;

// Cursor shapes: as found at start, and the same two lines exchanged.
struct CursorShape {
  std::uint8_t start = 0, end = 0;
};
extern CursorShape shown_cursor_shape;
extern CursorShape hidden_cursor_shape;

// Prepares the toolkit for a program start: key state, help_index 0, help lines 1 to 5, error
// texts, shared field, result flag; then the cursor shape is read and the cursor hidden. Every
// main routine and every test starts here (after the console has started).
void start_toolkit();
// The screen module's part of it: settings, last key, empty help lines, help_index 0.
void reset_screen_state();

// Output primitives.
void set_cursor(int row, int column);
void clear_screen();
void clear_rows(int first, int last);
void clear_area(int top, int left, int bottom, int right);
void scroll_up(int top, int left, int bottom, int right);
void scroll_down(int top, int left, int bottom, int right);
void write_framed(int row, int column, const char* text, int attribute);
void print_text(const char* text);
void print_char(int ch);
void print_at(int row, int column, const char* text);
void print_right_at(int row, int column, const char* text, int width);
void print_char_at(int row, int column, int ch);
void repeat_char(int ch, int count);
void beep();
void draw_centred_line(int row, int from, int to, const char* text, int fill);
void print_centred(int row, const char* text);

// The whole screen as it stands, cells and cursor position, to be put back after something that
// writes over it (a DOS command's listing, which may also scroll it).
struct ScreenImage {
  platform::VideoCell cells[platform::video_rows][platform::video_columns];
  int cursor_row = 0, cursor_column = 0;
};
void save_screen(ScreenImage& image);
void restore_screen(const ScreenImage& image);

// Cursor. init_cursor reads the start-up shape once per program start (start_toolkit does it);
// a later call keeps the shape found first.
void init_cursor();
void show_cursor();
void hide_cursor();

// The end of a program of the launcher's: the screen cleared, the cursor shown, and BELVIN.EXE
// started in its place (DOS 3 and later); where that fails, the terminal given back and then
// `farewell` (when given) written on it.
void hand_back_to_launcher(const char* farewell = nullptr);

// Keyboard.
void read_key();
// Discards all keys typed ahead (before every question).
void flush_keyboard();
int poll_for_escape();

// The number of the next entry after entry number `current` (going round) of a menu's entries
// (numbered from 1) whose initial is `key` in upper case, or 0 when there is none.
int find_by_initial(int key, int current, std::span<const char* const> entries);

}  // namespace kasse::toolkit
