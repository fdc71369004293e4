/*
 * Edits a string laid out over several screen rows: a loop redraws the whole area, places the
 * cursor, waits for one key and applies it to the string. Rows are plain arithmetic on the
 * position, so no line breaks are stored. The insert position n stays between 0 and the text's
 * length, which every branch of the key handling has to keep.
 */
#include "toolkit/text_area.h"

#include <cstddef>

#include "platform/keyboard.h"
#include "toolkit/field_editor.h"
#include "toolkit/screen.h"

namespace kasse::toolkit {

using namespace platform;

namespace {

void draw(const TextArea& area, const std::string& text) {
  for (int r = 0; r < area.rows; ++r) {
    const int row = area.first_row + r;
    print_char_at(row, 1, field_marker);
    for (int c = 0; c < area.width; ++c) {
      const std::size_t at = static_cast<std::size_t>(r * area.width + c);
      print_char_at(row, 2 + c, at < text.size() ? static_cast<unsigned char>(text[at]) : ' ');
    }
    print_char_at(row, 2 + area.width, field_marker);
  }
}

}  // namespace

bool edit_text_area(const TextArea& area, std::string& text) {
  flush_keyboard();
  const std::size_t most = static_cast<std::size_t>(area.rows * area.width);
  if (text.size() > most) text.resize(most);
  // Inserting, so that a character left out can be put in without typing the rest again.
  std::size_t n = 0;
  bool done = false;
  for (;;) {
    draw(area, text);
    // In a full area n can equal most, which has no cell, so the cursor rests on the last one.
    // With 2 rows of 78, n = 156 is shown as 155: second row, column 79.
    const std::size_t shown = n < most ? n : most - 1;
    set_cursor(area.first_row + static_cast<int>(shown) / area.width,
               2 + static_cast<int>(shown) % area.width);
    read_key();
    if (key_char == keys::cr.ch || key_char == keys::esc.ch) {
      // ESC undoes nothing: the edits made so far stay in text, and only the result tells the
      // caller.
      done = key_char == keys::cr.ch;
      break;
    }
    if (key_char == keys::backspace.ch) {
      if (n == 0)
        beep();
      else
        text.erase(--n, 1);
      continue;
    }
    if (key_char != 0) {
      // Without the unsigned step, codes from 128 on could turn negative and be refused as below
      // 32.
      const int ch = static_cast<unsigned char>(key_char);
      if (ch < 32 || ch > 254 || text.size() >= most) {
        beep();
        continue;
      }
      text.insert(n, 1, static_cast<char>(ch));
      ++n;
      continue;
    }
    switch (key_scan) {
      case scan::left:
        if (n == 0)
          beep();
        else
          --n;
        break;
      case scan::right:
        if (n >= text.size())
          beep();
        else
          ++n;
        break;
      case scan::home: n = 0; break;
      case scan::end: n = text.size(); break;
      case scan::del:
        if (n < text.size())
          text.erase(n, 1);
        else
          beep();
        break;
      case scan::ctrl_end: text.erase(n); break;
      default: beep(); break;
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  for (int r = 0; r < area.rows; ++r) {
    print_char_at(area.first_row + r, 1, ' ');
    print_char_at(area.first_row + r, 2 + area.width, ' ');
  }
  return done;
}

}  // namespace kasse::toolkit
