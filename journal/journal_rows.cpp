/*
 * Turns the journal's records into bound SQL values and result rows back into records. Both
 * directions walk the field lists of journal_fields.h, from which the column names of the
 * statements are built too, so values and columns keep one order. Overloads of add_value and
 * read_value pick the database form by the C++ type of a field. The readers look up the column
 * places at their first row and keep them, so a reader must not be carried over to a statement
 * with other columns. Receipts are checked here before writing, including the date in the day
 * file's name.
 */
#include "journal/journal_rows.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "journal/chain_hash.h"
#include "journal/journal_fields.h"
#include "journal/journal_schema.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "toolkit/text.h"

namespace kasse::journal {

using namespace platform;
using namespace toolkit;

namespace {

bool date_valid(const JournalDate& date) {
  DosDate dos{date.year, date.month, date.day, 0};
  return clock_date_valid(dos);
}

// Fills the date even when it returns false, so the record shows what could be read. A missing
// column counts as an empty text and fails.
bool read_date(const SqlRow& row, int column, JournalDate& date) {
  std::string text = column < 0 ? std::string() : row.text(column);
  int year = 0, month = 0, day = 0, end = 0;
  // The length alone is not enough: "2024-01-5 " has 10 characters, but the scan ends after 9 and
  // the text is refused.
  bool ok = text.size() == 10 &&
            std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &end) == 3 &&
            end == 10 && text[4] == '-' && text[7] == '-';
  date = JournalDate{static_cast<std::int16_t>(year), static_cast<std::int16_t>(month),
                     static_cast<std::int16_t>(day)};
  return ok && date_valid(date);
}

// A missing column is treated like a text that is no hash.
bool read_hash(const SqlRow& row, int column, unsigned char hash[journal_hash_size]) {
  if (column >= 0 && hash_from_hex(row.text(column), hash)) return true;
  // An unreadable hash must link to nothing: not even to the zeros before a chain's first row.
  std::memset(hash, 0xFF, journal_hash_size);
  return false;
}

// A field read by its type.
template <typename Number>
requires(std::is_integral_v<Number> &&
         !std::is_same_v<Number, char>) bool read_value(const SqlRow& row, int column,
                                                        Number& value) {
  // char is kept out of this overload because a VAT key is stored as text, not as a number.
  return read_integer(row, column, value);
}
template <std::size_t N>
bool read_value(const SqlRow& row, int column, char (&text)[N]) {
  return read_text(row, column, text);
}
// Two bytes hold one character and its end. A stored "AB" does not fit and makes the read fail.
bool read_value(const SqlRow& row, int column, char& key) {
  char text[2] = {};
  bool ok = read_text(row, column, text);
  key = text[0];
  return ok;
}
bool read_value(const SqlRow& row, int column, JournalDate& date) {
  return read_date(row, column, date);
}
bool read_value(const SqlRow& row, int column, unsigned char (&hash)[journal_hash_size]) {
  return read_hash(row, column, hash);
}

// A field bound by its type: numbers as integers, texts as UTF-8, a date as its ISO text, a VAT
// key as a text of one character, a hash as its hex digits.
template <typename Number>
requires(std::is_integral_v<Number> &&
         !std::is_same_v<Number, char>) void add_value(SqlValueList& list, Number value) {
  list.add(value);
}
// The text is read up to its terminator, so the field must hold one; journal_receipt_valid tests
// this for a receipt and its positions.
template <std::size_t N>
void add_value(SqlValueList& list, const char (&text)[N]) {
  list.add_cp437(text);
}
void add_value(SqlValueList& list, char key) {
  const char text[2] = {key, 0};
  list.add_cp437(text);
}
void add_value(SqlValueList& list, const JournalDate& date) {
  list.add_text(journal_iso_date(date));
}
void add_value(SqlValueList& list, const unsigned char (&hash)[journal_hash_size]) {
  list.add_text(hash_to_hex(hash));
}

// Binds one value per field in list order. The INSERT texts take their columns from the same
// lists, so a field added to a list reaches both.
template <typename Record, typename Fields>
void add_fields(SqlValueList& list, const Record& record, Fields fields) {
  fields(record, [&list](JournalField, const auto& value) { add_value(list, value); });
}

// The places of a list's columns in a row, by their names.
template <typename Record, typename Fields, std::size_t N>
void look_up_fields(const SqlRow& row, Fields fields, int (&places)[N]) {
  // This record only lets the list be walked; its values are not used. The array must have as many
  // places as the list has fields, since the index is not checked.
  Record record{};
  std::size_t k = 0;
  fields(record, [&](JournalField field, const auto&) { places[k++] = row.column(field.column); });
}

// Uses &= rather than &&, so a bad field does not keep the later ones from being read.
template <typename Record, typename Fields, std::size_t N>
bool read_fields(const SqlRow& row, const int (&places)[N], Record& record, Fields fields) {
  bool ok = true;
  std::size_t k = 0;
  fields(record, [&](JournalField, auto& value) { ok &= read_value(row, places[k++], value); });
  return ok;
}

}  // namespace

// Zero padding makes the order of the texts the order of the dates, on which the range statements
// rely: 7 March 2024 gives "2024-03-07". The remainders bound the length, so even negative parts
// give at most 13 characters.
std::string journal_iso_date(const JournalDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year % 10000, date.month % 100,
                date.day % 100);
  return text;
}

// The first check that fails sets the reason, and an empty reason means valid. The order matters:
// the day file must be terminated before its name is parsed, and the parsed date is compared in
// the branch after it.
bool journal_receipt_valid(const JournalReceipt& receipt, const JournalPosition* positions,
                           const char*& reason) {
  reason = "";
  JournalDate named{};
  if (receipt.shop < 0)
    reason = "Filialnummer negativ"_cp;
  else if (!terminated(receipt.day_file) || !journal_date_from_day_file(receipt.day_file, named))
    reason = "kein Name einer Tages-Datei"_cp;
  else if (named.year != receipt.business_date.year || named.month != receipt.business_date.month ||
           named.day != receipt.business_date.day)
    reason = "Datum und Tages-Datei verschieden"_cp;
  else if (receipt.generation < 1)
    reason = "Generation der Tages-Datei"_cp;
  else if (!terminated(receipt.time) || !terminated(receipt.transferred_at))
    reason = "Text zu lang"_cp;
  else if (receipt.slot < 1)
    reason = "Platz außerhalb der Datei"_cp;
  else if (receipt.position_count < 0 || receipt.position_count > journal_max_positions ||
           (receipt.position_count > 0 && positions == nullptr))
    reason = "Anzahl der Positionen"_cp;
  else if (receipt.kind != journal_kind_transfer && receipt.kind != journal_kind_correction)
    reason = "Satzart"_cp;
  // Reached with an empty reason only when the count lies within its limit and the positions are
  // there, so the indexing holds.
  for (int i = 0; reason[0] == 0 && i < receipt.position_count; ++i) {
    const JournalPosition& p = positions[i];
    if (!terminated(p.article_number) || !terminated(p.description))
      reason = "Text einer Position zu lang"_cp;
  }
  return reason[0] == 0;
}

// The converted text is stored in the list's deque, whose elements stay in place as it grows;
// earlier bound pointers remain valid.
void SqlValueList::add_cp437(const char* text) { add_text(cp437_to_utf8(text)); }

bool run_statement(Journal& journal, int statement, const SqlValueList& list,
                   const SqlRowVisitor* each_row) {
  return journal.connection->run(statement, journal_statement_sql(statement), list.values.data(),
                                 static_cast<int>(list.values.size()), each_row);
}

void add_receipt_values(SqlValueList& list, const JournalReceipt& receipt) {
  add_fields(list, receipt, journal_receipt_fields);
}

// Binds the key fields first and then the position's, the order in which positions_insert names
// the columns. For an insert of several rows this is called once per row on the same list.
void add_position_values(SqlValueList& list, const JournalReceipt& receipt,
                         const JournalPosition& position, int number) {
  const JournalPositionRow row{receipt.shop, receipt.sequence, static_cast<std::int16_t>(number),
                               position};
  add_fields(list, row, journal_position_key_fields);
  add_fields(list, row, journal_position_fields);
}

void add_fiscal_values(SqlValueList& list, const JournalFiscal& fiscal) {
  add_fields(list, fiscal, journal_fiscal_fields);
}

void add_fiscal_position_values(SqlValueList& list, const JournalFiscal& fiscal,
                                const JournalPosition& position, int number) {
  // The row type is shared with receipts: the fiscal number travels in the member that otherwise
  // holds the sequence number, and the key field list gives it its own column name.
  const JournalPositionRow row{fiscal.shop, fiscal.number, static_cast<std::int16_t>(number),
                               position};
  add_fields(list, row, journal_fiscal_position_key_fields);
  add_fields(list, row, journal_position_fields);
}

void add_closing_values(SqlValueList& list, const JournalClosing& closing) {
  add_fields(list, closing, journal_closing_fields);
}

void add_tse_values(SqlValueList& list, const JournalTse& tse) {
  add_fields(list, tse, journal_tse_fields);
}

void add_tse_key_values(SqlValueList& list, const JournalTseKey& key) {
  add_fields(list, key, journal_tse_key_fields);
}

// The record is reset for each row, so nothing of the previous row shows through when a column
// cannot be read.
bool JournalTseReader::tse(const SqlRow& row, JournalTse& tse) {
  if (!tse_looked_up_) look_up_fields<JournalTse>(row, journal_tse_fields, tse_places_);
  tse_looked_up_ = true;
  tse = JournalTse{};
  return read_fields(row, tse_places_, tse, journal_tse_fields);
}

// Answers and keys have separate flags and places, as they come from different statements.
bool JournalTseReader::key(const SqlRow& row, JournalTseKey& key) {
  if (!key_looked_up_) look_up_fields<JournalTseKey>(row, journal_tse_key_fields, key_places_);
  key_looked_up_ = true;
  key = JournalTseKey{};
  return read_fields(row, key_places_, key, journal_tse_key_fields);
}

// Fiscal rows and closings are looked up independently, so one reader can serve one statement of
// each.
bool JournalFiscalReader::fiscal(const SqlRow& row, JournalFiscal& fiscal) {
  if (!fiscal_looked_up_) look_up_fields<JournalFiscal>(row, journal_fiscal_fields, fiscal_places_);
  fiscal_looked_up_ = true;
  fiscal = JournalFiscal{};
  return read_fields(row, fiscal_places_, fiscal, journal_fiscal_fields);
}

bool JournalFiscalReader::closing(const SqlRow& row, JournalClosing& closing) {
  if (!closing_looked_up_)
    look_up_fields<JournalClosing>(row, journal_closing_fields, closing_places_);
  closing_looked_up_ = true;
  closing = JournalClosing{};
  return read_fields(row, closing_places_, closing, journal_closing_fields);
}

// Resolves the names at the first call. A column the result lacks, or an index past the names,
// gives -1, which the callers read as nothing.
int SqlColumnPlaces::place(const SqlRow& row, std::size_t k) {
  if (places_.empty())
    for (const char* name : names_) places_.push_back(row.column(name));
  return k < places_.size() ? places_[k] : -1;
}

bool SqlColumnPlaces::integer(const SqlRow& row, std::size_t k, std::int64_t& value) {
  int column = place(row, k);
  return column >= 0 && row.integer(column, value);
}

std::string SqlColumnPlaces::text(const SqlRow& row, std::size_t k) {
  int column = place(row, k);
  return column >= 0 ? row.text(column) : std::string();
}

// Looks up both records at once. A name the result lacks gets -1, which does harm only if that
// record is then read.
void JournalRowReader::look_up(const SqlRow& row) {
  if (looked_up_) return;
  look_up_fields<JournalReceipt>(row, journal_receipt_fields, receipt_places_);
  look_up_fields<JournalPositionRow>(row, journal_position_fields, position_places_);
  shop_place_ = row.column("shop");
  sequence_place_ = row.column("sequence_number");
  number_place_ = row.column("position_number");
  looked_up_ = true;
}

bool JournalRowReader::receipt(const SqlRow& row, JournalReceipt& receipt) {
  look_up(row);
  receipt = JournalReceipt{};
  return read_fields(row, receipt_places_, receipt, journal_receipt_fields);
}

bool JournalRowReader::receipt_key(const SqlRow& row, std::int64_t& shop, std::int64_t& sequence) {
  look_up(row);
  // Both reads run before the results are combined, so both outputs are set even when the first
  // fails.
  bool shop_read = read_integer(row, shop_place_, shop);
  bool sequence_read = read_integer(row, sequence_place_, sequence);
  return shop_read && sequence_read;
}

bool JournalRowReader::has_position(const SqlRow& row) {
  look_up(row);
  return number_place_ >= 0 && !row.is_null(number_place_);
}

// The row record also has members for the key, but only the position's own fields are read into
// it. Number and position are handed out even when the result is false.
bool JournalRowReader::position(const SqlRow& row, JournalPosition& position, int& number) {
  look_up(row);
  JournalPositionRow read{};
  bool ok = read_fields(row, position_places_, read, journal_position_fields);
  position = read.position;
  number = read.number;
  return ok;
}

// Takes T_DDMMYY.DAT with letters of either case: "T_311299.DAT" gives 31 December 1999. On
// failure the date stays zero.
bool journal_date_from_day_file(const char* day_file, JournalDate& date) {
  date = JournalDate{};
  // The exact length makes the fixed indexes below valid.
  if (day_file == nullptr || std::strlen(day_file) != 12) return false;
  auto upper = [&](int k) {
    return static_cast<char>(upper_char(static_cast<unsigned char>(day_file[k])));
  };
  if (upper(0) != 'T' || day_file[1] != '_' || day_file[8] != '.' || upper(9) != 'D' ||
      upper(10) != 'A' || upper(11) != 'T')
    return false;
  int digits[6];
  for (int k = 0; k < 6; ++k) {
    char c = day_file[2 + k];
    if (c < '0' || c > '9') return false;
    digits[k] = c - '0';
  }
  // Two-digit years from 80 on belong to 1900, the others to 2000: 80 is 1980, 79 is 2079.
  int year = digits[4] * 10 + digits[5];
  JournalDate named{static_cast<std::int16_t>(year >= 80 ? 1900 + year : 2000 + year),
                    static_cast<std::int16_t>(digits[2] * 10 + digits[3]),
                    static_cast<std::int16_t>(digits[0] * 10 + digits[1])};
  // Digits alone do not make a date: "T_310224.DAT" would be 31 February and is refused.
  if (!date_valid(named)) return false;
  date = named;
  return true;
}

}  // namespace kasse::journal
