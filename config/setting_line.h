// The line reader of the text configuration files (PARAM.SYS, BELVIN.SYS) and the plain decimal
// conversion of their numbers.
#pragma once

#include "platform/files.h"

namespace kasse::config {

// One text configuration file being read, value by value.
struct SettingReader {
  platform::DosFile* file = nullptr;
  // Holds once a read has reached the end of the file (or failed); it then also holds after a
  // last line without a line end.
  bool at_end = false;
  // Of the last value read: its line was longer than the width (the value is cut, the rest of
  // the line is the next value), and it holds a byte that is no text (a control character
  // other than the tab, NUL among them).
  bool cut = false;
  bool not_text = false;
};

// Reads one value of reader width `width`: characters until a line end has been read, width + 1
// characters have been read, or the end of the file is reached. The line end is dropped, and of
// width + 1 characters the last; the rest is stored in `value` (room for width + 1 bytes),
// NUL-terminated. A last line without a line end is read whole. Nothing read gives the empty
// value.
void read_setting_line(SettingReader& reader, char* value, int width);

// Plain decimal conversion: leading blanks and tabs skipped, an optional sign, then digits;
// anything else ends the number, no digits give 0. Held to the 16-bit range.
int parse_setting_number(const char* value);

// Writes one value and a line end, cut to `width` characters (and at a line end or CR in the
// value, so that every value stays on its own line); false when writing failed.
[[nodiscard]] bool write_setting_line(platform::DosFile& file, const char* value, int width);
// Writes a number as plain decimal text ("-72") and a line end.
[[nodiscard]] bool write_setting_number(platform::DosFile& file, int number);

}  // namespace kasse::config
