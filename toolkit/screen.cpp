// Screen and keyboard: the BIOS video services and the DOS console as the toolkit uses them, the
// key reader with the F1 help line, and the search of a menu entry by its initial.
#include "toolkit/screen.h"

#include <cstring>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/video.h"
#include "toolkit/text.h"

namespace kasse::toolkit {

using namespace platform;

// With 0, read_key hands F1 to its caller like any other key instead of showing the help line.
int help_key_enabled = 1;
// Used by clear_rows and clear_area; clear_screen and the scroll functions take the fixed
// attribute_normal.
int normal_attribute = attribute_normal;

// The last key read. poll_for_escape replaces key_char alone, so key_scan may then belong to an
// earlier key.
int key_char = 0;
int key_scan = 0;

const char* help_lines[help_line_count] = {"", "", "", "", "", "", "", "", "", "", ""};
int help_index = 0;

CursorShape shown_cursor_shape{video_default_cursor_start, video_default_cursor_end};
// Start and end line exchanged, which hides the cursor; both shapes hold defaults until
// init_cursor reads the real one.
CursorShape hidden_cursor_shape{video_default_cursor_end, video_default_cursor_start};

namespace {

inline constexpr int bell = 7;
inline constexpr int help_fill = 205;  // "═"

// Set by init_cursor, cleared by start_toolkit: the start-up shape is read once per program start.
bool cursor_initialised = false;

// Keeps the low eight bits, so a negative char value such as -31 becomes its code 225.
std::uint8_t byte_of(int ch) { return static_cast<std::uint8_t>(ch & 0xFF); }

}  // namespace

// Clearing cursor_initialised makes the next init_cursor read the shape again; the two stored
// shapes stay as they are until then.
void reset_screen_state() {
  help_key_enabled = 1;
  normal_attribute = attribute_normal;
  key_char = 0;
  key_scan = 0;
  for (const char*& line : help_lines) line = "";
  help_index = 0;
  cursor_initialised = false;
}

// ---- Output primitives ----

void set_cursor(int row, int column) { video_set_cursor(row - 1, column - 1); }

void clear_screen() {
  // A scroll by 0 lines is the BIOS way to blank the whole window.
  video_scroll_up(0, 0, video_rows - 1, video_columns - 1, 0, attribute_normal);
  set_cursor(1, 1);
}

void save_screen(ScreenImage& image) {
  for (int row = 0; row < video_rows; ++row)
    for (int column = 0; column < video_columns; ++column)
      image.cells[row][column] = video_cell(row, column);
  video_get_cursor(&image.cursor_row, &image.cursor_column);
}

void restore_screen(const ScreenImage& image) {
  for (int row = 0; row < video_rows; ++row)
    for (int column = 0; column < video_columns; ++column) {
      // Writing a cell does not advance the cursor, so each cell is addressed separately, and the
      // saved position can only be set after the loop.
      video_set_cursor(row, column);
      const VideoCell& cell = image.cells[row][column];
      video_write_char_attribute(cell.ch, cell.attribute, 1);
    }
  video_set_cursor(image.cursor_row, image.cursor_column);
}

void clear_rows(int first, int last) {
  for (int row = first; row <= last; ++row) {
    set_cursor(row, 1);
    video_write_char_attribute(' ', byte_of(normal_attribute), video_columns);
  }
  // The cursor ends at row 1, column 1, so a caller that goes on printing must position it again.
  set_cursor(1, 1);
}

void clear_area(int top, int left, int bottom, int right) {
  // The BIOS would run on into the next row; a window ends at the screen's last column.
  if (right > video_columns) right = video_columns;
  for (int row = top; row <= bottom; ++row) {
    set_cursor(row, left);
    // A right edge left of the left one clears nothing, but the cursor still moves to row 1.
    if (right >= left) video_write_char_attribute(' ', byte_of(normal_attribute), right - left + 1);
  }
  set_cursor(1, left);
}

void scroll_up(int top, int left, int bottom, int right) {
  video_scroll_up(top - 1, left - 1, bottom - 1, right - 1, 1, attribute_normal);
}

void scroll_down(int top, int left, int bottom, int right) {
  video_scroll_down(top - 1, left - 1, bottom - 1, right - 1, 1, attribute_normal);
}

// Writes the text with one blank on either side, so "Ja" takes four cells and a null text two.
// Menu layouts count on these two extra cells.
void write_framed(int row, int column, const char* text, int attribute) {
  auto put = [&](int ch) {
    // Cells beyond the last column are left out: the item is cut at the screen's edge.
    if (column >= 1 && column <= video_columns) {
      set_cursor(row, column);
      video_write_char_attribute(byte_of(ch), byte_of(attribute), 1);
    }
    ++column;
    set_cursor(row, column);
  };
  put(' ');
  for (const char* p = text; p && *p; ++p) put(static_cast<unsigned char>(*p));
  put(' ');
}

void print_char(int ch) {
  std::uint8_t byte = byte_of(ch);
  int row, column;
  video_get_cursor(&row, &column);
  // Bell, backspace, line feed and carriage return fill no cell and go to the console even from
  // the last position.
  if (row == video_rows - 1 && column == video_columns - 1 && byte != bell && byte != 8 &&
      byte != 10 && byte != 13) {
    // The console would scroll the whole screen up after the last cell: write it in place.
    video_write_char_attribute(byte, video_cell(row, column).attribute, 1);
    return;
  }
  console_write_char(byte);
}

void print_text(const char* text) {
  for (const char* p = text; p && *p; ++p) print_char(static_cast<unsigned char>(*p));
}

void print_at(int row, int column, const char* text) {
  set_cursor(row, column);
  print_text(text);
}

// "12.50" with width 8 gets three blanks in front. A text longer than width gets none and runs on
// to the right.
void print_right_at(int row, int column, const char* text, int width) {
  set_cursor(row, column);
  repeat_char(' ', width - text_length(text));
  print_text(text);
}

void print_char_at(int row, int column, int ch) {
  set_cursor(row, column);
  print_char(ch);
}

void repeat_char(int ch, int count) {
  for (int k = 0; k < count; ++k) print_char(ch);
}

void beep() { console_write_char(bell); }

// Fills columns from to to - 1. For 2 to 80 and a text of 5, width is 78, left is 71 / 2 = 35 and
// right is 36, so an odd cell goes to the right. For a text too wide, both fills are zero or
// negative and repeat_char prints nothing.
void draw_centred_line(int row, int from, int to, const char* text, int fill) {
  int width = to - from;
  int length = text_length(text);
  int left = width - length - 2;
  left = left > 0 ? left / 2 : 0;
  int right = width - left - length - 2;
  set_cursor(row, from);
  repeat_char(fill, left);
  write_framed(row, from + left, text, attribute_normal);
  repeat_char(fill, right);
}

void print_centred(int row, const char* text) {
  int column = (78 - text_length(text)) / 2;
  print_at(row, column < 1 ? 1 : column, text);  // a text wider than the screen starts at column 1
}

// ---- Cursor ----

void init_cursor() {
  if (cursor_initialised) return;  // the shape found at start stays the shown one
  std::uint8_t start, end;
  video_get_cursor_shape(&start, &end);
  shown_cursor_shape = {start, end};
  hidden_cursor_shape = {end, start};
  // A one-line cursor stays visible with its lines exchanged; bit 5 switches it off.
  if (start == end) hidden_cursor_shape.start = static_cast<std::uint8_t>(start | 0x20);
  cursor_initialised = true;
}

void show_cursor() { video_set_cursor_shape(shown_cursor_shape.start, shown_cursor_shape.end); }

void hide_cursor() { video_set_cursor_shape(hidden_cursor_shape.start, hidden_cursor_shape.end); }

// ---- Keyboard ----

void read_key() {
  // The cursor is visible only while a key is awaited; it is hidden again before the key is
  // returned.
  show_cursor();
  bool help_shown = false;
  for (;;) {
    KeyCode key = keyboard_wait();
    key_char = key.ch;
    key_scan = key.scan;
    // F1 stays in this loop while help is enabled, so callers see only the key pressed after it.
    if (key_scan != scan::f1 || help_key_enabled == 0) break;
    int row, column;
    // Drawing the help line moves the cursor, so its position is kept for the continued wait.
    video_get_cursor(&row, &column);
    const char* line = help_index >= 0 && help_index < help_line_count && help_lines[help_index]
                           ? help_lines[help_index]
                           : "";
    draw_centred_line(25, 1, 79, line, help_fill);
    video_set_cursor(row, column);
    help_shown = true;
  }
  hide_cursor();
  // This also moves the cursor to row 1, column 1; a caller that needs its place sets it before
  // each read_key.
  if (help_shown) clear_rows(25, 25);
}

// Every key typed ahead goes, however many there are: a long paste or a held key must not answer
// the question that follows.
void flush_keyboard() {
  while (keyboard_pending()) console_read_raw();
}

int poll_for_escape() {
  // An ESC already in key_char answers at once, without touching the keyboard, until another read
  // replaces it.
  if (key_char == keys::esc.ch) return 27;
  // At most 15 waiting keys are taken per call, and none is waited for. Without a pending key the
  // old key_char is returned.
  for (int reads = 0; reads < 15 && keyboard_pending(); ++reads) {
    key_char = console_read_raw();
    if (key_char == keys::esc.ch) break;
  }
  return key_char;
}

// ---- Menus ----

int find_by_initial(int key, int current, std::span<const char* const> entries) {
  const int count = static_cast<int>(entries.size());
  int k = upper_char(key);
  int b = current;
  for (int n = 0; n < count; ++n) {
    b = b < count ? b + 1 : 1;
    const char* entry = entries[static_cast<std::size_t>(b - 1)];
    if (entry && upper_char(static_cast<unsigned char>(entry[0])) == k) return b;
  }
  return 0;
}

void hand_back_to_launcher(const char* farewell) {
  clear_screen();
  show_cursor();
  // A real replacement does not return; a failed one gives -1.
  if (platform::dos_major_version() >= 3 && platform::dos_exec("BELVIN.EXE", "BELVIN") >= 0) return;
  // The screen is given back first, so that the farewell stays on the terminal.
  platform::platform_end();
  if (farewell != nullptr) platform::console_write_text(farewell);
}

}  // namespace kasse::toolkit
