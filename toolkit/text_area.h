// A text longer than a row, typed over several rows (a receipt's QR text): the field editor's
// keys, but the text runs on from the end of one row to the start of the next, and the keys
// that arrive at once (a pasted text) are all taken.
#pragma once

#include <string>

namespace kasse::toolkit {

struct TextArea {
  int first_row = 1;
  int rows = 1;    // 1 to 24
  int width = 78;  // the characters a row holds, from column 2 (the markers in columns 1 and 80)
};

// Edits `text` (up to area.rows * area.width characters, codes 32 to 254) in the area: Left,
// Right, Home, End, Backspace, Del and Ctrl-End as in a field; CR ends it (true), ESC too
// (false), the text then as it stood. Trailing blanks are dropped.
bool edit_text_area(const TextArea& area, std::string& text);

}  // namespace kasse::toolkit
