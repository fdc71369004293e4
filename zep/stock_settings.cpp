#include "zep/stock_settings.h"

#include "config/path_settings.h"
#include "journal/stock_movements.h"
#include "platform/cp437.h"

namespace kasse::zep {

using namespace platform;
using namespace config;
using namespace journal;

StockSettings stock_settings;

Status load_stock_settings() {
  stock_settings = StockSettings{};
  return read_journal_settings(stock_settings);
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
