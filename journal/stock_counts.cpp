/*
 * Creates the stock count tables with their guards, writes counts, entries and booked figures to
 * them, and streams them back to visitors. Each access passes a statement number and a list of
 * values through the local run(), which looks up the SQL text for the connection's dialect.
 * Beginning a count and adding an entry open a transaction through stock_begin and end it
 * themselves, by journal_commit or by give_up. Keeping results and closing a count work inside a
 * transaction that the caller has opened, and leave its commit or rollback to the caller. The
 * listings open no transaction and turn rows into structs by column position.
 */
#include "journal/stock_counts.h"

#include <cstdio>
#include <string>

#include "journal/journal_failure.h"
#include "journal/journal_rows.h"
#include "journal/sql_connection.h"
#include "platform/cp437.h"
#include "toolkit/text.h"

namespace kasse::journal {

using namespace platform;
using namespace toolkit;

namespace {

// The tables, alike in both dialects, then the append-only guards of each. A count's closing is
// a row of its own under a unique key, so that a second booking is refused by the database.
constexpr const char* count_tables_sql = R"sql(
CREATE TABLE IF NOT EXISTS stock_count (
  shop          INTEGER  NOT NULL,
  count_number  INTEGER  NOT NULL,
  stichtag      TEXT     NOT NULL,
  area          SMALLINT NOT NULL,
  area_key      INTEGER  NOT NULL,
  counter       TEXT     NOT NULL,
  begun_at      TEXT     NOT NULL,
  snapshot      BIGINT   NOT NULL,
  PRIMARY KEY (shop, count_number)
);
CREATE TABLE IF NOT EXISTS stock_count_entry (
  shop           INTEGER NOT NULL,
  count_number   INTEGER NOT NULL,
  entry_number   INTEGER NOT NULL,
  record_number  INTEGER NOT NULL,
  article_number TEXT    NOT NULL,
  quantity       BIGINT  NOT NULL,
  counter        TEXT    NOT NULL,
  entered_at     TEXT    NOT NULL,
  as_of          BIGINT  NOT NULL,
  PRIMARY KEY (shop, count_number, entry_number),
  FOREIGN KEY (shop, count_number) REFERENCES stock_count (shop, count_number)
);
CREATE TABLE IF NOT EXISTS stock_count_result (
  shop             INTEGER NOT NULL,
  count_number     INTEGER NOT NULL,
  record_number    INTEGER NOT NULL,
  article_number   TEXT    NOT NULL,
  book_quantity    BIGINT  NOT NULL,
  counted_quantity BIGINT  NOT NULL,
  difference       BIGINT  NOT NULL,
  average          BIGINT  NOT NULL,
  difference_value BIGINT  NOT NULL,
  PRIMARY KEY (shop, count_number, record_number),
  FOREIGN KEY (shop, count_number) REFERENCES stock_count (shop, count_number)
);
CREATE TABLE IF NOT EXISTS stock_count_closed (
  shop         INTEGER NOT NULL,
  count_number INTEGER NOT NULL,
  closed_at    TEXT    NOT NULL,
  FOREIGN KEY (shop, count_number) REFERENCES stock_count (shop, count_number)
);
CREATE UNIQUE INDEX IF NOT EXISTS stock_count_closed_once
  ON stock_count_closed (shop, count_number);
)sql";
// An SQLite trigger takes a single event, so each table needs one for UPDATE and one for DELETE.
// RAISE(ABORT) undoes the statement but leaves the transaction open. Its extended code is not the
// unique-key one, so failure() reports other, not duplicate.
constexpr const char* sqlite_guards_sql = R"sql(
CREATE TRIGGER IF NOT EXISTS stock_count_no_update BEFORE UPDATE ON stock_count
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS stock_count_no_delete BEFORE DELETE ON stock_count
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
CREATE TRIGGER IF NOT EXISTS stock_count_entry_no_update BEFORE UPDATE ON stock_count_entry
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS stock_count_entry_no_delete BEFORE DELETE ON stock_count_entry
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
CREATE TRIGGER IF NOT EXISTS stock_count_result_no_update BEFORE UPDATE ON stock_count_result
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS stock_count_result_no_delete BEFORE DELETE ON stock_count_result
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
CREATE TRIGGER IF NOT EXISTS stock_count_closed_no_update BEFORE UPDATE ON stock_count_closed
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS stock_count_closed_no_delete BEFORE DELETE ON stock_count_closed
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
)sql";
// journal_append_only() is the receipts' guard function, made before these.
constexpr const char* postgres_guards_sql = R"sql(
CREATE OR REPLACE TRIGGER stock_count_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON stock_count
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
CREATE OR REPLACE TRIGGER stock_count_entry_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON stock_count_entry
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
CREATE OR REPLACE TRIGGER stock_count_result_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON stock_count_result
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
CREATE OR REPLACE TRIGGER stock_count_closed_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON stock_count_closed
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
)sql";

// Must equal the number of tables created above and the number of names listed in
// count_statement_tables. A fifth table needs all three places changed, or count_check_tables
// refuses a complete journal or overlooks a missing table.
constexpr int count_table_count = 4;

// Statement numbers of their own, beyond the stock movements'.
enum CountStatement {
  // The rest count up from here, so count_statement_close is 960. The SQLite connection finds a
  // prepared statement by its number alone: a number used for two different texts would run
  // whichever was prepared first.
  count_statement_tables = 950,
  count_statement_next,        // $1 shop -> the last count number
  count_statement_insert,      // the count's columns
  count_statement_state,       // $1 shop, $2 number -> whether there, whether closed
  count_statement_next_entry,  // $1 shop, $2 number -> the last entry number
  // Takes nine values, in the order of the INSERT's column list.
  count_statement_insert_entry,
  count_statement_counts,   // $1 shop
  count_statement_entries,  // $1 shop, $2 number
  // Takes nine values, the last being the difference's value.
  count_statement_insert_result,
  count_statement_results,  // $1 shop, $2 number
  // $1 shop, $2 number, $3 the closing stamp.
  count_statement_close,
};

// Maps a statement number to its constant SQL. The dialect matters for the table check alone; the
// other texts serve both. Values are matched by position, so a changed column list must be changed
// in the function that fills or reads it too.
const char* statement_text(int statement, SqlDialect dialect) {
  switch (statement) {
    case count_statement_tables:
      // PostgreSQL is asked about the current schema, so tables of the same name elsewhere do not
      // count. Its information_schema shows just the tables the role may access: a missing
      // privilege looks the same here as a missing table.
      return dialect == SqlDialect::sqlite
                 ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN"
                   " ('stock_count', 'stock_count_entry', 'stock_count_result',"
                   " 'stock_count_closed')"
                 : "SELECT COUNT(*) FROM information_schema.tables"
                   " WHERE table_schema = current_schema() AND table_name IN"
                   " ('stock_count', 'stock_count_entry', 'stock_count_result',"
                   " 'stock_count_closed')";
    case count_statement_next:
      // MAX over no rows is NULL, which read_one would take as unreadable; COALESCE makes it 0, so
      // that a shop's first count gets number 1.
      return "SELECT COALESCE(MAX(count_number), 0) FROM stock_count WHERE shop = $1";
    case count_statement_insert:
      return "INSERT INTO stock_count (shop, count_number, stichtag, area, area_key, counter,"
             " begun_at, snapshot) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)";
    case count_statement_state:
      // Two scalar subqueries give exactly one row even for an unknown count: 0, 0 when it is not
      // there, 1, 0 while it is open and 1, 1 once it is booked.
      return "SELECT (SELECT COUNT(*) FROM stock_count WHERE shop = $1 AND count_number = $2),"
             " (SELECT COUNT(*) FROM stock_count_closed WHERE shop = $1 AND count_number = $2)";
    case count_statement_next_entry:
      return "SELECT COALESCE(MAX(entry_number), 0) FROM stock_count_entry"
             " WHERE shop = $1 AND count_number = $2";
    case count_statement_insert_entry:
      return "INSERT INTO stock_count_entry (shop, count_number, entry_number, record_number,"
             " article_number, quantity, counter, entered_at, as_of)"
             " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)";
    case count_statement_counts:
      // The LEFT JOIN keeps open counts in the list, with closed_at NULL. The unique index on
      // stock_count_closed ensures that the join cannot return a count twice.
      return "SELECT c.shop, c.count_number, c.stichtag, c.area, c.area_key, c.counter,"
             " c.begun_at, c.snapshot, k.closed_at FROM stock_count c"
             " LEFT JOIN stock_count_closed k ON k.shop = c.shop"
             " AND k.count_number = c.count_number WHERE c.shop = $1 ORDER BY c.count_number";
    case count_statement_entries:
      return "SELECT shop, count_number, entry_number, record_number, article_number, quantity,"
             " counter, entered_at, as_of FROM stock_count_entry"
             " WHERE shop = $1 AND count_number = $2 ORDER BY entry_number";
    case count_statement_insert_result:
      return "INSERT INTO stock_count_result (shop, count_number, record_number, article_number,"
             " book_quantity, counted_quantity, difference, average, difference_value)"
             " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)";
    case count_statement_results:
      return "SELECT shop, count_number, record_number, article_number, book_quantity,"
             " counted_quantity, difference, average, difference_value FROM stock_count_result"
             " WHERE shop = $1 AND count_number = $2 ORDER BY record_number";
    case count_statement_close:
      // The unique index refuses a second mark for the same count. A mark for a count that does
      // not exist fails on the foreign key instead, which is not reported as a duplicate.
      return "INSERT INTO stock_count_closed (shop, count_number, closed_at) VALUES ($1, $2, $3)";
    default: return "";
  }
}

// Runs a statement with the list's first value as $1, the second as $2 and so on. The connection
// must be there: it is dereferenced unchecked, so each public function tests it first.
bool run(Journal& journal, int statement, const SqlValueList& list,
         const SqlRowVisitor* each_row = nullptr) {
  SqlConnection& c = *journal.connection;
  return c.run(statement, statement_text(statement, c.dialect()), list.values.data(),
               static_cast<int>(list.values.size()), each_row);
}

Status not_open() { return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp); }
// For a statement that ran but returned a column that could not be read into its field; a
// statement that failed goes through journal_database_failure instead.
Status not_readable() {
  return journal_fail(journal_error_damaged, "Journal: Inventur nicht lesbar"_cp);
}

// One integer of a statement's first row.
bool read_one(Journal& journal, int statement, const SqlValueList& list, std::int64_t& value,
              std::int64_t* second = nullptr) {
  // Starts false, so a result without rows counts as a failure just like a NULL or non-integer
  // column.
  bool readable = false;
  // Returning false stops after the first row. The connection still reports success for an early
  // stop, so `readable` alone tells whether the values were taken.
  SqlRowVisitor first = [&](const SqlRow& row) {
    readable = row.integer(0, value) && (!second || row.integer(1, *second));
    return false;
  };
  return run(journal, statement, list, &first) && readable;
}

// Ends a transaction that failed with `result` (the failure before is the one to say).
Status give_up(Journal& journal, Status result) {
  // The caller builds `result` before this call, while the connection still holds the failed
  // statement's error; a successful rollback clears that error. The rollback's own status is
  // dropped so that it cannot hide the first cause.
  journal_rollback(journal).ignore();
  return result;
}

}  // namespace

// The tables come first because a trigger can only be made on an existing table; when that script
// fails, the guards are not tried. Running it again on a complete journal is harmless: IF NOT
// EXISTS and OR REPLACE accept what is already there.
bool count_create_tables(SqlConnection& connection) {
  return connection.execute(count_tables_sql) &&
         connection.execute(connection.dialect() == SqlDialect::sqlite ? sqlite_guards_sql
                                                                       : postgres_guards_sql);
}

Status count_check_tables(Journal& journal) {
  if (!journal.connection) return not_open();
  SqlValueList none;
  std::int64_t present = 0;
  if (!read_one(journal, count_statement_tables, none, present))
    return journal_database_failure(journal);
  // A partial set is refused too: with three of the four tables, `present` is 3.
  if (present != count_table_count)
    return journal_fail(journal_error_schema,
                        "Journal ohne Inventurtabellen: einmal VONRUMO.EXE /S als Eigentümer des"
                        " Journals ausführen"_cp);
  return {};
}

// Fills in number, snapshot, closed and closed_at before the insert, so after a failure `count`
// may hold a number that was not stored. Use these fields only when the returned status is ok.
Status count_begin(Journal& journal, StockCount& count) {
  if (!journal.connection) return not_open();
  StockChain chain;
  if (Status result = stock_begin(journal, count.shop, chain); !result.ok()) return result;
  SqlValueList list;
  // One list serves both statements. It must hold just the shop for the first, since the SQLite
  // connection refuses more values than a statement has parameters; the later adds complete $2 to
  // $8 for the insert.
  list.add(count.shop);
  std::int64_t last = 0;
  if (!read_one(journal, count_statement_next, list, last))
    return give_up(journal, journal_database_failure(journal));
  // With counts 1 to 4 stored, `last` is 4 and this count becomes 5. The read and the insert share
  // the transaction of stock_begin, which keeps two tills from taking the same number.
  count.number = static_cast<std::int32_t>(last + 1);
  count.snapshot = chain.last_sequence;
  // Not stored in stock_count: an open count is one without a row in stock_count_closed. Set here
  // so that the struct agrees with what stock_counts reads back.
  count.closed = false;
  count.closed_at[0] = '\0';
  list.add(count.number);
  list.add_cp437(count.stichtag);
  list.add(count.area);
  list.add(count.area_key);
  list.add_cp437(count.counter);
  list.add_cp437(count.begun_at);
  list.add(count.snapshot);
  if (!run(journal, count_statement_insert, list))
    return give_up(journal, journal_database_failure(journal));
  return journal_commit(journal);
}

// Checks the count's state, takes the next entry number and inserts, all in one transaction. On
// success entry_number and as_of are set in the caller's struct; as with count_begin, they mean
// nothing after a failure.
Status count_add_entry(Journal& journal, StockCountEntry& entry) {
  if (!journal.connection) return not_open();
  StockChain chain;
  if (Status result = stock_begin(journal, entry.shop, chain); !result.ok()) return result;
  SqlValueList list;
  list.add(entry.shop);
  list.add(entry.count_number);
  std::int64_t there = 0, closed = 0, last = 0;
  // Both queries take the same two values, shop and count number, so they must run before the list
  // grows for the insert.
  if (!read_one(journal, count_statement_state, list, there, &closed) ||
      !read_one(journal, count_statement_next_entry, list, last))
    return give_up(journal, journal_database_failure(journal));
  // The tables themselves would accept an entry for a closed count, so this test is what keeps it
  // out. It has to stay inside the transaction: a booking runs under stock_begin for the same shop
  // and so cannot close the count between test and insert.
  if (there != 1 || closed != 0) {
    char text[80];
    std::snprintf(text, sizeof text, "Inventur %ld %s"_cp, static_cast<long>(entry.count_number),
                  there != 1 ? "gibt es nicht" : "ist schon gebucht");
    return give_up(journal, journal_fail(journal_error_state, text));
  }
  // Numbers run per count, not per shop: the first entry of each count is 1. A second count of the
  // same article gets a new row and does not replace the earlier one.
  entry.entry_number = static_cast<std::int32_t>(last + 1);
  entry.as_of = chain.last_sequence;
  list.add(entry.entry_number);
  list.add(entry.record_number);
  list.add_cp437(entry.article_number);
  list.add(entry.quantity);
  list.add_cp437(entry.counter);
  list.add_cp437(entry.entered_at);
  list.add(entry.as_of);
  if (!run(journal, count_statement_insert_entry, list))
    return give_up(journal, journal_database_failure(journal));
  return journal_commit(journal);
}

// The visitor is called while the statement is still being read. SQLite keeps one prepared
// statement per number, so a visitor must not list counts again on the same journal.
Status stock_counts(Journal& journal, std::int32_t shop, const StockCountVisitor& visit) {
  if (!journal.connection) return not_open();
  SqlValueList list;
  list.add(shop);
  // Starts true, unlike in read_one: a shop without counts is a good result with no visits.
  bool readable = true;
  SqlRowVisitor each = [&](const SqlRow& row) {
    StockCount c{};
    readable = read_integer(row, 0, c.shop) && read_integer(row, 1, c.number) &&
               read_text(row, 2, c.stichtag) && read_integer(row, 3, c.area) &&
               read_integer(row, 4, c.area_key) && read_text(row, 5, c.counter) &&
               read_text(row, 6, c.begun_at) && read_integer(row, 7, c.snapshot);
    // The joined closed_at is NULL exactly when the count has no closing row. For an open count
    // closed_at is then not read and stays empty from the zeroed struct.
    c.closed = !row.is_null(8);
    readable = readable && (!c.closed || read_text(row, 8, c.closed_at));
    // False either because the row was unreadable or because the visitor has had enough;
    // `readable` tells the two apart after the run. An unreadable row is not handed to the
    // visitor.
    return readable && visit(c);
  };
  // Rows may already have been visited when the failure comes, so a caller must discard what it
  // gathered unless the status is ok.
  if (!run(journal, count_statement_counts, list, &each)) return journal_database_failure(journal);
  return readable ? Status{} : not_readable();
}

// An unknown count number gives no visits and an ok status, the same as a count without entries.
// Use the state from stock_counts to tell them apart.
Status count_entries(Journal& journal, std::int32_t shop, std::int32_t number,
                     const StockCountEntryVisitor& visit) {
  if (!journal.connection) return not_open();
  SqlValueList list;
  list.add(shop);
  list.add(number);
  bool readable = true;
  SqlRowVisitor each = [&](const SqlRow& row) {
    StockCountEntry e{};
    readable = read_integer(row, 0, e.shop) && read_integer(row, 1, e.count_number) &&
               read_integer(row, 2, e.entry_number) && read_integer(row, 3, e.record_number) &&
               read_text(row, 4, e.article_number) && read_integer(row, 5, e.quantity) &&
               read_text(row, 6, e.counter) && read_text(row, 7, e.entered_at) &&
               read_integer(row, 8, e.as_of);
    return readable && visit(e);
  };
  if (!run(journal, count_statement_entries, list, &each)) return journal_database_failure(journal);
  return readable ? Status{} : not_readable();
}

// Reads the figures as they were stored and recomputes none of them. A count for which none were
// kept gives an ok status without visits.
Status count_results(Journal& journal, std::int32_t shop, std::int32_t number,
                     const StockCountResultVisitor& visit) {
  if (!journal.connection) return not_open();
  SqlValueList list;
  list.add(shop);
  list.add(number);
  bool readable = true;
  SqlRowVisitor each = [&](const SqlRow& row) {
    StockCountResult r{};
    readable = read_integer(row, 0, r.shop) && read_integer(row, 1, r.count_number) &&
               read_integer(row, 2, r.record_number) && read_text(row, 3, r.article_number) &&
               read_integer(row, 4, r.book_quantity) && read_integer(row, 5, r.counted_quantity) &&
               read_integer(row, 6, r.difference) && read_integer(row, 7, r.average) &&
               read_integer(row, 8, r.value);
    return readable && visit(r);
  };
  if (!run(journal, count_statement_results, list, &each)) return journal_database_failure(journal);
  return readable ? Status{} : not_readable();
}

// Stores the figures as given, without checking that difference is counted less book: for a book
// quantity of 12000 and a counted 11500 the caller passes -500. The primary key allows one result
// per record number in a count. A failure is returned without a rollback, which is left to the
// caller.
Status count_keep_result(Journal& journal, const StockCountResult& r) {
  // Outside a transaction the insert would be committed on its own, and the append-only guards
  // would then prevent taking it back if the booking failed.
  if (!journal.connection || !journal.in_transaction)
    return journal_fail(journal_error_state, "Journal: keine Buchung offen"_cp);
  SqlValueList list;
  list.add(r.shop);
  list.add(r.count_number);
  list.add(r.record_number);
  list.add_cp437(r.article_number);
  list.add(r.book_quantity);
  list.add(r.counted_quantity);
  list.add(r.difference);
  list.add(r.average);
  list.add(r.value);
  if (!run(journal, count_statement_insert_result, list)) return journal_database_failure(journal);
  return {};
}

// Does not look first whether the count is closed; it inserts the mark and lets the unique index
// decide, so two bookings cannot both succeed.
Status count_close(Journal& journal, std::int32_t shop, std::int32_t number,
                   const char* closed_at) {
  if (!journal.connection || !journal.in_transaction)
    return journal_fail(journal_error_state, "Journal: keine Buchung offen"_cp);
  SqlValueList list;
  list.add(shop);
  list.add(number);
  list.add_cp437(closed_at);
  if (!run(journal, count_statement_close, list)) {
    // Read the failure kind before any other call on the connection, as the next success resets it
    // to none. Kinds other than duplicate, such as a count that does not exist, are passed on as
    // database failures.
    if (journal.connection->failure() != SqlFailure::duplicate)
      return journal_database_failure(journal);
    char text[80];
    std::snprintf(text, sizeof text, "Inventur %ld ist schon gebucht"_cp,
                  static_cast<long>(number));
    return journal_fail(journal_error_exists, text);
  }
  return {};
}

}  // namespace kasse::journal
