/*
 * Settles on a UTF-8 character type, first from the host's environment and then from three fixed
 * names, and leaves the other locale categories at C.
 */
#include "platform/terminal_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace kasse::platform {

namespace {

bool codeset_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

bool terminal_choose_locale() {
  if (!std::setlocale(LC_ALL, "")) std::setlocale(LC_CTYPE, "");
  bool utf8 = codeset_is_utf8();
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (utf8) break;
    utf8 = std::setlocale(LC_CTYPE, name) && codeset_is_utf8();
  }
  char ctype[128] = "C";
  if (utf8) {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    if (current) std::snprintf(ctype, sizeof ctype, "%s", current);
  }
  // This resets the character type too, so its name was copied beforehand and is set again on the
  // next line.
  std::setlocale(LC_ALL, "C");
  std::setlocale(LC_CTYPE, ctype);
  return utf8 && codeset_is_utf8();
}

}  // namespace kasse::platform
