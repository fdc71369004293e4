// Internal to journal/.
// The journal's rows described once. For the receipt row and the position row: each column's
// name in its order, the record's field it holds and the field's place in the row's hash; the
// field's C++ type gives the rest, its width, its SQL type, how it is bound, read and hashed
// (journal_rows.cpp, chain_hash.cpp). For the event and installation rows, which have no record:
// each column's name and type. The table definitions, the inserts' and selects' columns, the
// binding, the reading by column name and the hash input are all made from these lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "journal/journal.h"
#include "journal/sql_connection.h"

namespace kasse::journal {

// A record's column: its name, and where its field enters the row's hash (1 first; 0 not at
// all). The hash takes the fields in the order of their places, which is not that of the columns.
struct JournalField {
  const char* column;
  int hash_place;
};
inline constexpr int not_hashed = 0;

// The receipt row's columns in their order: journal_receipt_fields(receipt, visit) calls
// visit(field, member) for each.
struct JournalReceiptFields {
  template <typename Receipt, typename Visit>
  constexpr void operator()(Receipt& r, Visit&& visit) const {
    visit(JournalField{"shop", 2}, r.shop);
    visit(JournalField{"sequence_number", not_hashed}, r.sequence);
    visit(JournalField{"row_kind", 3}, r.kind);
    visit(JournalField{"business_date", 4}, r.business_date);
    visit(JournalField{"day_file", 5}, r.day_file);
    visit(JournalField{"generation", 6}, r.generation);
    visit(JournalField{"slot", 7}, r.slot);
    visit(JournalField{"receipt_number", 8}, r.receipt_number);
    visit(JournalField{"sale_time", 9}, r.time);
    visit(JournalField{"payment_kind", 10}, r.payment_kind);
    visit(JournalField{"text_number", 11}, r.text_number);
    visit(JournalField{"receipt_sum", 12}, r.sum);
    visit(JournalField{"discount", 13}, r.discount);
    visit(JournalField{"quantity_decimals", 14}, r.quantity_decimals);
    visit(JournalField{"position_count", 16}, r.position_count);
    visit(JournalField{"transferred_at", 15}, r.transferred_at);
    visit(JournalField{"previous_hash", 1}, r.previous_hash);
    visit(JournalField{"row_hash", not_hashed}, r.hash);
  }
};
inline constexpr JournalReceiptFields journal_receipt_fields{};

// A position row: the key of its receipt, its number (1 to n) and the position.
struct JournalPositionRow {
  std::int32_t shop;
  std::int64_t sequence;
  std::int16_t number;
  JournalPosition position;
};
static_assert(
    std::is_same_v<decltype(JournalPositionRow::shop), decltype(JournalReceipt::shop)> &&
        std::is_same_v<decltype(JournalPositionRow::sequence), decltype(JournalReceipt::sequence)>,
    "a position row's key columns are those of its receipt");

// The position row's first columns, its receipt's key: written with each position, read with
// the receipt, not hashed again.
struct JournalPositionKeyFields {
  template <typename Row, typename Visit>
  constexpr void operator()(Row& row, Visit&& visit) const {
    visit(JournalField{"shop", not_hashed}, row.shop);
    visit(JournalField{"sequence_number", not_hashed}, row.sequence);
  }
};
inline constexpr JournalPositionKeyFields journal_position_key_fields{};

// The position's own columns after them, in their order (their hash follows the receipt's).
struct JournalPositionFields {
  template <typename Row, typename Visit>
  constexpr void operator()(Row& row, Visit&& visit) const {
    auto& p = row.position;
    visit(JournalField{"position_number", 1}, row.number);
    visit(JournalField{"article_number", 2}, p.article_number);
    visit(JournalField{"description", 3}, p.description);
    visit(JournalField{"price", 4}, p.price);
    visit(JournalField{"quantity", 5}, p.quantity);
    visit(JournalField{"total", 6}, p.total);
    visit(JournalField{"discount_share", 7}, p.discount_share);
    visit(JournalField{"vat_key", 8}, p.vat_key);
    visit(JournalField{"vat_rate", 9}, p.vat_rate);
    visit(JournalField{"vat", 10}, p.vat);
    visit(JournalField{"discount_vat", 11}, p.discount_vat);
  }
};
inline constexpr JournalPositionFields journal_position_fields{};

// How many columns a list visits.
template <typename Record, typename Fields>
constexpr int journal_column_count(Fields fields) {
  Record record{};
  int count = 0;
  fields(record, [&count](JournalField, const auto&) { ++count; });
  return count;
}
inline constexpr int journal_receipt_columns = journal_column_count<JournalReceipt>(
    journal_receipt_fields);
inline constexpr int journal_position_columns = journal_column_count<JournalPositionRow>(
    journal_position_fields);

// The column types of the journal, and the SQL type of a field by its C++ type.
enum class SqlType { smallint, integer, bigint, text };
constexpr SqlType sql_type(const std::int16_t&) { return SqlType::smallint; }
constexpr SqlType sql_type(const std::int32_t&) { return SqlType::integer; }
constexpr SqlType sql_type(const std::int64_t&) { return SqlType::bigint; }
constexpr SqlType sql_type(const char&) { return SqlType::text; }  // a VAT key
constexpr SqlType sql_type(const JournalDate&) { return SqlType::text; }
template <std::size_t N>
constexpr SqlType sql_type(const char (&)[N]) {
  return SqlType::text;
}
template <std::size_t N>
constexpr SqlType sql_type(const unsigned char (&)[N]) {  // a hash, as hex digits
  return SqlType::text;
}
// The type as the dialect spells it.
const char* sql_type_name(SqlType type, SqlDialect dialect);

// A column of a table without a record.
struct JournalColumn {
  const char* name;
  SqlType type;
  bool primary_key = false;
};
inline constexpr JournalColumn journal_event_columns[] = {{"noted_at", SqlType::text},
                                                          {"shop", SqlType::integer},
                                                          {"event", SqlType::text}};
inline constexpr JournalColumn journal_installation_columns[] = {{"shop", SqlType::integer, true},
                                                                 {"installation", SqlType::text},
                                                                 {"recorded_at", SqlType::text}};

}  // namespace kasse::journal
