#include "transfer/transfer_settings.h"

#include <cerrno>

#include "config/path_settings.h"
#include "config/setting_line.h"
#include "platform/files.h"
#include "toolkit/messages.h"

TransferSettings transfer_settings;

namespace {

// A shop number: digits only, at most six of them.
bool read_shop_number(const char* text, std::int32_t& shop) {
  shop = 0;
  int digits = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ' && digits == 0) continue;
    if (*p < '0' || *p > '9' || ++digits > shop_number_width) return false;
    shop = shop * 10 + (*p - '0');
  }
  return true;
}

}  // namespace

int load_transfer_settings() {
  error_number = 0;
  transfer_settings = TransferSettings{};
  DosFile file;
  if (!file.open(transfer_settings_name, FileMode::read_text)) {
    if (errno == ENOENT) return 0;
    return file_error(error_read, transfer_settings_name);
  }
  TransferSettings loaded{};
  char shop[shop_number_width + 2];
  SettingReader reader{&file};
  read_setting_line(reader, shop, shop_number_width + 1);
  read_setting_line(reader, loaded.connection, connection_width);
  if (file.error() || !read_shop_number(shop, loaded.shop))
    return file_error(error_read, transfer_settings_name);
  transfer_settings = loaded;
  return 0;
}

int open_transfer_journal(Journal& journal) {
  const char* connection = transfer_settings.connection[0] ? transfer_settings.connection
                                                           : journal_postgres_setting();
  int result;
  if (connection) {
    result = journal_open_postgres(journal, connection);
  } else {
    char path[data_path_size];
    make_data_path(path, sizeof path, journal_file_name);
    result = journal_open_sqlite(journal, path);
  }
  if (result != journal_ok) return result;
  return journal_create_schema(journal);
}
