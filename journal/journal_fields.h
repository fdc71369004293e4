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
#include "journal/journal_fiscal.h"
#include "journal/journal_tse.h"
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

// The fiscal row's columns in their order (journal_fiscal.h). Unlike a receipt row's sequence
// number, the fiscal number is hashed: it is the record's own.
inline constexpr const char* journal_vat_amount_columns[journal_vat_keys] = {
    "vat_amount_0", "vat_amount_1", "vat_amount_2", "vat_amount_3", "vat_amount_4",
    "vat_amount_5", "vat_amount_6", "vat_amount_7", "vat_amount_8", "vat_amount_9"};
struct JournalFiscalFields {
  template <typename Fiscal, typename Visit>
  constexpr void operator()(Fiscal& f, Visit&& visit) const {
    visit(JournalField{"shop", 2}, f.shop);
    visit(JournalField{"fiscal_number", 3}, f.number);
    visit(JournalField{"fiscal_kind", 4}, f.kind);
    visit(JournalField{"reference_number", 5}, f.reference);
    visit(JournalField{"start_time", 6}, f.start);
    visit(JournalField{"end_time", 7}, f.end);
    visit(JournalField{"day_file", 8}, f.day_file);
    visit(JournalField{"generation", 9}, f.generation);
    visit(JournalField{"slot", 10}, f.slot);
    visit(JournalField{"position_count", 11}, f.position_count);
    visit(JournalField{"payment_kind", 12}, f.payment_kind);
    visit(JournalField{"receipt_sum", 13}, f.sum);
    visit(JournalField{"discount", 14}, f.discount);
    visit(JournalField{"digest", 15}, f.digest);
    for (int k = 0; k < journal_vat_keys; ++k)
      visit(JournalField{journal_vat_amount_columns[k], 16 + k}, f.vat_amounts[k]);
    visit(JournalField{"amount", 26}, f.amount);
    visit(JournalField{"movement_text", 27}, f.text);
    visit(JournalField{"outcome", 28}, f.outcome);
    visit(JournalField{"settled_at_start", 29}, f.settled_at_start);
    visit(JournalField{"receipt_hash", 30}, f.receipt_hash);
    visit(JournalField{"previous_hash", 1}, f.previous_hash);
    visit(JournalField{"row_hash", not_hashed}, f.hash);
  }
};
inline constexpr JournalFiscalFields journal_fiscal_fields{};

// An abandoned sale's position row: the key of its fiscal row (JournalPositionRow::sequence holds
// the fiscal number), then the position's own columns as a receipt's position has them.
struct JournalFiscalPositionKeyFields {
  template <typename Row, typename Visit>
  constexpr void operator()(Row& row, Visit&& visit) const {
    visit(JournalField{"shop", not_hashed}, row.shop);
    visit(JournalField{"fiscal_number", not_hashed}, row.sequence);
  }
};
inline constexpr JournalFiscalPositionKeyFields journal_fiscal_position_key_fields{};

// The closing row's columns in their order.
inline constexpr const char* journal_vat_total_columns[journal_vat_keys] = {
    "vat_total_0", "vat_total_1", "vat_total_2", "vat_total_3", "vat_total_4",
    "vat_total_5", "vat_total_6", "vat_total_7", "vat_total_8", "vat_total_9"};
inline constexpr const char* journal_movement_columns[journal_movement_kinds] = {
    "movement_0", "movement_1", "movement_2", "movement_3", "movement_4", "movement_5"};
inline constexpr const char* journal_piece_columns[journal_denominations] = {
    "pieces_0",  "pieces_1",  "pieces_2",  "pieces_3",  "pieces_4",
    "pieces_5",  "pieces_6",  "pieces_7",  "pieces_8",  "pieces_9",
    "pieces_10", "pieces_11", "pieces_12", "pieces_13", "pieces_14"};
struct JournalClosingFields {
  template <typename Closing, typename Visit>
  constexpr void operator()(Closing& z, Visit&& visit) const {
    visit(JournalField{"shop", 2}, z.shop);
    visit(JournalField{"z_number", 3}, z.z_number);
    visit(JournalField{"closing_time", 4}, z.time);
    visit(JournalField{"first_number", 5}, z.first_number);
    visit(JournalField{"last_number", 6}, z.last_number);
    visit(JournalField{"difference_number", 7}, z.difference_number);
    for (int k = 0; k < journal_vat_keys; ++k)
      visit(JournalField{journal_vat_total_columns[k], 8 + k}, z.vat_totals[k]);
    visit(JournalField{"cash", 18}, z.cash);
    visit(JournalField{"non_cash", 19}, z.non_cash);
    for (int k = 0; k < journal_movement_kinds; ++k)
      visit(JournalField{journal_movement_columns[k], 20 + k}, z.movements[k]);
    visit(JournalField{"book_cash", 26}, z.book_cash);
    visit(JournalField{"counted_cash", 27}, z.counted_cash);
    visit(JournalField{"difference", 28}, z.difference);
    visit(JournalField{"receipts", 29}, z.receipts);
    visit(JournalField{"abandoned", 30}, z.abandoned);
    for (int k = 0; k < journal_denominations; ++k)
      visit(JournalField{journal_piece_columns[k], 31 + k}, z.pieces[k]);
    visit(JournalField{"last_hash", 46}, z.last_hash);
    visit(JournalField{"previous_hash", 1}, z.previous_hash);
    visit(JournalField{"row_hash", not_hashed}, z.hash);
  }
};
inline constexpr JournalClosingFields journal_closing_fields{};

// The device's answer row's columns in their order (journal_tse.h).
struct JournalTseFields {
  template <typename Tse, typename Visit>
  constexpr void operator()(Tse& a, Visit&& visit) const {
    visit(JournalField{"shop", 2}, a.shop);
    visit(JournalField{"answer_number", 3}, a.answer_number);
    visit(JournalField{"owner", 4}, a.owner);
    visit(JournalField{"owner_number", 5}, a.number);
    visit(JournalField{"failed", 6}, a.failed);
    visit(JournalField{"certified", 7}, a.certified);
    visit(JournalField{"recorded_time", 8}, a.recorded);
    visit(JournalField{"tse_transaction", 9}, a.transaction_number);
    visit(JournalField{"start_time", 10}, a.start_time);
    visit(JournalField{"log_time", 11}, a.log_time);
    visit(JournalField{"signature_counter", 12}, a.signature_counter);
    visit(JournalField{"serial_number", 13}, a.serial_number);
    visit(JournalField{"algorithm", 14}, a.signature_algorithm);
    visit(JournalField{"time_format", 15}, a.time_format);
    visit(JournalField{"signature", 16}, a.signature);
    visit(JournalField{"client_id", 17}, a.client_id);
    visit(JournalField{"process_type", 18}, a.process_type);
    visit(JournalField{"process_data", 19}, a.process_data);
    visit(JournalField{"failure_text", 20}, a.error);
    visit(JournalField{"previous_hash", 1}, a.previous_hash);
    visit(JournalField{"row_hash", not_hashed}, a.hash);
  }
};
inline constexpr JournalTseFields journal_tse_fields{};

// A device's key row (not hashed: journal_tse.h).
struct JournalTseKeyFields {
  template <typename Key, typename Visit>
  constexpr void operator()(Key& k, Visit&& visit) const {
    visit(JournalField{"shop", not_hashed}, k.shop);
    visit(JournalField{"serial_number", not_hashed}, k.serial_number);
    visit(JournalField{"public_key", not_hashed}, k.public_key);
  }
};
inline constexpr JournalTseKeyFields journal_tse_key_fields{};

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
inline constexpr int journal_fiscal_columns = journal_column_count<JournalFiscal>(
    journal_fiscal_fields);
inline constexpr int journal_closing_columns = journal_column_count<JournalClosing>(
    journal_closing_fields);
inline constexpr int journal_tse_columns = journal_column_count<JournalTse>(journal_tse_fields);
inline constexpr int journal_tse_key_columns = journal_column_count<JournalTseKey>(
    journal_tse_key_fields);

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
