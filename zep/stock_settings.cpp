#include "zep/stock_settings.h"

#include <cerrno>
#include <cstdio>

#include "config/path_settings.h"
#include "config/setting_line.h"
#include "journal/stock_movements.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "toolkit/messages.h"

namespace kasse::zep {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace journal;

StockSettings stock_settings;

namespace {

constexpr int shop_number_width = 6;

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

Status load_stock_settings() {
  stock_settings = StockSettings{};
  DosFile file;
  if (!file.open(stock_settings_name, FileMode::read_text)) {
    if (errno == ENOENT) return Status();
    return file_error(error_read, stock_settings_name);
  }
  StockSettings loaded{};
  char shop[stock_connection_width + 1];
  SettingReader reader{&file};
  char* const lines[] = {shop, loaded.connection};
  for (int line = 1; line <= 2; ++line) {
    read_setting_line(reader, lines[line - 1], stock_connection_width);
    if (file.error()) return file_error(error_read, stock_settings_name);
    if (reader.cut || reader.not_text) {
      char number[4];
      std::snprintf(number, sizeof number, "%d", line);
      char text[message_buffer_size];
      compose_texts(text, sizeof text, "Zeile ", number, " in ");
      compose_texts(text, sizeof text, text, stock_settings_name,
                    reader.cut ? " ist länger als 250 Zeichen"_cp : " enthält Steuerzeichen"_cp);
      return Status::failure(error_read, text, stock_settings_name);
    }
  }
  if (!read_shop_number(shop, loaded.shop)) {
    char text[message_buffer_size];
    compose_texts(text, sizeof text, "Filiale in ", stock_settings_name,
                  " ist keine Zahl von 0 bis 999999");
    return Status::failure(error_read, text, stock_settings_name);
  }
  stock_settings = loaded;
  return Status();
}

Status open_stock_journal(Journal& journal) {
  const char* connection = stock_settings.connection[0] ? stock_settings.connection
                                                        : journal_postgres_setting();
  Status result;
  if (connection) {
    result = journal_open_postgres(journal, connection);
  } else {
    char path[data_path_size];
    make_data_path(path, sizeof path, journal_file_name);
    result = journal_open_sqlite(journal, path);
  }
  if (!result.ok()) return result;
  // The shop owns its SQLite journal; on a server the chain's owner makes the schema once.
  result = connection ? journal_use_schema(journal, stock_settings.shop)
                      : journal_create_schema(journal, stock_settings.shop);
  if (!result.ok()) return result;
  return stock_check_tables(journal);
}

}  // namespace kasse::zep
