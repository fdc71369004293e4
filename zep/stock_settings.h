// What ZEP takes of VONRUMO.SYS: the shop number under which its movements are chained and the
// PostgreSQL connection of a chain's journal (empty: the SQLite JOURNAL.DB in the data
// directory, or the connection VONRUMO_PG names): config/journal_settings.h, read as VONRUMO
// reads it.
#pragma once

#include <cstdint>

#include "config/journal_settings.h"
#include "journal/journal.h"
#include "platform/status.h"

namespace kasse::zep {

using StockSettings = config::JournalSettings;
extern StockSettings stock_settings;

// Ok (also when the file is missing: shop 0, no connection); 12 naming the file and the line
// when a line is longer than 250 characters or holds a control character, or the shop number is
// not one from 0 to 999999.
[[nodiscard]] Status load_stock_settings();

// The journal the settings name, with the movement tables: SQLite makes what is missing; on
// PostgreSQL the tables must be there (VONRUMO.EXE /S makes them).
[[nodiscard]] Status open_stock_journal(journal::Journal& journal);

}  // namespace kasse::zep
