/*
 * Holds the one set of transfer settings and turns it into an open journal, choosing between
 * PostgreSQL and SQLite.
 */
#include "transfer/transfer_settings.h"

#include "config/path_settings.h"
#include "platform/cp437.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace config;
using namespace journal;

TransferSettings transfer_settings;

Status load_transfer_settings() {
  transfer_settings = TransferSettings{};
  return read_journal_settings(transfer_settings);
}

Status open_transfer_journal(Journal& journal, JournalUse use) {
  // The settings' own connection wins over journal_postgres_setting(); if that gives null too,
  // SQLite is used.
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
  // Leaves before either schema step below, so reading cannot create tables.
  if (read_only) return journal_check_schema(journal);
  // The shop owns its SQLite journal; on a server the chain's owner makes the schema once.
  if (use == JournalUse::owner || !connection)
    return journal_create_schema(journal, transfer_settings.shop);
  return journal_use_schema(journal, transfer_settings.shop);
}

}  // namespace kasse::vonrumo
