#include "config/journal_settings.h"

#include <cerrno>
#include <cstdio>

#include "config/setting_line.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "toolkit/messages.h"

namespace kasse::config {

using namespace platform;
using namespace toolkit;

namespace {

// A shop number: digits only, at most six of them, with blanks before or behind them.
bool read_shop_number(const char* text, std::int32_t& shop) {
  shop = 0;
  int digits = 0;
  bool ended = false;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ') {
      ended = digits != 0;
      continue;
    }
    if (ended || *p < '0' || *p > '9' || ++digits > shop_number_width) return false;
    shop = shop * 10 + (*p - '0');
  }
  return true;
}

}  // namespace

Status read_journal_settings(JournalSettings& settings) {
  DosFile file;
  if (!file.open(journal_settings_name, FileMode::read_text)) {
    if (errno == ENOENT) {
      settings = JournalSettings{};
      return Status();
    }
    return file_error(error_read, journal_settings_name);
  }
  JournalSettings loaded{};
  // The shop line is read whole (up to the width of a connection), so that a long one is
  // refused as it stands instead of running on into the connection line. A line that does not
  // fit or holds bytes that are no text is refused: cut or read up to a NUL, it would name
  // another shop or another database.
  char shop[connection_width + 1];
  SettingReader reader{&file};
  char* const lines[] = {shop, loaded.connection};
  for (int line = 1; line <= 2; ++line) {
    read_setting_line(reader, lines[line - 1], connection_width);
    if (file.error()) return file_error(error_read, journal_settings_name);
    if (reader.cut || reader.not_text) {
      char number[4];
      std::snprintf(number, sizeof number, "%d", line);
      char text[message_buffer_size];
      compose_texts(text, sizeof text, "Zeile ", number, " in ");
      compose_texts(text, sizeof text, text, journal_settings_name,
                    reader.cut ? " ist länger als 250 Zeichen"_cp : " enthält Steuerzeichen"_cp);
      return Status::failure(error_read, text, journal_settings_name);
    }
  }
  // A line that reads but holds no shop number says so, rather than a read error.
  if (!read_shop_number(shop, loaded.shop)) {
    char text[message_buffer_size];
    compose_texts(text, sizeof text, "Filiale in ", journal_settings_name,
                  " ist keine Zahl von 0 bis 999999");
    return Status::failure(error_read, text, journal_settings_name);
  }
  settings = loaded;
  return Status();
}

}  // namespace kasse::config
