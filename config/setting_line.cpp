/*
 * Reads and writes configuration values one per line, each held to a width. A read goes on where
 * the last one stopped, so callers must ask for the values in file order and test `at_end`
 * afterwards.
 */
#include "config/setting_line.h"

#include <cstdint>
#include <cstdio>

#include "toolkit/numbers.h"

namespace kasse::config {

using namespace platform;
using namespace toolkit;

void read_setting_line(SettingReader& reader, char* value, int width) {
  int count = 0;
  bool line_end = false;
  while (count < width + 1) {
    int ch = reader.file->get_char();
    if (ch < 0) {
      reader.at_end = true;
      break;
    }
    if (ch == '\n') {
      line_end = true;
      break;
    }
    value[count++] = static_cast<char>(ch);
  }
  // Width + 1 characters without a line end: the last is dropped, the rest of the line follows.
  reader.cut = !line_end && count == width + 1;
  // With width 3, "ABCDE" is read as far as D and gives "ABC"; D is lost and the next value is
  // "E". A line of exactly 3 characters has its line end read here and is not cut.
  if (reader.cut) --count;
  value[count] = '\0';
  reader.not_text = false;
  for (int i = 0; i < count; ++i) {
    unsigned char ch = static_cast<unsigned char>(value[i]);
    if ((ch < 32 && ch != '\t') || ch == 127) reader.not_text = true;
  }
}

int parse_setting_number(const char* value) {
  std::int32_t number = parse_decimal(value);
  if (number > 32767) return 32767;
  if (number < -32768) return -32768;
  return static_cast<int>(number);
}

bool write_setting_line(DosFile& file, const char* value, int width) {
  char line[128];
  // Leaves two bytes of `line` for the line end and the NUL.
  int limit = width < static_cast<int>(sizeof line) - 2 ? width : static_cast<int>(sizeof line) - 2;
  int n = 0;
  while (n < limit && value[n] && value[n] != '\n' && value[n] != '\r') {
    line[n] = value[n];
    ++n;
  }
  line[n++] = '\n';
  line[n] = '\0';
  return file.write_text(line);
}

bool write_setting_number(DosFile& file, int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%d\n", number);
  return file.write_text(text);
}

}  // namespace kasse::config
