// Internal to journal/.
// The journal's records as the database holds them: the bound values of a receipt row and of
// its position rows, and the records read back from the columns of a result row. Texts are
// CP437 in the records and UTF-8 in the database; dates are ISO texts (YYYY-MM-DD).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/journal_fields.h"
#include "journal/sql_connection.h"
#include "platform/cp437.h"
#include "toolkit/text.h"

namespace kasse::journal {

// "YYYY-MM-DD".
std::string journal_iso_date(const JournalDate& date);

// Whether the record can be written: texts end within their fields, the day file names the
// business date, counts and kinds in range; the positions' values are kept as they stand.
// False with the German reason (CP437).
[[nodiscard]] bool journal_receipt_valid(const JournalReceipt& receipt,
                                         const JournalPosition* positions, const char*& reason);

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

// The receipt row's values in the order of its columns (journal_fields.h).
// Runs a statement of the journal's tables (journal_statement_sql) with the list's values bound;
// each result row to `each_row` when given. False with the connection's reason when it failed.
[[nodiscard]] bool run_statement(Journal& journal, int statement, const SqlValueList& list,
                                 const SqlRowVisitor* each_row = nullptr);

// Reads an integer column into `out` when it lies in the range of T.
// (Places of -1, columns that the result lacks, read as nothing.)
template <typename T>
bool read_integer(const SqlRow& row, int column, T& out) {
  std::int64_t value = 0;
  if (column < 0 || !row.integer(column, value) || value < std::numeric_limits<T>::min() ||
      value > std::numeric_limits<T>::max()) {
    out = 0;
    return false;
  }
  out = static_cast<T>(value);
  return true;
}

// A text column into a CP437 field of N bytes; false when it does not fit.
template <std::size_t N>
bool read_text(const SqlRow& row, int column, char (&field)[N]) {
  if (column < 0 || row.is_null(column)) {
    field[0] = 0;
    return false;
  }
  std::string text = platform::utf8_to_cp437(row.text(column));
  toolkit::copy_cut(field, text.c_str(), static_cast<int>(N) - 1);
  return text.size() < N && text.find('\0') == std::string::npos;
}

// Whether a fixed-width text field holds its terminator.
template <std::size_t N>
bool terminated(const char (&text)[N]) {
  return std::memchr(text, 0, N) != nullptr;
}

void add_receipt_values(SqlValueList& list, const JournalReceipt& receipt);
// One position row's values in the order of its columns: its receipt's shop and sequence number,
// its number, the position.
void add_position_values(SqlValueList& list, const JournalReceipt& receipt,
                         const JournalPosition& position, int number);

// The legal records' rows: a fiscal row, one position row of an abandoned sale (its fiscal row's
// shop and number, its number, the position) and a closing row, in the order of their columns.
void add_fiscal_values(SqlValueList& list, const JournalFiscal& fiscal);
void add_fiscal_position_values(SqlValueList& list, const JournalFiscal& fiscal,
                                const JournalPosition& position, int number);
void add_closing_values(SqlValueList& list, const JournalClosing& closing);
// The device's answer row and key row (journal_tse.h), in the order of their columns.
void add_tse_values(SqlValueList& list, const JournalTse& tse);
void add_tse_key_values(SqlValueList& list, const JournalTseKey& key);

// Where named columns stand in the rows of one statement's result, looked up at its first row;
// a name that the result lacks reads as NULL.
class SqlColumnPlaces {
 public:
  SqlColumnPlaces(std::initializer_list<const char*> names) : names_(names) {}
  // Column names_[k] of the row: false when it is NULL, not an integer or not there.
  [[nodiscard]] bool integer(const SqlRow& row, std::size_t k, std::int64_t& value);
  // "" when it is NULL or not there.
  std::string text(const SqlRow& row, std::size_t k);

 private:
  int place(const SqlRow& row, std::size_t k);
  std::vector<const char*> names_;
  std::vector<int> places_;
};

// Reads receipts and positions from the rows of one statement by their columns' names, looked up
// at its first row. A read is false when a value does not fit its field or its column is not
// there (the record then holds what could be read).
class JournalRowReader {
 public:
  [[nodiscard]] bool receipt(const SqlRow& row, JournalReceipt& receipt);
  // Only the receipt's shop and sequence number, which tell it from the next.
  [[nodiscard]] bool receipt_key(const SqlRow& row, std::int64_t& shop, std::int64_t& sequence);
  // Whether the row holds a position (a receipt without positions has NULL there in a left join).
  bool has_position(const SqlRow& row);
  // A position with its number.
  [[nodiscard]] bool position(const SqlRow& row, JournalPosition& position, int& number);

 private:
  void look_up(const SqlRow& row);
  bool looked_up_ = false;
  int receipt_places_[journal_receipt_columns] = {};
  int position_places_[journal_position_columns] = {};
  int shop_place_ = -1, sequence_place_ = -1, number_place_ = -1;
};

// The same for the legal records' rows.
class JournalFiscalReader {
 public:
  [[nodiscard]] bool fiscal(const SqlRow& row, JournalFiscal& fiscal);
  [[nodiscard]] bool closing(const SqlRow& row, JournalClosing& closing);
  // An abandoned sale's position, as JournalRowReader reads a receipt's.
  JournalRowReader positions;

 private:
  bool fiscal_looked_up_ = false, closing_looked_up_ = false;
  int fiscal_places_[journal_fiscal_columns] = {};
  int closing_places_[journal_closing_columns] = {};
};

// The same for the device's answers and keys.
class JournalTseReader {
 public:
  [[nodiscard]] bool tse(const SqlRow& row, JournalTse& tse);
  [[nodiscard]] bool key(const SqlRow& row, JournalTseKey& key);

 private:
  bool tse_looked_up_ = false, key_looked_up_ = false;
  int tse_places_[journal_tse_columns] = {};
  int key_places_[journal_tse_key_columns] = {};
};

// The receipt rows a statement's result holds (its receipt columns and a position's, as
// statement_chain has them) in their order, each with its positions, to `visit`.
Status read_receipt_rows(Journal& journal, int statement, const SqlValueList& list,
                         const JournalChainVisitor& visit);

}  // namespace kasse::journal
