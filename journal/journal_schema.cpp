/*
 * Supplies the SQL of the journal for SQLite and PostgreSQL: tables, append-only triggers, queries
 * on the catalogue and the numbered statements. Table definitions, column lists and placeholders
 * are generated from the field lists that also drive binding and reading, so the three agree.
 * Tables have to be created before their guards, and journal_guards_sql has to run before the
 * other PostgreSQL guards, which call the function it creates. The generated texts are built once
 * and kept in static storage, so the returned pointers stay valid while the program runs.
 */
#include "journal/journal_schema.h"

#include <iterator>
#include <string>
#include <vector>

#include "journal/journal_fields.h"

namespace kasse::journal {

namespace {

// The types of both dialects are spelled alike; SQLite takes each integer type as INTEGER.
struct SqlTypeNames {
  const char* sqlite;
  const char* postgres;
};
// Indexed by the value of SqlType, so the entries must stand in the order of that enum.
constexpr SqlTypeNames type_names[] = {{"SMALLINT", "SMALLINT"},
                                       {"INTEGER", "INTEGER"},
                                       {"BIGINT", "BIGINT"},
                                       {"TEXT", "TEXT"}};

// A column of a table's definition, aligned: name, type, NOT NULL and whether it is the key.
std::string column_line(const char* name, SqlType type, SqlDialect dialect, bool primary_key) {
  std::string line = "  " + std::string(name);
  // resize also cuts. A column name may have at most 17 characters: with the two leading blanks
  // that makes 19 and leaves one blank before the type. "sequence_number" has 15.
  line.resize(20, ' ');
  line += sql_type_name(type, dialect);
  // The type gets nine places, so "SMALLINT" with its 8 letters still has a blank after it.
  line.resize(29, ' ');
  return line + (primary_key ? "NOT NULL PRIMARY KEY" : "NOT NULL");
}

// The SQL type follows from the C++ type of each field, for which an empty record is enough. No
// line is marked as key here; the callers add the composite key as a line of its own.
template <typename Record, typename Fields>
void add_column_lines(std::vector<std::string>& lines, Fields fields, SqlDialect dialect) {
  Record record{};
  fields(record, [&](JournalField field, const auto& value) {
    lines.push_back(column_line(field.column, sql_type(value), dialect, false));
  });
}

// For tables described by a plain column array, where a single column can be the key.
template <std::size_t N>
std::vector<std::string> column_lines(const JournalColumn (&columns)[N], SqlDialect dialect) {
  std::vector<std::string> lines;
  for (const JournalColumn& c : columns)
    lines.push_back(column_line(c.name, c.type, dialect, c.primary_key));
  return lines;
}

// Puts a comma after each line but the last, as SQL allows none before the closing bracket. IF NOT
// EXISTS leaves a table that is already there as it is: a field added to a list does not reach it
// through this text.
std::string create_table(const char* table, const std::vector<std::string>& lines) {
  std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + table + " (\n";
  for (std::size_t k = 0; k < lines.size(); ++k)
    sql += lines[k] + (k + 1 < lines.size() ? ",\n" : "\n");
  return sql + ");\n";
}

// Dates are ISO texts (YYYY-MM-DD), compared as texts; hashes 64 hex digits; amounts hundredths.
std::string tables_sql(SqlDialect dialect) {
  std::vector<std::string> receipt;
  add_column_lines<JournalReceipt>(receipt, journal_receipt_fields, dialect);
  // Table constraints must follow the column definitions, so the key is pushed after the fields.
  receipt.push_back("  PRIMARY KEY (shop, sequence_number)");
  std::vector<std::string> position;
  // Key columns come first and then the position's, as in position_row_columns.
  add_column_lines<JournalPositionRow>(position, journal_position_key_fields, dialect);
  add_column_lines<JournalPositionRow>(position, journal_position_fields, dialect);
  position.push_back("  PRIMARY KEY (shop, sequence_number, position_number)");
  position.push_back(
      "  FOREIGN KEY (shop, sequence_number) REFERENCES journal_receipt (shop, sequence_number)");
  // journal_receipt has to come before journal_position, whose foreign key names it. The unique
  // index covers only rows with row_kind 0: such a row can exist once per shop, day file,
  // generation and slot, while rows of another kind may repeat these values.
  return "\n" + create_table("journal_receipt", receipt) +
         "CREATE UNIQUE INDEX IF NOT EXISTS journal_receipt_transfer\n"
         "  ON journal_receipt (shop, day_file, generation, slot) WHERE row_kind = 0;\n"
         "CREATE INDEX IF NOT EXISTS journal_receipt_date ON journal_receipt (business_date, shop);\n" +
         create_table("journal_position", position) +
         create_table("journal_event", column_lines(journal_event_columns, dialect)) +
         create_table("journal_installation", column_lines(journal_installation_columns, dialect));
}

// The legal records: one fiscal row per shop and number, one closing row per shop and Z number.
std::string fiscal_tables_sql(SqlDialect dialect) {
  std::vector<std::string> fiscal;
  add_column_lines<JournalFiscal>(fiscal, journal_fiscal_fields, dialect);
  fiscal.push_back("  PRIMARY KEY (shop, fiscal_number)");
  std::vector<std::string> position;
  // The position columns are those of journal_position; only the key differs, with the fiscal
  // number in place of the sequence number.
  add_column_lines<JournalPositionRow>(position, journal_fiscal_position_key_fields, dialect);
  add_column_lines<JournalPositionRow>(position, journal_position_fields, dialect);
  position.push_back("  PRIMARY KEY (shop, fiscal_number, position_number)");
  position.push_back(
      "  FOREIGN KEY (shop, fiscal_number) REFERENCES journal_fiscal (shop, fiscal_number)");
  std::vector<std::string> closing;
  add_column_lines<JournalClosing>(closing, journal_closing_fields, dialect);
  closing.push_back("  PRIMARY KEY (shop, z_number)");
  // The index is not unique and holds only rows with outcome 1. It serves the statements that go
  // from a day file and slot to the fiscal row, which therefore repeat the condition outcome = 1.
  return "\n" + create_table("journal_fiscal", fiscal) +
         "CREATE INDEX IF NOT EXISTS journal_fiscal_receipt\n"
         "  ON journal_fiscal (shop, day_file, slot) WHERE outcome = 1;\n" +
         create_table("journal_fiscal_position", position) +
         create_table("journal_closing", closing);
}

// The device's answers: one row per shop and answer number, one key row per shop and serial
// number. A transaction's or closing's answer comes once.
std::string tse_tables_sql(SqlDialect dialect) {
  std::vector<std::string> tse;
  add_column_lines<JournalTse>(tse, journal_tse_fields, dialect);
  tse.push_back("  PRIMARY KEY (shop, answer_number)");
  std::vector<std::string> key;
  add_column_lines<JournalTseKey>(key, journal_tse_key_fields, dialect);
  key.push_back("  PRIMARY KEY (shop, serial_number)");
  // The unique index makes a second answer for the same owner and number fail. Rows with owner 3
  // are left out of it, so they may share an owner number.
  return "\n" + create_table("journal_tse", tse) +
         "CREATE UNIQUE INDEX IF NOT EXISTS journal_tse_owner\n"
         "  ON journal_tse (shop, owner, owner_number) WHERE owner <> 3;\n" +
         create_table("journal_tse_key", key);
}

}  // namespace

// The type is used as an index without a check and must be one of the enum's values.
const char* sql_type_name(SqlType type, SqlDialect dialect) {
  const SqlTypeNames& names = type_names[static_cast<int>(type)];
  return dialect == SqlDialect::sqlite ? names.sqlite : names.postgres;
}

// Both dialects are built at the first call, whichever is asked for; later calls only choose
// between them.
const char* journal_tables_sql(SqlDialect dialect) {
  static const std::string sqlite = tables_sql(SqlDialect::sqlite);
  static const std::string postgres = tables_sql(SqlDialect::postgres);
  return dialect == SqlDialect::sqlite ? sqlite.c_str() : postgres.c_str();
}

const char* journal_fiscal_tables_sql(SqlDialect dialect) {
  static const std::string sqlite = fiscal_tables_sql(SqlDialect::sqlite);
  static const std::string postgres = fiscal_tables_sql(SqlDialect::postgres);
  return dialect == SqlDialect::sqlite ? sqlite.c_str() : postgres.c_str();
}

const char* journal_tse_tables_sql(SqlDialect dialect) {
  static const std::string sqlite = tse_tables_sql(SqlDialect::sqlite);
  static const std::string postgres = tse_tables_sql(SqlDialect::postgres);
  return dialect == SqlDialect::sqlite ? sqlite.c_str() : postgres.c_str();
}

// These names also stand in journal_tables_present_sql. A table added here alone would not be
// found by that query and would look missing.
const char* const journal_table_names[journal_table_count] = {"journal_receipt", "journal_position",
                                                              "journal_event",
                                                              "journal_installation"};
const char* const journal_fiscal_table_names[journal_fiscal_table_count] = {
    "journal_fiscal", "journal_fiscal_position", "journal_closing"};
const char* const journal_tse_table_names[journal_tse_table_count] = {"journal_tse",
                                                                      "journal_tse_key"};
const char* const journal_stock_table_names[journal_stock_table_count] = {"stock_movement",
                                                                          "stock_sale_taken"};

// SQLite needs one trigger per operation and has no TRUNCATE; PostgreSQL covers UPDATE, DELETE and
// TRUNCATE with one. The SQLite triggers fire per row, so a change that matches no row passes,
// while the PostgreSQL ones fire per statement even then. journal_installation gets no guard in
// either dialect.
const char* journal_guards_sql(SqlDialect dialect) {
  if (dialect == SqlDialect::sqlite)
    return R"sql(
CREATE TRIGGER IF NOT EXISTS journal_receipt_no_update BEFORE UPDATE ON journal_receipt
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS journal_receipt_no_delete BEFORE DELETE ON journal_receipt
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
CREATE TRIGGER IF NOT EXISTS journal_position_no_update BEFORE UPDATE ON journal_position
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS journal_position_no_delete BEFORE DELETE ON journal_position
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
CREATE TRIGGER IF NOT EXISTS journal_event_no_update BEFORE UPDATE ON journal_event
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS journal_event_no_delete BEFORE DELETE ON journal_event
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
)sql";
  // The function comes first because the triggers name it. They must be FOR EACH STATEMENT, since
  // PostgreSQL allows no row trigger for TRUNCATE. The exception leaves the transaction unusable
  // until it is rolled back, at least to a savepoint.
  return R"sql(
CREATE OR REPLACE FUNCTION journal_append_only() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'journal rows are never changed or deleted';
END $$;
CREATE OR REPLACE TRIGGER journal_receipt_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON journal_receipt
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
CREATE OR REPLACE TRIGGER journal_position_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON journal_position
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
CREATE OR REPLACE TRIGGER journal_event_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON journal_event
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
)sql";
}

const char* journal_fiscal_guards_sql(SqlDialect dialect) {
  if (dialect == SqlDialect::sqlite)
    return R"sql(
CREATE TRIGGER IF NOT EXISTS journal_fiscal_no_update BEFORE UPDATE ON journal_fiscal
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS journal_fiscal_no_delete BEFORE DELETE ON journal_fiscal
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
CREATE TRIGGER IF NOT EXISTS journal_fiscal_position_no_update
  BEFORE UPDATE ON journal_fiscal_position
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS journal_fiscal_position_no_delete
  BEFORE DELETE ON journal_fiscal_position
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
CREATE TRIGGER IF NOT EXISTS journal_closing_no_update BEFORE UPDATE ON journal_closing
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS journal_closing_no_delete BEFORE DELETE ON journal_closing
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
)sql";
  // Relies on journal_append_only() from journal_guards_sql; without it these triggers cannot be
  // created.
  return R"sql(
CREATE OR REPLACE TRIGGER journal_fiscal_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON journal_fiscal
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
CREATE OR REPLACE TRIGGER journal_fiscal_position_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON journal_fiscal_position
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
CREATE OR REPLACE TRIGGER journal_closing_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON journal_closing
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
)sql";
}

// Same pattern as the other guards, and the PostgreSQL part again needs the shared function to be
// there.
const char* journal_tse_guards_sql(SqlDialect dialect) {
  if (dialect == SqlDialect::sqlite)
    return R"sql(
CREATE TRIGGER IF NOT EXISTS journal_tse_no_update BEFORE UPDATE ON journal_tse
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS journal_tse_no_delete BEFORE DELETE ON journal_tse
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
CREATE TRIGGER IF NOT EXISTS journal_tse_key_no_update BEFORE UPDATE ON journal_tse_key
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS journal_tse_key_no_delete BEFORE DELETE ON journal_tse_key
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
)sql";
  return R"sql(
CREATE OR REPLACE TRIGGER journal_tse_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON journal_tse
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
CREATE OR REPLACE TRIGGER journal_tse_key_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON journal_tse_key
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
)sql";
}

// Pairs each guard with the table it belongs to, so a guard can be judged against whether its
// table exists. The list ends with a pair of null pointers, which a loop must test for. The names
// must match the CREATE TRIGGER texts letter by letter; a renamed trigger would otherwise count as
// missing. SQLite has two entries per table, PostgreSQL one.
const JournalGuard* journal_guards(SqlDialect dialect) {
  static const JournalGuard sqlite[] = {
      {"journal_receipt_no_update", "journal_receipt"},
      {"journal_receipt_no_delete", "journal_receipt"},
      {"journal_position_no_update", "journal_position"},
      {"journal_position_no_delete", "journal_position"},
      {"journal_event_no_update", "journal_event"},
      {"journal_event_no_delete", "journal_event"},
      {"journal_fiscal_no_update", "journal_fiscal"},
      {"journal_fiscal_no_delete", "journal_fiscal"},
      {"journal_fiscal_position_no_update", "journal_fiscal_position"},
      {"journal_fiscal_position_no_delete", "journal_fiscal_position"},
      {"journal_closing_no_update", "journal_closing"},
      {"journal_closing_no_delete", "journal_closing"},
      {"journal_tse_no_update", "journal_tse"},
      {"journal_tse_no_delete", "journal_tse"},
      {"journal_tse_key_no_update", "journal_tse_key"},
      {"journal_tse_key_no_delete", "journal_tse_key"},
      {"stock_movement_no_update", "stock_movement"},
      {"stock_movement_no_delete", "stock_movement"},
      {"stock_sale_taken_no_update", "stock_sale_taken"},
      {"stock_sale_taken_no_delete", "stock_sale_taken"},
      {nullptr, nullptr},
  };
  static const JournalGuard postgres[] = {
      {"journal_receipt_append_only", "journal_receipt"},
      {"journal_position_append_only", "journal_position"},
      {"journal_event_append_only", "journal_event"},
      {"journal_fiscal_append_only", "journal_fiscal"},
      {"journal_fiscal_position_append_only", "journal_fiscal_position"},
      {"journal_closing_append_only", "journal_closing"},
      {"journal_tse_append_only", "journal_tse"},
      {"journal_tse_key_append_only", "journal_tse_key"},
      {"stock_movement_append_only", "stock_movement"},
      {"stock_sale_taken_append_only", "stock_sale_taken"},
      {nullptr, nullptr},
  };
  return dialect == SqlDialect::sqlite ? sqlite : postgres;
}

// Returns one row per table found, so a missing table shows only by its absence. PostgreSQL is
// limited to the current schema, or a table of the same name in another schema would count as
// present.
const char* journal_tables_present_sql(SqlDialect dialect) {
  if (dialect == SqlDialect::sqlite)
    return "SELECT name FROM sqlite_master WHERE type = 'table'"
           " AND name IN ('journal_receipt', 'journal_position', 'journal_event',"
           " 'journal_installation', 'journal_fiscal', 'journal_fiscal_position',"
           " 'journal_closing', 'journal_tse', 'journal_tse_key', 'stock_movement',"
           " 'stock_sale_taken')";
  return "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()"
         " AND table_name IN ('journal_receipt', 'journal_position', 'journal_event',"
         " 'journal_installation', 'journal_fiscal', 'journal_fiscal_position',"
         " 'journal_closing', 'journal_tse', 'journal_tse_key', 'stock_movement',"
         " 'stock_sale_taken')";
}

// The result can hold triggers that are not the journal's, so names have to be matched against
// journal_guards. For PostgreSQL, tgisinternal drops the triggers the server itself makes for
// foreign keys.
const char* journal_guards_present_sql(SqlDialect dialect) {
  if (dialect == SqlDialect::sqlite) return "SELECT name FROM sqlite_master WHERE type = 'trigger'";
  // A trigger switched off (ALTER TABLE ... DISABLE TRIGGER) guards nothing: it counts as gone.
  return "SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid"
         " JOIN pg_namespace n ON n.oid = c.relnamespace"
         " WHERE n.nspname = current_schema() AND NOT t.tgisinternal AND t.tgenabled <> 'D'";
}

namespace {

// A list's column names, each with `prefix` before it ("r.", "p.") and then named by itself
// (the name a result column carries is only fixed by an AS), separated by commas.
template <typename Record, typename Fields>
std::string column_names(Fields fields, const char* prefix = "") {
  // The field "shop" gives "r.shop AS shop" with the prefix "r." and plain "shop" without one. The
  // readers find columns by these result names, so the AS is what makes joined rows readable.
  Record record{};
  std::string names;
  fields(record, [&](JournalField field, const auto&) {
    names += (names.empty() ? "" : ", ") + std::string(prefix) + field.column;
    if (*prefix != '\0') names += std::string(" AS ") + field.column;
  });
  return names;
}
// The same list for tables described by a column array; no prefix is needed, as they are not
// joined.
template <std::size_t N>
std::string column_names(const JournalColumn (&columns)[N]) {
  std::string names;
  for (const JournalColumn& c : columns) names += (names.empty() ? "" : ", ") + std::string(c.name);
  return names;
}

// These strings are built during the program's static initialisation. A call of
// journal_statement_sql from a static initialiser in another source file could come before that
// and would assemble texts from unbuilt parts.
const std::string receipt_columns = column_names<JournalReceipt>(journal_receipt_fields, "r.");
const std::string position_columns = column_names<JournalPositionRow>(journal_position_fields,
                                                                      "p.");
// Written without a prefix because an INSERT takes bare column names. The order, key and then
// position, is that of add_position_values.
const std::string position_row_columns = column_names<JournalPositionRow>(
                                             journal_position_key_fields) +
                                         ", " +
                                         column_names<JournalPositionRow>(journal_position_fields);
// An inner join: a receipt without positions yields no row. That suits sums over positions but not
// a count of receipts.
const std::string joined = " journal_receipt r JOIN journal_position p"
                           " ON p.shop = r.shop AND p.sequence_number = r.sequence_number";
// A negative $1 switches the shop filter off. Dates are compared as ISO texts, and both ends
// belong to the range.
const std::string in_range =
    " WHERE ($1 < 0 OR r.shop = $1) AND r.business_date >= $2 AND r.business_date <= $3";
// The receipt rows of a shop's booked fiscal rows closed by the closings $2 to $3.
const std::string in_closings =
    " WHERE r.shop = $1 AND r.row_kind = 0 AND EXISTS (SELECT 1 FROM journal_fiscal f"
    " JOIN journal_closing z ON z.shop = f.shop AND f.fiscal_number >= z.first_number"
    " AND f.fiscal_number <= z.last_number WHERE f.shop = r.shop AND f.outcome = 1"
    " AND f.day_file = r.day_file AND f.generation = r.generation AND f.slot = r.slot"
    " AND z.z_number >= $2 AND z.z_number <= $3)";
const std::string fiscal_columns = column_names<JournalFiscal>(journal_fiscal_fields, "f.");

// placeholders(3) gives "$1, $2, $3". SQLite treats $1 as a name and numbers such names by first
// appearance, so a statement text should mention $1 first, then $2 and so on; otherwise values
// bound by position would be swapped there.
std::string placeholders(int count) {
  std::string out;
  for (int k = 1; k <= count; ++k) out += (k > 1 ? ", $" : "$") + std::to_string(k);
  return out;
}

// One INSERT for n position rows. The list must hold n times width values, row after row.
std::string positions_insert(int n) {
  const int width = journal_column_count<JournalPositionRow>(journal_position_key_fields) +
                    journal_position_columns;
  std::string sql = "INSERT INTO journal_position (" + position_row_columns + ") VALUES ";
  for (int i = 0; i < n; ++i) {
    sql += i > 0 ? ", (" : "(";
    // Numbering runs on across the rows: with a width of 10, the second row (i = 1) would begin at
    // $11.
    for (int k = 1; k <= width; ++k) sql += (k > 1 ? ", $" : "$") + std::to_string(i * width + k);
    sql += ")";
  }
  return sql;
}

// Gives the text for one statement number. The texts serve both dialects except where a case says
// otherwise, and the order of their parameters is the contract with the code that fills the value
// list.
std::string statement_text(int statement) {
  switch (statement) {
    // Same columns and condition as the unique index journal_receipt_transfer, so at most one row
    // comes back.
    case statement_has_receipt:
      return "SELECT 1 FROM journal_receipt WHERE shop = $1 AND day_file = $2"
             " AND generation = $3 AND slot = $4 AND row_kind = 0";
    case statement_layout:
      // Answered by journal_layout_sql, which knows the dialect.
      return "";
    // The end of a shop's chain: the highest number with its hash. A shop without receipts yields
    // no row, not zeros.
    case statement_last_row:
      return "SELECT sequence_number, row_hash FROM journal_receipt WHERE shop = $1"
             " ORDER BY sequence_number DESC LIMIT 1";
    // PostgreSQL only. The lock is keyed by a fixed number and the shop, so different shops do not
    // wait for each other. It ends with the transaction, which is why there is no statement to
    // release it.
    case statement_lock_shop: return "SELECT pg_advisory_xact_lock(1246973516, $1)";
    // The three savepoint statements share one name and belong together. Rolling back to the
    // savepoint undoes the work since then but keeps the transaction, and the savepoint itself,
    // open.
    case statement_savepoint: return "SAVEPOINT journal_append";
    case statement_release: return "RELEASE SAVEPOINT journal_append";
    case statement_rollback_to: return "ROLLBACK TO SAVEPOINT journal_append";
    // journal_receipt_columns must equal the number of fields in the list, or names and
    // placeholders would not match.
    case statement_insert_receipt:
      return "INSERT INTO journal_receipt (" +
             column_names<JournalReceipt>(journal_receipt_fields) + ") VALUES (" +
             placeholders(journal_receipt_columns) + ")";
    // Counts in journal_receipt alone: joined with the positions, a receipt with three of them
    // would count three times and one without any not at all.
    case statement_receipt_count: return "SELECT COUNT(*) FROM journal_receipt r" + in_range;
    // totals_of reads these columns by number, so a change of their order must be made there and
    // in the closing variant too.
    case statement_rate_totals:
      return "SELECT p.vat_rate, COUNT(*), SUM(p.total), SUM(p.vat), SUM(p.discount_share),"
             " SUM(p.discount_vat) FROM" +
             joined + in_range + " GROUP BY p.vat_rate ORDER BY p.vat_rate";
    // The amount of a payment kind is the sum of the positions' totals plus that of their discount
    // shares.
    case statement_payment_totals:
      return "SELECT r.payment_kind, SUM(p.total) + SUM(p.discount_share) FROM" + joined +
             in_range + " GROUP BY r.payment_kind";
    // Ordered by day before shop and number. The position number comes last, which keeps the rows
    // of one receipt together and in order.
    case statement_positions:
      return "SELECT " + receipt_columns + ", " + position_columns + " FROM" + joined + in_range +
             " ORDER BY r.business_date, r.shop, r.sequence_number, p.position_number";
    // The left join keeps receipts without positions, with NULL in the position columns;
    // has_position tells them apart. Sorting by shop and sequence number walks each chain from its
    // start.
    case statement_chain:
      return "SELECT " + receipt_columns + ", " + position_columns +
             " FROM journal_receipt r LEFT JOIN journal_position p"
             " ON p.shop = r.shop AND p.sequence_number = r.sequence_number"
             " WHERE $1 < 0 OR r.shop = $1"
             " ORDER BY r.shop, r.sequence_number, p.position_number";
    case statement_tables_present:
    case statement_guards_present:
      // Answered by their functions, which know the dialect.
      return "";
    case statement_insert_event:
      return "INSERT INTO journal_event (" + column_names(journal_event_columns) + ") VALUES (" +
             placeholders(std::size(journal_event_columns)) + ")";
    case statement_events:
      return "SELECT " + column_names(journal_event_columns) +
             " FROM journal_event ORDER BY noted_at, shop";
    // The subquery finds each shop's row count and highest number, and the join fetches the hash
    // of that row. One row comes back per shop that has receipts.
    case statement_heads:
      return "SELECT r.shop, c.rows_held, r.sequence_number, r.row_hash FROM journal_receipt r"
             " JOIN (SELECT shop, COUNT(*) AS rows_held, MAX(sequence_number) AS last_row"
             " FROM journal_receipt WHERE $1 < 0 OR shop = $1 GROUP BY shop) c"
             " ON c.shop = r.shop AND c.last_row = r.sequence_number ORDER BY r.shop";
    case statement_installation:
      return "SELECT installation FROM journal_installation WHERE shop = $1";
    // A shop already recorded is no error: the statement succeeds and writes nothing.
    // journal_claim_shop therefore reads the owner again afterwards to learn who holds the number.
    case statement_record_installation:
      return "INSERT INTO journal_installation (" + column_names(journal_installation_columns) +
             ") VALUES (" + placeholders(std::size(journal_installation_columns)) +
             ") ON CONFLICT (shop) DO NOTHING";
    // Two subqueries instead of a join give exactly one row, and COALESCE turns an absent maximum
    // into 0: a shop without fiscal rows and closings reads as 0 and 0.
    case statement_fiscal_end:
      return "SELECT (SELECT COALESCE(MAX(fiscal_number), 0) FROM journal_fiscal WHERE shop = $1),"
             " (SELECT COALESCE(MAX(z_number), 0) FROM journal_closing WHERE shop = $1)";
    case statement_last_fiscal:
      return "SELECT fiscal_number, row_hash FROM journal_fiscal WHERE shop = $1"
             " ORDER BY fiscal_number DESC LIMIT 1";
    case statement_fiscal_hash:
      return "SELECT row_hash FROM journal_fiscal WHERE shop = $1 AND fiscal_number = $2";
    case statement_last_closing:
      return "SELECT z_number, row_hash FROM journal_closing WHERE shop = $1"
             " ORDER BY z_number DESC LIMIT 1";
    case statement_insert_fiscal:
      return "INSERT INTO journal_fiscal (" + column_names<JournalFiscal>(journal_fiscal_fields) +
             ") VALUES (" + placeholders(journal_fiscal_columns) + ")";
    // The 2 stands for the key fields, shop and fiscal number; the position number is already
    // among the position's columns.
    case statement_insert_fiscal_position:
      return "INSERT INTO journal_fiscal_position (" +
             column_names<JournalPositionRow>(journal_fiscal_position_key_fields) + ", " +
             column_names<JournalPositionRow>(journal_position_fields) + ") VALUES (" +
             placeholders(2 + journal_position_columns) + ")";
    case statement_insert_closing:
      return "INSERT INTO journal_closing (" +
             column_names<JournalClosing>(journal_closing_fields) + ") VALUES (" +
             placeholders(journal_closing_columns) + ")";
    // Leaves the generation open, so one file and slot can bring several receipts, lowest
    // generation first. Receipts without positions are kept by the left join.
    case statement_receipts_at:
      return "SELECT " + receipt_columns + ", " + position_columns +
             " FROM journal_receipt r LEFT JOIN journal_position p"
             " ON p.shop = r.shop AND p.sequence_number = r.sequence_number"
             " WHERE r.shop = $1 AND r.day_file = $2 AND r.slot = $3 AND r.row_kind = 0"
             " ORDER BY r.generation, r.sequence_number, p.position_number";
    // The conditions on shop, day file, slot and outcome fit the index journal_fiscal_receipt.
    // Several rows may come back, one per linked fiscal row.
    case statement_fiscal_links:
      return "SELECT generation FROM journal_fiscal WHERE shop = $1 AND day_file = $2"
             " AND slot = $3 AND outcome = 1 AND fiscal_kind IN (1, 2)";
    // Most columns come from the fiscal row and are repeated for each of its positions; a row
    // without positions appears once, with NULL in the position columns.
    case statement_fiscal_rows:
      return "SELECT " + fiscal_columns + ", " + position_columns +
             " FROM journal_fiscal f LEFT JOIN journal_fiscal_position p"
             " ON p.shop = f.shop AND p.fiscal_number = f.fiscal_number"
             " WHERE $1 < 0 OR f.shop = $1 ORDER BY f.shop, f.fiscal_number, p.position_number";
    case statement_closing_rows:
      return "SELECT " + column_names<JournalClosing>(journal_closing_fields) +
             " FROM journal_closing WHERE $1 < 0 OR shop = $1 ORDER BY shop, z_number";
    case statement_last_tse:
      return "SELECT answer_number, row_hash FROM journal_tse WHERE shop = $1"
             " ORDER BY answer_number DESC LIMIT 1";
    // Only whether a row comes back matters. For owner 3, which the unique index leaves out, there
    // may be more than one.
    case statement_tse_owner_held:
      return "SELECT 1 FROM journal_tse WHERE shop = $1 AND owner = $2 AND owner_number = $3";
    case statement_insert_tse:
      return "INSERT INTO journal_tse (" + column_names<JournalTse>(journal_tse_fields) +
             ") VALUES (" + placeholders(journal_tse_columns) + ")";
    // A serial number already held for the shop stays with its first row. Since that is no error,
    // a key may be offered again.
    case statement_insert_tse_key:
      return "INSERT INTO journal_tse_key (" + column_names<JournalTseKey>(journal_tse_key_fields) +
             ") VALUES (" + placeholders(journal_tse_key_columns) +
             ") ON CONFLICT (shop, serial_number) DO NOTHING";
    case statement_tse_rows:
      return "SELECT " + column_names<JournalTse>(journal_tse_fields) +
             " FROM journal_tse WHERE $1 < 0 OR shop = $1 ORDER BY shop, answer_number";
    case statement_tse_keys:
      return "SELECT " + column_names<JournalTseKey>(journal_tse_key_fields) +
             " FROM journal_tse_key WHERE $1 < 0 OR shop = $1 ORDER BY shop, serial_number";
    // Takes only rows with row_kind 0 whose fiscal row lies between the first and last number of a
    // chosen closing: one running from 11 to 20 covers the fiscal rows 11 to 20. EXISTS counts a
    // receipt once even if several fiscal rows match it.
    case statement_closing_count: return "SELECT COUNT(*) FROM journal_receipt r" + in_closings;
    // The column order equals that of statement_rate_totals, because totals_of reads both with the
    // same visitor.
    case statement_closing_rate_totals:
      return "SELECT p.vat_rate, COUNT(*), SUM(p.total), SUM(p.vat), SUM(p.discount_share),"
             " SUM(p.discount_vat) FROM" +
             joined + in_closings + " GROUP BY p.vat_rate ORDER BY p.vat_rate";
    case statement_closing_payment_totals:
      return "SELECT r.payment_kind, SUM(p.total) + SUM(p.discount_share) FROM" + joined +
             in_closings + " GROUP BY r.payment_kind";
    // Numbers from statement_insert_positions on mean inserts of one, two, three rows and so on:
    // that number plus 2 gives three. A new statement without a case of its own would land here as
    // well.
    default: return positions_insert(statement - statement_insert_positions + 1);
  }
}

// Every text made once, at the first use of the journal.
struct StatementTexts {
  // Indexed by the statement number, with one text for each number below statement_count.
  std::string text[statement_count];
  StatementTexts() {
    for (int k = 0; k < statement_count; ++k) text[k] = statement_text(k);
  }
};

}  // namespace

// Returns one row with the number of columns of journal_receipt and whether one is called
// generation, as 1 or 0; COUNT skips the NULL that CASE gives for other names. A table that does
// not exist gives 0 and 0.
const char* journal_layout_sql(SqlDialect dialect) {
  if (dialect == SqlDialect::sqlite)
    return "SELECT COUNT(*), COUNT(CASE WHEN name = 'generation' THEN 1 END)"
           " FROM pragma_table_info('journal_receipt')";
  return "SELECT COUNT(*), COUNT(CASE WHEN column_name = 'generation' THEN 1 END)"
         " FROM information_schema.columns"
         " WHERE table_schema = current_schema() AND table_name = 'journal_receipt'";
}

// A number outside the range gives an empty text instead of reading past the array. So do the
// numbers whose query depends on the dialect; those come from journal_layout_sql,
// journal_tables_present_sql and journal_guards_present_sql.
const char* journal_statement_sql(int statement) {
  static const StatementTexts texts;
  if (statement < 0 || statement >= statement_count) return "";
  return texts.text[statement].c_str();
}

}  // namespace kasse::journal
