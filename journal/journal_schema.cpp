#include "journal/journal_schema.h"

#include <string>

namespace kasse::journal {

// Dates are ISO texts (YYYY-MM-DD), compared as texts; hashes 64 hex digits; amounts hundredths.
const char* const journal_tables_sql = R"sql(
CREATE TABLE IF NOT EXISTS journal_receipt (
  shop              INTEGER  NOT NULL,
  sequence_number   BIGINT   NOT NULL,
  row_kind          SMALLINT NOT NULL,
  business_date     TEXT     NOT NULL,
  day_file          TEXT     NOT NULL,
  generation        INTEGER  NOT NULL,
  slot              INTEGER  NOT NULL,
  receipt_number    INTEGER  NOT NULL,
  sale_time         TEXT     NOT NULL,
  payment_kind      SMALLINT NOT NULL,
  text_number       SMALLINT NOT NULL,
  receipt_sum       INTEGER  NOT NULL,
  discount          INTEGER  NOT NULL,
  quantity_decimals SMALLINT NOT NULL,
  position_count    SMALLINT NOT NULL,
  transferred_at    TEXT     NOT NULL,
  previous_hash     TEXT     NOT NULL,
  row_hash          TEXT     NOT NULL,
  PRIMARY KEY (shop, sequence_number)
);
CREATE UNIQUE INDEX IF NOT EXISTS journal_receipt_transfer
  ON journal_receipt (shop, day_file, generation, slot) WHERE row_kind = 0;
CREATE INDEX IF NOT EXISTS journal_receipt_date ON journal_receipt (business_date, shop);
CREATE TABLE IF NOT EXISTS journal_position (
  shop              INTEGER  NOT NULL,
  sequence_number   BIGINT   NOT NULL,
  position_number   SMALLINT NOT NULL,
  article_number    TEXT     NOT NULL,
  description       TEXT     NOT NULL,
  price             INTEGER  NOT NULL,
  quantity          INTEGER  NOT NULL,
  total             INTEGER  NOT NULL,
  discount_share    INTEGER  NOT NULL,
  vat_key           TEXT     NOT NULL,
  vat_rate          SMALLINT NOT NULL,
  vat               INTEGER  NOT NULL,
  discount_vat      INTEGER  NOT NULL,
  PRIMARY KEY (shop, sequence_number, position_number),
  FOREIGN KEY (shop, sequence_number) REFERENCES journal_receipt (shop, sequence_number)
);
CREATE TABLE IF NOT EXISTS journal_event (
  noted_at          TEXT     NOT NULL,
  shop              INTEGER  NOT NULL,
  event             TEXT     NOT NULL
);
CREATE TABLE IF NOT EXISTS journal_installation (
  shop              INTEGER  NOT NULL PRIMARY KEY,
  installation      TEXT     NOT NULL,
  recorded_at       TEXT     NOT NULL
);
)sql";

const char* const journal_table_names[journal_table_count] = {
    "journal_receipt", "journal_position", "journal_event", "journal_installation"};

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

const JournalGuard* journal_guards(SqlDialect dialect) {
  static const JournalGuard sqlite[] = {
      {"journal_receipt_no_update", "journal_receipt"},
      {"journal_receipt_no_delete", "journal_receipt"},
      {"journal_position_no_update", "journal_position"},
      {"journal_position_no_delete", "journal_position"},
      {"journal_event_no_update", "journal_event"},
      {"journal_event_no_delete", "journal_event"},
      {nullptr, nullptr},
  };
  static const JournalGuard postgres[] = {
      {"journal_receipt_append_only", "journal_receipt"},
      {"journal_position_append_only", "journal_position"},
      {"journal_event_append_only", "journal_event"},
      {nullptr, nullptr},
  };
  return dialect == SqlDialect::sqlite ? sqlite : postgres;
}

const char* journal_tables_present_sql(SqlDialect dialect) {
  if (dialect == SqlDialect::sqlite)
    return "SELECT name FROM sqlite_master WHERE type = 'table'"
           " AND name IN ('journal_receipt', 'journal_position', 'journal_event',"
           " 'journal_installation')";
  return "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()"
         " AND table_name IN ('journal_receipt', 'journal_position', 'journal_event',"
         " 'journal_installation')";
}

const char* journal_guards_present_sql(SqlDialect dialect) {
  if (dialect == SqlDialect::sqlite)
    return "SELECT name FROM sqlite_master WHERE type = 'trigger'";
  // A trigger switched off (ALTER TABLE ... DISABLE TRIGGER) guards nothing: it counts as gone.
  return "SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid"
         " JOIN pg_namespace n ON n.oid = c.relnamespace"
         " WHERE n.nspname = current_schema() AND NOT t.tgisinternal AND t.tgenabled <> 'D'";
}

namespace {

const std::string receipt_columns =
    "r.shop, r.sequence_number, r.row_kind, r.business_date, r.day_file, r.generation, r.slot, "
    "r.receipt_number, r.sale_time, r.payment_kind, r.text_number, r.receipt_sum, r.discount, "
    "r.quantity_decimals, r.position_count, r.transferred_at, r.previous_hash, r.row_hash";
const std::string position_columns =
    "p.position_number, p.article_number, p.description, p.price, p.quantity, p.total, "
    "p.discount_share, p.vat_key, p.vat_rate, p.vat, p.discount_vat";
const std::string joined =
    " journal_receipt r JOIN journal_position p"
    " ON p.shop = r.shop AND p.sequence_number = r.sequence_number";
const std::string in_range =
    " WHERE ($1 < 0 OR r.shop = $1) AND r.business_date >= $2 AND r.business_date <= $3";

// Column names without their table letter ("r.", "p."), for the inserts.
std::string bare(const std::string& columns) {
  std::string out;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (k + 1 < columns.size() && columns[k + 1] == '.') {
      ++k;
      continue;
    }
    out += columns[k];
  }
  return out;
}

std::string placeholders(int count) {
  std::string out;
  for (int k = 1; k <= count; ++k) out += (k > 1 ? ", $" : "$") + std::to_string(k);
  return out;
}

std::string positions_insert(int n) {
  const int width = 2 + position_column_count;
  std::string sql = "INSERT INTO journal_position (shop, sequence_number, " + bare(position_columns) +
                    ") VALUES ";
  for (int i = 0; i < n; ++i) {
    sql += i > 0 ? ", (" : "(";
    for (int k = 1; k <= width; ++k) sql += (k > 1 ? ", $" : "$") + std::to_string(i * width + k);
    sql += ")";
  }
  return sql;
}

std::string statement_text(int statement) {
  switch (statement) {
    case statement_has_receipt:
      return "SELECT 1 FROM journal_receipt WHERE shop = $1 AND day_file = $2"
             " AND generation = $3 AND slot = $4 AND row_kind = 0";
    case statement_layout:
      // Answered by journal_layout_sql, which knows the dialect.
      return "";
    case statement_last_row:
      return "SELECT sequence_number, row_hash FROM journal_receipt WHERE shop = $1"
             " ORDER BY sequence_number DESC LIMIT 1";
    case statement_lock_shop:
      return "SELECT pg_advisory_xact_lock(1246973516, $1)";
    case statement_savepoint:
      return "SAVEPOINT journal_append";
    case statement_release:
      return "RELEASE SAVEPOINT journal_append";
    case statement_rollback_to:
      return "ROLLBACK TO SAVEPOINT journal_append";
    case statement_insert_receipt:
      return "INSERT INTO journal_receipt (" + bare(receipt_columns) + ") VALUES (" +
             placeholders(receipt_column_count) + ")";
    case statement_receipt_count:
      return "SELECT COUNT(*) FROM journal_receipt r" + in_range;
    case statement_rate_totals:
      return "SELECT p.vat_rate, COUNT(*), SUM(p.total), SUM(p.vat), SUM(p.discount_share),"
             " SUM(p.discount_vat) FROM" + joined + in_range +
             " GROUP BY p.vat_rate ORDER BY p.vat_rate";
    case statement_payment_totals:
      return "SELECT r.payment_kind, SUM(p.total) + SUM(p.discount_share) FROM" + joined +
             in_range + " GROUP BY r.payment_kind";
    case statement_positions:
      return "SELECT " + receipt_columns + ", " + position_columns + " FROM" + joined + in_range +
             " ORDER BY r.business_date, r.shop, r.sequence_number, p.position_number";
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
      return "INSERT INTO journal_event (noted_at, shop, event) VALUES ($1, $2, $3)";
    case statement_events:
      return "SELECT noted_at, shop, event FROM journal_event ORDER BY noted_at, shop";
    case statement_heads:
      return "SELECT r.shop, c.rows_held, r.sequence_number, r.row_hash FROM journal_receipt r"
             " JOIN (SELECT shop, COUNT(*) AS rows_held, MAX(sequence_number) AS last_row"
             " FROM journal_receipt WHERE $1 < 0 OR shop = $1 GROUP BY shop) c"
             " ON c.shop = r.shop AND c.last_row = r.sequence_number ORDER BY r.shop";
    case statement_installation:
      return "SELECT installation FROM journal_installation WHERE shop = $1";
    case statement_record_installation:
      return "INSERT INTO journal_installation (shop, installation, recorded_at)"
             " VALUES ($1, $2, $3) ON CONFLICT (shop) DO NOTHING";
    default:
      return positions_insert(statement - statement_insert_positions + 1);
  }
}

// Every text made once, at the first use of the journal.
struct StatementTexts {
  std::string text[statement_count];
  StatementTexts() {
    for (int k = 0; k < statement_count; ++k) text[k] = statement_text(k);
  }
};

}  // namespace

const char* journal_layout_sql(SqlDialect dialect) {
  if (dialect == SqlDialect::sqlite)
    return "SELECT COUNT(*), COUNT(CASE WHEN name = 'generation' THEN 1 END)"
           " FROM pragma_table_info('journal_receipt')";
  return "SELECT COUNT(*), COUNT(CASE WHEN column_name = 'generation' THEN 1 END)"
         " FROM information_schema.columns"
         " WHERE table_schema = current_schema() AND table_name = 'journal_receipt'";
}

const char* journal_statement_sql(int statement) {
  static const StatementTexts texts;
  if (statement < 0 || statement >= statement_count) return "";
  return texts.text[statement].c_str();
}

}  // namespace kasse::journal
