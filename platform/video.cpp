/*
 * Keeps the text screen in memory as one shared grid with a cursor and applies direct cell writes,
 * scrolling and console output to it. Apart from a reset, cells are written through set_cell,
 * which marks those whose content really changed; the marks stay until video_mark_drawn clears
 * them after drawing. Console output moves the cursor and scrolls by the same routine as the
 * windows. Once the platform has ended, its bytes go past the grid to the active backend.
 */
#include "platform/video.h"

#include <algorithm>
#include <iterator>

#include "platform/backend.h"

namespace kasse::platform {

namespace {

struct Screen {
  VideoCell cells[video_rows][video_columns];
  // set_cell sets a mark but does not clear one, so a cell that changes and changes back before
  // the next drawing stays marked.
  bool changed[video_rows][video_columns];
  int row = 0, column = 0;
  std::uint8_t shape_start = video_default_cursor_start;
  std::uint8_t shape_end = video_default_cursor_end;
};

Screen screen;

void set_cell(int r, int c, std::uint8_t ch, std::uint8_t attribute) {
  VideoCell& cell = screen.cells[r][c];
  if (cell.ch != ch || cell.attribute != attribute) {
    cell.ch = ch;
    cell.attribute = attribute;
    screen.changed[r][c] = true;
  }
}

struct Window {
  int top, left, bottom, right;
};

// Edges are inclusive. A window wholly off the screen comes out with top above bottom or left
// above right, for example rows 30 to 40 become 30 to 24, and the scroll functions then do
// nothing.
Window clip(int top, int left, int bottom, int right) {
  return {std::max(top, 0), std::max(left, 0), std::min(bottom, video_rows - 1),
          std::min(right, video_columns - 1)};
}

void blank_row(const Window& w, int r, std::uint8_t fill) {
  for (int c = w.left; c <= w.right; ++c) set_cell(r, c, ' ', fill);
}

}  // namespace

void video_reset() {
  for (int r = 0; r < video_rows; ++r)
    for (int c = 0; c < video_columns; ++c) {
      screen.cells[r][c] = VideoCell{};
      screen.changed[r][c] = true;
    }
  screen.row = screen.column = 0;
  screen.shape_start = video_default_cursor_start;
  screen.shape_end = video_default_cursor_end;
}

void video_set_cursor(int row, int column) {
  // Clamping keeps the cursor on the grid, because console output uses it as an array index
  // without a further test.
  screen.row = std::clamp(row, 0, video_rows - 1);
  screen.column = std::clamp(column, 0, video_columns - 1);
}

void video_get_cursor(int* row, int* column) {
  *row = screen.row;
  *column = screen.column;
}

void video_set_cursor_shape(std::uint8_t start, std::uint8_t end) {
  screen.shape_start = start;
  screen.shape_end = end;
}

void video_get_cursor_shape(std::uint8_t* start, std::uint8_t* end) {
  *start = screen.shape_start;
  *end = screen.shape_end;
}

bool video_cursor_visible() {
  // Bit 5 of the start line also switches the cursor off on the PC.
  return screen.shape_start <= screen.shape_end && (screen.shape_start & 0x20) == 0;
}

void video_scroll_up(int top, int left, int bottom, int right, int lines, std::uint8_t fill) {
  Window w = clip(top, left, bottom, right);
  if (w.top > w.bottom || w.left > w.right) return;
  int height = w.bottom - w.top + 1;
  // Zero, a negative count or one beyond the window blanks all of it: with lines equal to height,
  // no row finds a source row inside the window.
  if (lines <= 0 || lines >= height) lines = height;
  // Works downwards so that each source row is read before it is overwritten. For rows 0 to 4 and
  // 2 lines, rows 0 to 2 take rows 2 to 4, then rows 3 and 4 are blanked.
  for (int r = w.top; r <= w.bottom; ++r) {
    if (r + lines <= w.bottom) {
      for (int c = w.left; c <= w.right; ++c) {
        const VideoCell& from = screen.cells[r + lines][c];
        set_cell(r, c, from.ch, from.attribute);
      }
    } else {
      blank_row(w, r, fill);
    }
  }
}

void video_scroll_down(int top, int left, int bottom, int right, int lines, std::uint8_t fill) {
  Window w = clip(top, left, bottom, right);
  if (w.top > w.bottom || w.left > w.right) return;
  int height = w.bottom - w.top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  // Works upwards for the opposite shift. Going downwards with 2 lines, row 2 would take row 0 and
  // row 4 would then get row 0 again instead of the old row 2.
  for (int r = w.bottom; r >= w.top; --r) {
    if (r - lines >= w.top) {
      for (int c = w.left; c <= w.right; ++c) {
        const VideoCell& from = screen.cells[r - lines][c];
        set_cell(r, c, from.ch, from.attribute);
      }
    } else {
      blank_row(w, r, fill);
    }
  }
}

void video_write_char_attribute(std::uint8_t ch, std::uint8_t attribute, int count) {
  // The BIOS writes on from the cursor, wrapping to the next rows, and never scrolls.
  int position = screen.row * video_columns + screen.column;
  // Stops at the last cell: from row 24, column 78 the position is 1998 of 2000, so a count of 5
  // writes two cells.
  for (int k = 0; k < count && position < video_rows * video_columns; ++k, ++position)
    set_cell(position / video_columns, position % video_columns, ch, attribute);
}

VideoCell video_cell(int row, int column) {
  if (row < 0 || row >= video_rows || column < 0 || column >= video_columns) return VideoCell{};
  return screen.cells[row][column];
}

void console_write_char(std::uint8_t ch) {
  Backend* backend = active_backend();
  if (platform_ended()) {
    char byte = static_cast<char>(ch);
    if (backend) backend->write_after_end(&byte, 1);
    return;
  }
  switch (ch) {
    case 7:
      if (backend) backend->bell();
      return;
    case 8:
      // Only the cursor moves back; the character stays, and column 0 does not lead to the
      // previous row.
      if (screen.column > 0) --screen.column;
      return;
    case 13: screen.column = 0; return;
    case 10:
      // On the bottom row the cursor stays and the screen moves up instead. The freed row takes
      // the attribute of that row's first cell, read before the scroll.
      if (screen.row == video_rows - 1)
        video_scroll_up(0, 0, video_rows - 1, video_columns - 1, 1,
                        screen.cells[screen.row][0].attribute);
      else
        ++screen.row;
      return;
    default: break;
  }
  set_cell(screen.row, screen.column, ch, screen.cells[screen.row][screen.column].attribute);
  // The wrap follows the write at once, so the cursor does not rest at column 80, and a character
  // in the last cell of the screen scrolls it immediately.
  if (++screen.column == video_columns) {
    screen.column = 0;
    if (screen.row == video_rows - 1)
      video_scroll_up(0, 0, video_rows - 1, video_columns - 1, 1,
                      screen.cells[screen.row][0].attribute);
    else
      ++screen.row;
  }
}

void console_write(const char* bytes, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) console_write_char(static_cast<std::uint8_t>(bytes[k]));
}

void console_write_text(const char* text) {
  while (*text) console_write_char(static_cast<std::uint8_t>(*text++));
}

// Row and column must lie on the grid, as they index the marks directly.
bool video_cell_changed(int row, int column) { return screen.changed[row][column]; }

void video_mark_drawn() {
  for (auto& row : screen.changed) std::fill(std::begin(row), std::end(row), false);
}

void video_mark_all_changed() {
  for (auto& row : screen.changed) std::fill(std::begin(row), std::end(row), true);
}

}  // namespace kasse::platform
