// VONRUMO.SYS (config/journal_settings.h) as VONRUMO holds it, and the journal it names.
#pragma once

#include <cstdint>

#include "config/journal_settings.h"
#include "journal/journal.h"
#include "platform/status.h"

namespace kasse::vonrumo {

inline constexpr const char* transfer_settings_name = config::journal_settings_name;
using config::connection_width;
using config::shop_number_max;
using config::shop_number_width;

using TransferSettings = config::JournalSettings;
extern TransferSettings transfer_settings;

// Reads it into transfer_settings (config::read_journal_settings): after a failure shop 0 and
// no connection.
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
