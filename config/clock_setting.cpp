#include "config/clock_setting.h"

#include "platform/files.h"

namespace kasse::config {

using namespace platform;

bool clock_setting_allows() {
  DosFile file;
  if (!file.open(clock_setting_name, FileMode::read_text)) return false;
  // The first line with or without its line end, blanks around it ignored; a longer one is
  // not the switch.
  char line[8];
  int length = 0;
  for (int ch = file.get_char(); ch >= 0 && ch != '\n'; ch = file.get_char()) {
    if (ch == ' ' || ch == '\t' || ch == '\r') continue;
    if (length == static_cast<int>(sizeof line) - 1) return false;
    line[length++] = static_cast<char>(ch);
  }
  return length == 1 && line[0] == '1';
}

}  // namespace kasse::config
