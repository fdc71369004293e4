// VONRUMO.SYS in the shop directory (the programs' current directory): the shop number under
// which this shop's receipts and stock movements go into the journal, and the PostgreSQL
// connection of a chain's central journal. Two text lines:
//   1  the shop number, 0 to 999999 (an empty line or a missing file: 0)
//   2  a libpq connection text (conninfo or URI) without a password, or empty for the SQLite
//      journal JOURNAL.DB in the data directory
// The password comes from the user's ~/.pgpass (or the file PGPASSFILE names), never from here.
// When line 2 is empty the environment variable VONRUMO_PG may name the connection instead.
// VONRUMO and ZEP read it alike.
#pragma once

#include <cstdint>

#include "platform/status.h"

namespace kasse::config {

inline constexpr const char* journal_settings_name = "VONRUMO.SYS";
inline constexpr int shop_number_width = 6;
inline constexpr int connection_width = 250;
inline constexpr std::int32_t shop_number_max = 999999;

struct JournalSettings {
  std::int32_t shop;
  char connection[connection_width + 1];
};

// Ok (also when the file is missing: shop 0, no connection); 12 when a line cannot be read, is
// longer than 250 characters or holds a control character, or the shop number is not a number
// from 0 to 999999 (the message names the file and the line). A last line without a line end is
// read whole. `settings` is changed only when it is ok.
[[nodiscard]] Status read_journal_settings(JournalSettings& settings);

}  // namespace kasse::config
