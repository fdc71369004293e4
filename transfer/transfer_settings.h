// VONRUMO.SYS in the shop directory (the programs' current directory): the shop number under
// which this shop's receipts go into the journal, and the PostgreSQL connection of a chain's
// central journal. Two text lines:
//   1  the shop number, 0 to 999999 (an empty line or a missing file: 0)
//   2  a libpq connection text (conninfo or URI) without a password, or empty for the SQLite
//      journal JOURNAL.DB in the data directory
// The password comes from the user's ~/.pgpass (or the file PGPASSFILE names), never from here.
// When line 2 is empty the environment variable VONRUMO_PG may name the connection instead.
#pragma once

#include <cstdint>

#include "journal/journal.h"
#include "platform/status.h"

namespace kasse::vonrumo {

inline constexpr const char* transfer_settings_name = "VONRUMO.SYS";
inline constexpr int shop_number_width = 6;
inline constexpr int connection_width = 250;
inline constexpr std::int32_t shop_number_max = 999999;

struct TransferSettings {
  std::int32_t shop;
  char connection[connection_width + 1];
};
extern TransferSettings transfer_settings;

// Ok (also when the file is missing: shop 0, no connection); 12 when a line cannot be read, is
// longer than 250 characters or holds a control character, or the shop number is not a number
// from 0 to 999999 (the message names the file and the line). A last line without a line end is
// read whole.
Status load_transfer_settings();

// What the journal is opened for.
enum class JournalUse {
  transfer,  // appending: SQLite makes what is missing of its schema; on PostgreSQL the tables
             // must be there (made by the owner's step)
  owner,     // VONRUMO.EXE /S: the schema made where it is missing
  read,      // the evaluation, the export and the check: read only, never created or changed;
             // the tables must be there, the guards missing in journal.missing_guards
};

// Opens the journal the settings name: PostgreSQL when a connection is named, otherwise the
// SQLite journal in the data directory (PARAM.SYS loaded). A guard put back is named in
// journal.restored_guards. The journal's failure when it cannot be opened or used.
Status open_transfer_journal(journal::Journal& journal, JournalUse use = JournalUse::transfer);

}  // namespace kasse::vonrumo
