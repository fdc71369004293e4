#include "setup/helpers.h"

#include <cstring>

#include "toolkit/menus.h"
#include "toolkit/screen.h"

bool run_with_retry(int (*operation)()) {
  while (operation() != 0) {
    ask_retry(message_buffer);
    if (key_char == key_esc) return false;
  }
  return true;
}

void copy_cut(char* target, const char* source, std::size_t limit) {
  std::size_t n = strnlen(source, limit);
  std::memcpy(target, source, n);
  target[n] = 0;
}

int next_form_line(int line, int last) {
  if (key_char == key_cr || key_scan == scan_down) return line < last ? line + 1 : last;
  if (key_scan == scan_up) return line > 1 ? line - 1 : 1;
  if (key_scan == scan_page_up) return 1;
  if (key_scan == scan_page_down) return last;
  return line;
}
