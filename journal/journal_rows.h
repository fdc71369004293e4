// Internal to journal/.
// The journal's records as the database holds them: the bound values of a receipt row and of
// its position rows, and the records read back from the columns of a result row. Texts are
// CP437 in the records and UTF-8 in the database; dates are ISO texts (YYYY-MM-DD).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/sql_connection.h"

namespace kasse::journal {

// "YYYY-MM-DD".
std::string journal_iso_date(const JournalDate& date);

// Whether the record can be written: texts end within their fields, the day file names the
// business date, counts and kinds in range; the positions' values are kept as they stand.
// False with the German reason (CP437).
[[nodiscard]] bool journal_receipt_valid(const JournalReceipt& receipt, const JournalPosition* positions,
                           const char*& reason);

// Bound values under construction; the texts they point to live as long as the list.
struct SqlValueList {
  std::deque<std::string> texts;
  std::vector<SqlValue> values;
  void clear() {
    texts.clear();
    values.clear();
  }
  void add(std::int64_t value) { values.push_back(sql_integer(value)); }
  void add_text(std::string utf8) {
    texts.push_back(std::move(utf8));
    values.push_back(sql_text(texts.back()));
  }
  void add_cp437(const char* text);
};

// The receipt row's values in the order of the receipt columns.
void add_receipt_values(SqlValueList& list, const JournalReceipt& receipt);
// One position row's values: shop, sequence number, then the position columns.
void add_position_values(SqlValueList& list, const JournalReceipt& receipt,
                         const JournalPosition& position, int number);

// A receipt from the receipt columns 0 .. receipt_column_count - 1 of a row; false when a value
// does not fit its field (the record then holds what could be read).
[[nodiscard]] bool read_receipt_columns(const SqlRow& row, JournalReceipt& receipt);
// A position from the position columns starting at `first`, with its number.
[[nodiscard]] bool read_position_columns(const SqlRow& row, int first, JournalPosition& position, int& number);

}  // namespace kasse::journal
