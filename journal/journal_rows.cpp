#include "journal/journal_rows.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "journal/chain_hash.h"
#include "journal/journal_schema.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "toolkit/text.h"

namespace kasse::journal {

using namespace platform;
using namespace toolkit;

namespace {

template <std::size_t N>
bool terminated(const char (&text)[N]) {
  return std::memchr(text, 0, N) != nullptr;
}

bool date_valid(const JournalDate& date) {
  DosDate dos{date.year, date.month, date.day, 0};
  return clock_date_valid(dos);
}

// Reads an integer column into `out` when it lies in the range of T.
template <typename T>
bool read_integer(const SqlRow& row, int column, T& out) {
  std::int64_t value = 0;
  if (!row.integer(column, value) || value < std::numeric_limits<T>::min() ||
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
  if (row.is_null(column)) {
    field[0] = 0;
    return false;
  }
  std::string text = utf8_to_cp437(row.text(column));
  copy_cut(field, text.c_str(), static_cast<int>(N) - 1);
  return text.size() < N && std::memchr(text.data(), 0, text.size()) == nullptr;
}

bool read_date(const SqlRow& row, int column, JournalDate& date) {
  std::string text = row.text(column);
  int year = 0, month = 0, day = 0, end = 0;
  bool ok = text.size() == 10 &&
            std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &end) == 3 &&
            end == 10 && text[4] == '-' && text[7] == '-';
  date = JournalDate{static_cast<std::int16_t>(year), static_cast<std::int16_t>(month),
                     static_cast<std::int16_t>(day)};
  return ok && date_valid(date);
}

bool read_hash(const SqlRow& row, int column, unsigned char hash[journal_hash_size]) {
  if (hash_from_hex(row.text(column), hash)) return true;
  // An unreadable hash must link to nothing: not even to the zeros before a chain's first row.
  std::memset(hash, 0xFF, journal_hash_size);
  return false;
}

}  // namespace

std::string journal_iso_date(const JournalDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year % 10000, date.month % 100,
                date.day % 100);
  return text;
}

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
  for (int i = 0; reason[0] == 0 && i < receipt.position_count; ++i) {
    const JournalPosition& p = positions[i];
    if (!terminated(p.article_number) || !terminated(p.description))
      reason = "Text einer Position zu lang"_cp;
  }
  return reason[0] == 0;
}

void SqlValueList::add_cp437(const char* text) { add_text(cp437_to_utf8(text)); }

void add_receipt_values(SqlValueList& list, const JournalReceipt& r) {
  list.add(r.shop);
  list.add(r.sequence);
  list.add(r.kind);
  list.add_text(journal_iso_date(r.business_date));
  list.add_cp437(r.day_file);
  list.add(r.generation);
  list.add(r.slot);
  list.add(r.receipt_number);
  list.add_cp437(r.time);
  list.add(r.payment_kind);
  list.add(r.text_number);
  list.add(r.sum);
  list.add(r.discount);
  list.add(r.quantity_decimals);
  list.add(r.position_count);
  list.add_cp437(r.transferred_at);
  list.add_text(hash_to_hex(r.previous_hash));
  list.add_text(hash_to_hex(r.hash));
}

void add_position_values(SqlValueList& list, const JournalReceipt& r, const JournalPosition& p,
                         int number) {
  list.add(r.shop);
  list.add(r.sequence);
  list.add(number);
  list.add_cp437(p.article_number);
  list.add_cp437(p.description);
  list.add(p.price);
  list.add(p.quantity);
  list.add(p.total);
  list.add(p.discount_share);
  const char key[2] = {p.vat_key, 0};
  list.add_cp437(key);
  list.add(p.vat_rate);
  list.add(p.vat);
  list.add(p.discount_vat);
}

bool read_receipt_columns(const SqlRow& row, JournalReceipt& r) {
  r = JournalReceipt{};
  bool ok = read_integer(row, 0, r.shop);
  ok &= read_integer(row, 1, r.sequence);
  ok &= read_integer(row, 2, r.kind);
  ok &= read_date(row, 3, r.business_date);
  ok &= read_text(row, 4, r.day_file);
  ok &= read_integer(row, 5, r.generation);
  ok &= read_integer(row, 6, r.slot);
  ok &= read_integer(row, 7, r.receipt_number);
  ok &= read_text(row, 8, r.time);
  ok &= read_integer(row, 9, r.payment_kind);
  ok &= read_integer(row, 10, r.text_number);
  ok &= read_integer(row, 11, r.sum);
  ok &= read_integer(row, 12, r.discount);
  ok &= read_integer(row, 13, r.quantity_decimals);
  ok &= read_integer(row, 14, r.position_count);
  ok &= read_text(row, 15, r.transferred_at);
  ok &= read_hash(row, 16, r.previous_hash);
  ok &= read_hash(row, 17, r.hash);
  return ok;
}

bool read_position_columns(const SqlRow& row, int first, JournalPosition& p, int& number) {
  p = JournalPosition{};
  std::int16_t position_number = 0;
  bool ok = read_integer(row, first, position_number);
  number = position_number;
  ok &= read_text(row, first + 1, p.article_number);
  ok &= read_text(row, first + 2, p.description);
  ok &= read_integer(row, first + 3, p.price);
  ok &= read_integer(row, first + 4, p.quantity);
  ok &= read_integer(row, first + 5, p.total);
  ok &= read_integer(row, first + 6, p.discount_share);
  char key[2] = {};
  ok &= read_text(row, first + 7, key);
  p.vat_key = key[0];
  ok &= read_integer(row, first + 8, p.vat_rate);
  ok &= read_integer(row, first + 9, p.vat);
  ok &= read_integer(row, first + 10, p.discount_vat);
  return ok;
}

bool journal_date_from_day_file(const char* day_file, JournalDate& date) {
  date = JournalDate{};
  if (day_file == nullptr || std::strlen(day_file) != 12) return false;
  auto upper = [&](int k) { return static_cast<char>(upper_char(static_cast<unsigned char>(day_file[k]))); };
  if (upper(0) != 'T' || day_file[1] != '_' || day_file[8] != '.' || upper(9) != 'D' ||
      upper(10) != 'A' || upper(11) != 'T')
    return false;
  int digits[6];
  for (int k = 0; k < 6; ++k) {
    char c = day_file[2 + k];
    if (c < '0' || c > '9') return false;
    digits[k] = c - '0';
  }
  int year = digits[4] * 10 + digits[5];
  JournalDate named{static_cast<std::int16_t>(year >= 80 ? 1900 + year : 2000 + year),
                    static_cast<std::int16_t>(digits[2] * 10 + digits[3]),
                    static_cast<std::int16_t>(digits[0] * 10 + digits[1])};
  if (!date_valid(named)) return false;
  date = named;
  return true;
}

}  // namespace kasse::journal
