// Internal to journal/.
// The journal's schema as it stands (which tables and append-only guards are there), and the
// events it records: a guard found missing and put back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "journal/sql_connection.h"

namespace kasse::journal {

struct JournalSchemaState {
  std::vector<std::string> missing_tables;
  // Guards missing from tables that are there (a table not yet made has none to miss).
  std::vector<std::string> missing_guards;
  bool fiscal_tables = false;  // every table of the legal records is there
  bool tse_tables = false;     // every table of the device's answers is there
  bool stock_tables = false;   // every table of the stock movements is there
};

// False with the connection's reason when the schema cannot be read.
[[nodiscard]] bool read_schema_state(SqlConnection& connection, JournalSchemaState& state);
// One event row per guard put back, of `shop`, at the local time now; in the open transaction.
[[nodiscard]] bool record_restored_guards(SqlConnection& connection, std::int32_t shop,
                                          const std::vector<std::string>& guards);

}  // namespace kasse::journal
