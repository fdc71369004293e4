// Internal to journal/.
// The journal's tables and statements, the same SQL for SQLite and PostgreSQL apart from the
// append-only guards; every value reaches a statement as a bound parameter.
#pragma once

#include "journal/journal.h"
#include "journal/sql_connection.h"

namespace kasse::journal {

// The tables and indexes, created when missing (journal_fields.h describes their columns).
const char* journal_tables_sql(SqlDialect dialect);
// Those of the legal records (journal_fiscal.h), which a journal made before them lacks.
const char* journal_fiscal_tables_sql(SqlDialect dialect);
// Those of the device's answers (journal_tse.h), which a journal made before them lacks.
const char* journal_tse_tables_sql(SqlDialect dialect);
// Triggers that refuse every UPDATE and DELETE (and on PostgreSQL TRUNCATE) of journal rows; those
// of the legal records' tables apart (only where those tables are).
const char* journal_guards_sql(SqlDialect dialect);
const char* journal_fiscal_guards_sql(SqlDialect dialect);
const char* journal_tse_guards_sql(SqlDialect dialect);

// The journal's tables, and its guards with the table each guards.
inline constexpr int journal_table_count = 4;
extern const char* const journal_table_names[journal_table_count];
// The tables of the legal records, which a journal made before them lacks.
inline constexpr int journal_fiscal_table_count = 3;
extern const char* const journal_fiscal_table_names[journal_fiscal_table_count];
inline constexpr int journal_tse_table_count = 2;
extern const char* const journal_tse_table_names[journal_tse_table_count];
// The stock movements' tables (stock_movements.h), which a journal made before them lacks.
inline constexpr int journal_stock_table_count = 2;
extern const char* const journal_stock_table_names[journal_stock_table_count];
struct JournalGuard {
  const char* name;
  const char* table;
};
// The guards of a dialect, ended by one whose name is nullptr.
const JournalGuard* journal_guards(SqlDialect dialect);
// -> the name of each table of the journal's schema there is.
const char* journal_tables_present_sql(SqlDialect dialect);
// -> the name of each guard trigger that is there and not disabled.
const char* journal_guards_present_sql(SqlDialect dialect);

// Statement numbers for SqlConnection::run, and their texts.
enum JournalStatement {
  statement_has_receipt,  // $1 shop, $2 day file, $3 generation, $4 slot
  statement_layout,       // the receipt table's columns, and of them "generation"
  statement_last_row,     // $1 shop -> sequence, hash
  statement_lock_shop,    // PostgreSQL: $1 shop; held until the transaction ends
  statement_savepoint,    // one append inside a longer transaction
  statement_release,
  statement_rollback_to,
  statement_insert_receipt,       // the receipt's columns in their order
  statement_receipt_count,        // $1 shop or -1, $2 .. $3 dates -> count
  statement_rate_totals,          // -> rate, positions, total, vat, discount share, discount vat
  statement_payment_totals,       // -> payment kind, totals + discount shares
  statement_positions,            // -> receipt columns, the position's own columns
  statement_chain,                // $1 shop or -1 -> the same (the position's NULL when none)
  statement_tables_present,       // answered by journal_tables_present_sql
  statement_guards_present,       // answered by journal_guards_present_sql
  statement_insert_event,         // journal_event_columns in their order
  statement_events,               // -> journal_event_columns, oldest first
  statement_heads,                // $1 shop or -1 -> shop, rows, last sequence, its hash
  statement_installation,         // $1 shop -> the installation it belongs to
  statement_record_installation,  // journal_installation_columns in their order (shop,
                                  // installation, time); kept when there is one
  // The legal records (journal_fiscal.h).
  statement_fiscal_end,              // $1 shop -> its last number, its last Z number (0: none)
  statement_last_fiscal,             // $1 shop -> number, hash of its last fiscal row
  statement_fiscal_hash,             // $1 shop, $2 number -> that fiscal row's hash
  statement_last_closing,            // $1 shop -> Z number, hash of its last closing row
  statement_insert_fiscal,           // the fiscal row's columns in their order
  statement_insert_fiscal_position,  // shop, fiscal number, then a position row's columns
  statement_insert_closing,          // the closing row's columns in their order
  statement_receipts_at,             // $1 shop, $2 day file, $3 slot -> as statement_chain
  statement_fiscal_links,            // $1 shop, $2 day file, $3 slot -> the generations that
                                     // booked fiscal rows link to there
  statement_fiscal_rows,             // $1 shop or -1 -> fiscal columns, the position's own
  statement_closing_rows,            // $1 shop or -1 -> closing columns
  // The device's answers (journal_tse.h).
  statement_last_tse,        // $1 shop -> answer number, hash of its last answer row
  statement_tse_owner_held,  // $1 shop, $2 owner, $3 number -> a row when it is there
  statement_insert_tse,      // the answer row's columns in their order
  statement_insert_tse_key,  // the key row's columns; kept when there is one
  statement_tse_rows,        // $1 shop or -1 -> answer columns
  statement_tse_keys,        // $1 shop or -1 -> key columns
  // $1 shop, $2 .. $3 Z numbers: as statement_receipt_count, statement_rate_totals and
  // statement_payment_totals over the receipts those closings closed.
  statement_closing_count,
  statement_closing_rate_totals,
  statement_closing_payment_totals,
  // n positions of one receipt in one statement: statement_insert_positions + n - 1, each
  // position as its row's columns in their order.
  statement_insert_positions,
  statement_count = statement_insert_positions + journal_max_positions,
};
const char* journal_statement_sql(int statement);
// The text of statement_layout: the number of columns of journal_receipt (0 when there is no
// such table) and how many of them are named "generation".
const char* journal_layout_sql(SqlDialect dialect);

}  // namespace kasse::journal
