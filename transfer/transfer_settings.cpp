#include "transfer/transfer_settings.h"

#include <cerrno>
#include <cstdio>

#include "config/path_settings.h"
#include "config/setting_line.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "toolkit/messages.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace journal;

TransferSettings transfer_settings;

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

Status load_transfer_settings() {
  transfer_settings = TransferSettings{};
  DosFile file;
  if (!file.open(transfer_settings_name, FileMode::read_text)) {
    if (errno == ENOENT) return Status();
    return file_error(error_read, transfer_settings_name);
  }
  TransferSettings loaded{};
  // The shop line is read whole (up to the width of a connection), so that a long one is
  // refused as it stands instead of running on into the connection line. A line that does not
  // fit or holds bytes that are no text is refused: cut or read up to a NUL, it would name
  // another shop or another database.
  char shop[connection_width + 1];
  SettingReader reader{&file};
  char* const lines[] = {shop, loaded.connection};
  for (int line = 1; line <= 2; ++line) {
    read_setting_line(reader, lines[line - 1], connection_width);
    if (file.error()) return file_error(error_read, transfer_settings_name);
    if (reader.cut || reader.not_text) {
      char number[4];
      std::snprintf(number, sizeof number, "%d", line);
      char text[message_buffer_size];
      compose_texts(text, sizeof text, "Zeile ", number, " in ");
      compose_texts(text, sizeof text, text, transfer_settings_name,
                    reader.cut ? " ist länger als 250 Zeichen"_cp : " enthält Steuerzeichen"_cp);
      return Status::failure(error_read, text, transfer_settings_name);
    }
  }
  // A line that reads but holds no shop number says so, rather than a read error.
  if (!read_shop_number(shop, loaded.shop)) {
    char text[message_buffer_size];
    compose_texts(text, sizeof text, "Filiale in ", transfer_settings_name,
                  " ist keine Zahl von 0 bis 999999");
    return Status::failure(error_read, text, transfer_settings_name);
  }
  transfer_settings = loaded;
  return Status();
}

Status open_transfer_journal(Journal& journal, JournalUse use) {
  const char* connection = transfer_settings.connection[0] ? transfer_settings.connection
                                                           : journal_postgres_setting();
  bool read_only = use == JournalUse::read;
  Status result;
  if (connection) {
    result = journal_open_postgres(journal, connection, read_only);
  } else {
    char path[data_path_size];
    make_data_path(path, sizeof path, journal_file_name);
    result = journal_open_sqlite(journal, path, read_only);
  }
  if (!result.ok()) return result;
  if (read_only) return journal_check_schema(journal);
  // The shop owns its SQLite journal; on a server the chain's owner makes the schema once.
  if (use == JournalUse::owner || !connection)
    return journal_create_schema(journal, transfer_settings.shop);
  return journal_use_schema(journal, transfer_settings.shop);
}

}  // namespace kasse::vonrumo
