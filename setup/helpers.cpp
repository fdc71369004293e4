#include "setup/helpers.h"

#include "platform/keyboard.h"
#include "toolkit/screen.h"

namespace kasse::belvinan {

using namespace platform;
using namespace toolkit;

int next_form_line(int line, int last) {
  if (key_char == keys::cr.ch || key_scan == scan::down) return line < last ? line + 1 : last;
  if (key_scan == scan::up) return line > 1 ? line - 1 : 1;
  if (key_scan == scan::page_up) return 1;
  if (key_scan == scan::page_down) return last;
  return line;
}

}  // namespace kasse::belvinan
