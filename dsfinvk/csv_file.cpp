/*
 * Turns table rows into lines of text and scaled integers into decimal text. Amounts are worked
 * out in integers throughout, so no floating-point rounding enters.
 */
#include "dsfinvk/csv_file.h"

#include <cstdio>

#include "platform/cp437.h"

namespace kasse::dsfinvk {

std::string header_line(const Table& table) {
  std::string line;
  for (std::size_t k = 0; k < table.columns.size(); ++k) {
    if (k > 0) line += column_delimiter;
    line += table.columns[k].name;
  }
  return line + record_delimiter;
}

std::string row_line(const Table& table, Row row) {
  std::string line;
  for (std::size_t k = 0; k < row.size(); ++k) {
    if (k > 0) line += column_delimiter;
    // A field beyond the last column has no type and is written as text.
    bool text = k >= table.columns.size() || table.columns[k].type == ColumnType::alphanumeric;
    if (!text) {
      line += row[k];
      continue;
    }
    line += text_encapsulator;
    for (char ch : platform::cp437_to_utf8(row[k])) {
      if (ch == text_encapsulator) line += text_encapsulator;
      line += ch;
    }
    line += text_encapsulator;
  }
  return line + record_delimiter;
}

std::string decimal_text(std::int64_t value, int value_places, int places) {
  bool negative = value < 0;
  // The magnitude without overflow at the smallest value.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  // Surplus places are cut towards zero, not rounded: (1999, 3, 2) gives "1.99".
  for (int k = value_places; k > places; --k) magnitude /= 10;
  int shown = value_places < places ? value_places : places;
  std::uint64_t unit = 1;
  for (int k = 0; k < shown; ++k) unit *= 10;
  char digits[32];
  std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(magnitude / unit));
  // The sign is decided after the cut, so (-4, 3, 2) gives "0.00" and not "-0.00".
  std::string text = negative && magnitude != 0 ? "-" : "";
  text += digits;
  if (places == 0) return text;
  text += decimal_symbol;
  // The zeros already there pad the missing places: for (1234, 2, 5) the rest 34 fills the first
  // two of five digits, giving "34000".
  std::string fraction(static_cast<std::size_t>(places), '0');
  std::uint64_t rest = magnitude % unit;
  for (int k = shown - 1; k >= 0; --k) {
    fraction[static_cast<std::size_t>(k)] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  return text + fraction;
}

}  // namespace kasse::dsfinvk
