/*
 * Books stock movements into the journal database as one hash chain per shop, and reads those
 * chains back to list or verify them. A booking starts with stock_begin, which fills a StockChain
 * with the last sequence number and hash. Each stock_append or stock_append_sale then links its
 * movement to that chain and moves it on. The caller ends the transaction, except when stock_begin
 * itself fails. Numbered statements go through run(), which finds their SQL in statement_text.
 * stock_verify reads by way of stock_movements and recomputes each hash with the function that was
 * used for booking.
 */
#include "journal/stock_movements.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "journal/chain_check.h"
#include "journal/chain_hash.h"
#include "journal/journal_failure.h"
#include "journal/journal_rows.h"
#include "journal/sql_connection.h"
#include "platform/cp437.h"
#include "toolkit/text.h"

namespace kasse::journal {

using namespace platform;
using namespace toolkit;

namespace {

// The tables, alike in both dialects, then the append-only guards of each.
constexpr const char* stock_tables_sql = R"sql(
CREATE TABLE IF NOT EXISTS stock_movement (
  shop            INTEGER  NOT NULL,
  sequence_number BIGINT   NOT NULL,
  record_number   INTEGER  NOT NULL,
  article_number  TEXT     NOT NULL,
  movement_kind   SMALLINT NOT NULL,
  quantity        BIGINT   NOT NULL,
  unit_price      INTEGER  NOT NULL,
  movement_value  BIGINT   NOT NULL,
  document        TEXT     NOT NULL,
  reason          TEXT     NOT NULL,
  booked_at       TEXT     NOT NULL,
  stock_after     BIGINT   NOT NULL,
  previous_hash   TEXT     NOT NULL,
  row_hash        TEXT     NOT NULL,
  PRIMARY KEY (shop, sequence_number)
);
CREATE INDEX IF NOT EXISTS stock_movement_article
  ON stock_movement (shop, record_number, sequence_number);
CREATE TABLE IF NOT EXISTS stock_sale_taken (
  shop            INTEGER  NOT NULL,
  sequence_number BIGINT   NOT NULL,
  day_file        TEXT     NOT NULL,
  generation      INTEGER  NOT NULL,
  slot            INTEGER  NOT NULL,
  position_number SMALLINT NOT NULL,
  PRIMARY KEY (shop, sequence_number),
  FOREIGN KEY (shop, sequence_number) REFERENCES stock_movement (shop, sequence_number)
);
CREATE UNIQUE INDEX IF NOT EXISTS stock_sale_taken_position
  ON stock_sale_taken (shop, day_file, generation, slot, position_number);
)sql";
// A SQLite trigger covers a single event, so each table needs one for update and one for delete.
// RAISE(ABORT) makes the offending statement fail and undoes what it had changed. IF NOT EXISTS
// lets the script run again over guards that are already there.
constexpr const char* sqlite_guards_sql = R"sql(
CREATE TRIGGER IF NOT EXISTS stock_movement_no_update BEFORE UPDATE ON stock_movement
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS stock_movement_no_delete BEFORE DELETE ON stock_movement
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
CREATE TRIGGER IF NOT EXISTS stock_sale_taken_no_update BEFORE UPDATE ON stock_sale_taken
  BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER IF NOT EXISTS stock_sale_taken_no_delete BEFORE DELETE ON stock_sale_taken
  BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
)sql";
// journal_append_only() is the receipts' guard function, made before these.
constexpr const char* postgres_guards_sql = R"sql(
CREATE OR REPLACE TRIGGER stock_movement_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON stock_movement
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
CREATE OR REPLACE TRIGGER stock_sale_taken_append_only
  BEFORE UPDATE OR DELETE OR TRUNCATE ON stock_sale_taken
  FOR EACH STATEMENT EXECUTE FUNCTION journal_append_only();
)sql";

// The names stock_check_tables looks for. They must agree with the CREATE TABLE script and with
// the IN lists of stock_statement_tables: a table missing from those lists is never returned and
// would be reported as absent.
constexpr const char* stock_tables[] = {"stock_movement", "stock_sale_taken"};
// Must match the trigger names in sqlite_guards_sql letter for letter, or the check reports a
// guard missing that exists.
constexpr const char* sqlite_guards[] = {"stock_movement_no_update", "stock_movement_no_delete",
                                         "stock_sale_taken_no_update",
                                         "stock_sale_taken_no_delete"};
// Two names are enough here, since one PostgreSQL trigger covers update, delete and truncate of
// its table.
constexpr const char* postgres_guards[] = {"stock_movement_append_only",
                                           "stock_sale_taken_append_only"};

// Statement numbers of their own, beyond the journal's receipts'.
enum StockStatement {
  stock_statement_lock = 900,  // PostgreSQL: $1 shop
  stock_statement_last,        // $1 shop -> sequence, hash
  stock_statement_insert,      // the movement's columns
  stock_statement_insert_sale,
  stock_statement_sales,      // $1 shop -> the keys
  stock_statement_movements,  // $1 shop or -1, $2 record or -1
  stock_statement_tables,
  stock_statement_guards,
};

// Only the two catalogue queries depend on the dialect. SQLite treats $1 as a name and numbers
// names by first appearance, so in a shared text the parameters should first appear in ascending
// order. An unknown number gives an empty text.
const char* statement_text(int statement, SqlDialect dialect) {
  switch (statement) {
    // A transaction-level advisory lock has no unlock statement: commit or rollback releases it.
    // The shop is the second key, so bookings of different shops do not wait for each other.
    case stock_statement_lock: return "SELECT pg_advisory_xact_lock(1246973517, $1)";
    // The primary key (shop, sequence_number) serves this order, so the end of a long chain is
    // found without reading all of it.
    case stock_statement_last:
      return "SELECT sequence_number, row_hash FROM stock_movement WHERE shop = $1"
             " ORDER BY sequence_number DESC LIMIT 1";
    case stock_statement_insert:
      return "INSERT INTO stock_movement (shop, sequence_number, record_number, article_number,"
             " movement_kind, quantity, unit_price, movement_value, document, reason, booked_at,"
             " stock_after, previous_hash, row_hash)"
             " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)";
    case stock_statement_insert_sale:
      return "INSERT INTO stock_sale_taken (shop, sequence_number, day_file, generation, slot,"
             " position_number) VALUES ($1, $2, $3, $4, $5, $6)";
    case stock_statement_sales:
      return "SELECT day_file, generation, slot, position_number FROM stock_sale_taken"
             " WHERE shop = $1 ORDER BY day_file, generation, slot, position_number";
    // A negative parameter switches its condition off: shop 3 with record -1 gives all movements
    // of shop 3. The order hands stock_verify each shop's rows together and in the sequence in
    // which they were chained.
    case stock_statement_movements:
      return "SELECT shop, sequence_number, record_number, article_number, movement_kind, quantity,"
             " unit_price, movement_value, document, reason, booked_at, stock_after,"
             " previous_hash, row_hash FROM stock_movement"
             " WHERE ($1 < 0 OR shop = $1) AND ($2 < 0 OR record_number = $2)"
             " ORDER BY shop, sequence_number";
    case stock_statement_tables:
      return dialect == SqlDialect::sqlite
                 ? "SELECT name FROM sqlite_master WHERE type = 'table'"
                   " AND name IN ('stock_movement', 'stock_sale_taken')"
                 : "SELECT table_name FROM information_schema.tables"
                   " WHERE table_schema = current_schema()"
                   " AND table_name IN ('stock_movement', 'stock_sale_taken')";
    // On PostgreSQL a disabled trigger (tgenabled 'D') is left out, so a guard that was switched
    // off counts as missing just like a dropped one. The schema condition keeps triggers of the
    // same name in other schemas from counting.
    case stock_statement_guards:
      return dialect == SqlDialect::sqlite
                 ? "SELECT name FROM sqlite_master WHERE type = 'trigger'"
                 : "SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid"
                   " JOIN pg_namespace n ON n.oid = c.relnamespace"
                   " WHERE n.nspname = current_schema() AND NOT t.tgisinternal"
                   " AND t.tgenabled <> 'D'";
    default: return "";
  }
}

// Uses the connection without testing it, so callers make sure first that the journal is open.
// Statements whose rows do not matter leave each_row null.
bool run(Journal& journal, int statement, const SqlValueList& list,
         const SqlRowVisitor* each_row = nullptr) {
  SqlConnection& c = *journal.connection;
  return c.run(statement, statement_text(statement, c.dialect()), list.values.data(),
               static_cast<int>(list.values.size()), each_row);
}

Status not_open() { return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp); }

// Columns are read by position and must follow the SELECT of stock_statement_movements. The record
// is zeroed first, so a field that is skipped after a failure holds 0 and not the value of an
// earlier row.
bool read_movement(const SqlRow& row, StockMovement& m) {
  m = StockMovement{};
  // Within such a group the first failure skips the rest: an unreadable quantity leaves unit_price
  // and value at 0, while the texts after them are still read.
  bool ok = read_integer(row, 0, m.shop) && read_integer(row, 1, m.sequence) &&
            read_integer(row, 2, m.record_number);
  // The read stands left of && so that it also runs when ok is already false. Turned round, one
  // bad column would leave all later ones empty.
  ok = read_text(row, 3, m.article_number) && ok;
  ok = read_integer(row, 4, m.kind) && read_integer(row, 5, m.quantity) &&
       read_integer(row, 6, m.unit_price) && read_integer(row, 7, m.value) && ok;
  ok = read_text(row, 8, m.document) && ok;
  ok = read_text(row, 9, m.reason) && ok;
  ok = read_text(row, 10, m.booked_at) && ok;
  ok = read_integer(row, 11, m.stock_after) && ok;
  ok = hash_from_hex(row.text(12), m.previous_hash) && ok;
  ok = hash_from_hex(row.text(13), m.hash) && ok;
  return ok;
}

}  // namespace

// The label, the order of the fields and the sizes passed are part of the stored format: a change
// to any of them makes the hashes of existing rows fail in stock_verify. A new field would need a
// way to tell old rows from new ones.
bool stock_movement_hash(const StockMovement& m, unsigned char hash[journal_hash_size]) {
  std::string bytes = "stock movement 1";
  // Taking in the predecessor's hash is what forms the chain: changing an old row changes its
  // hash, which then no longer fits the previous_hash of the next row.
  bytes.append(reinterpret_cast<const char*>(m.previous_hash), journal_hash_size);
  hash_put_integer(bytes, m.shop);
  hash_put_integer(bytes, m.record_number);
  hash_put_text(bytes, m.article_number, sizeof m.article_number);
  hash_put_integer(bytes, m.kind);
  hash_put_integer(bytes, m.quantity);
  hash_put_integer(bytes, m.unit_price);
  hash_put_integer(bytes, m.value);
  hash_put_text(bytes, m.document, sizeof m.document);
  hash_put_text(bytes, m.reason, sizeof m.reason);
  hash_put_text(bytes, m.booked_at, sizeof m.booked_at);
  hash_put_integer(bytes, m.stock_after);
  unsigned int length = 0;
  // EVP_Digest returns 1 on success. The length check ties journal_hash_size to the 32 bytes of
  // SHA-256.
  return EVP_Digest(bytes.data(), bytes.size(), hash, &length, EVP_sha256(), nullptr) == 1 &&
         length == journal_hash_size;
}

// The tables come first because the triggers name them. Within the script stock_movement precedes
// stock_sale_taken, whose foreign key refers to it.
bool stock_create_tables(SqlConnection& connection) {
  return connection.execute(stock_tables_sql) && stock_create_guards(connection);
}

bool stock_create_guards(SqlConnection& connection) {
  return connection.execute(connection.dialect() == SqlDialect::sqlite ? sqlite_guards_sql
                                                                       : postgres_guards_sql);
}

// Checks in two passes, tables and then guards, and reports only the first name missing. Both
// queries use the same visitor and the same list.
Status stock_check_tables(Journal& journal) {
  if (!journal.connection) return not_open();
  SqlConnection& c = *journal.connection;
  std::vector<std::string> present;
  SqlRowVisitor name = [&](const SqlRow& row) {
    present.push_back(row.text(0));
    return true;
  };
  SqlValueList none;
  auto missing = [&](const char* wanted) {
    for (const std::string& p : present)
      if (p == wanted) return false;
    return true;
  };
  if (!run(journal, stock_statement_tables, none, &name)) return journal_database_failure(journal);
  for (const char* table : stock_tables)
    if (missing(table))
      return journal_fail(journal_error_schema,
                          (std::string("Journal ohne Tabelle "_cp) + table +
                           ": einmal VONRUMO.EXE /S als Eigentümer des Journals ausführen"_cp)
                              .c_str());
  // The list is used again, now for trigger names.
  present.clear();
  if (!run(journal, stock_statement_guards, none, &name)) return journal_database_failure(journal);
  // Generic because the guard arrays differ in length, four names against two, and so in type. The
  // reference keeps the array's length for the loop.
  auto check = [&](const auto& guards) -> Status {
    for (const char* guard : guards)
      if (missing(guard))
        return journal_fail(journal_error_schema,
                            (std::string("Schutz des Journals fehlt ("_cp) + guard + ")").c_str());
    return {};
  };
  return c.dialect() == SqlDialect::sqlite ? check(sqlite_guards) : check(postgres_guards);
}

// After a failure no transaction is left open: either journal_begin did not succeed, or the
// rollback at the end has been tried. The caller commits or rolls back only after success.
Status stock_begin(Journal& journal, std::int32_t shop, StockChain& chain) {
  if (Status result = journal_begin(journal); !result.ok()) return result;
  // A shop without movements keeps this state, sequence 0 and a zeroed hash, so its first movement
  // gets number 1 and that hash as its predecessor's.
  chain = StockChain{};
  chain.shop = shop;
  SqlValueList list;
  list.add(shop);
  // The lock must come before the last row is read. Otherwise two stations could both see 17 as
  // the last number and both try to book 18. Other dialects skip the statement and count as ok.
  bool ok = journal.connection->dialect() != SqlDialect::postgres ||
            run(journal, stock_statement_lock, list);
  // Stays true when the query gives no row, since an empty chain is no damage.
  bool readable = true;
  SqlRowVisitor last = [&](const SqlRow& row) {
    // Stored numbers start at 1, as 0 stands for the empty chain. A last row with 0 or less is
    // therefore treated as damaged, and nothing is chained to it.
    readable = row.integer(0, chain.last_sequence) && chain.last_sequence > 0 &&
               hash_from_hex(row.text(1), chain.last_hash);
    return false;
  };
  if (ok) ok = run(journal, stock_statement_last, list, &last);
  Status result;
  if (!ok) {
    result = journal_database_failure(journal);
  } else if (!readable) {
    char text[80];
    std::snprintf(text, sizeof text, "Journal: letzte Lagerbewegung der Filiale %d nicht lesbar"_cp,
                  static_cast<int>(shop));
    result = journal_fail(journal_error_damaged, text);
  }
  if (!result.ok()) journal_rollback(journal).ignore();  // the failure before is the one to say
  return result;
}

namespace {

// The part common to both appends. It overwrites shop, sequence, previous_hash and hash in the
// movement but leaves the chain alone: the callers move it on only after all their own inserts
// have succeeded.
Status insert_movement(Journal& journal, StockChain& chain, StockMovement& m) {
  if (!journal.connection || !journal.in_transaction)
    return journal_fail(journal_error_state, "Journal: keine Buchung offen"_cp);
  m.shop = chain.shop;
  // With last_sequence 17 the movement becomes 18. The number holds only within the transaction in
  // which stock_begin read the chain.
  m.sequence = chain.last_sequence + 1;
  std::memcpy(m.previous_hash, chain.last_hash, journal_hash_size);
  // Shop and previous_hash go into the hash, so they have to be set before this call. The texts
  // are hashed as the CP437 bytes of the record, not as stored in the database, so reading must
  // give back the same bytes for stock_verify to agree.
  if (!stock_movement_hash(m, m.hash))
    return journal_fail(journal_error_database, "Journal: Prüfsumme nicht berechenbar"_cp);
  // The values are bound by position: the order here must be that of the column list in
  // stock_statement_insert, $1 to $14.
  SqlValueList list;
  list.add(m.shop);
  list.add(m.sequence);
  list.add(m.record_number);
  list.add_cp437(m.article_number);
  list.add(m.kind);
  list.add(m.quantity);
  list.add(m.unit_price);
  list.add(m.value);
  list.add_cp437(m.document);
  list.add_cp437(m.reason);
  list.add_cp437(m.booked_at);
  list.add(m.stock_after);
  list.add_text(hash_to_hex(m.previous_hash));
  list.add_text(hash_to_hex(m.hash));
  if (!run(journal, stock_statement_insert, list)) return journal_database_failure(journal);
  return {};
}

}  // namespace

Status stock_append(Journal& journal, StockChain& chain, StockMovement& movement) {
  if (Status result = insert_movement(journal, chain, movement); !result.ok()) return result;
  // From here the next append in this transaction links to this movement. Moving on before the
  // insert succeeded would leave the chain pointing at a row that does not exist.
  chain.last_sequence = movement.sequence;
  std::memcpy(chain.last_hash, movement.hash, journal_hash_size);
  return {};
}

Status stock_append_sale(Journal& journal, StockChain& chain, const StockSaleKey& key,
                         StockMovement& movement) {
  // The movement goes in first because the key row refers to it by foreign key. If the key then
  // fails, the movement is already in the open transaction, and only a rollback removes it.
  if (Status result = insert_movement(journal, chain, movement); !result.ok()) return result;
  SqlValueList list;
  // The key row takes its shop from the chain, like the movement it refers to; key.shop is not
  // read here.
  list.add(chain.shop);
  list.add(movement.sequence);
  list.add_cp437(key.day_file);
  list.add(key.generation);
  list.add(key.slot);
  list.add(key.position);
  if (!run(journal, stock_statement_insert_sale, list)) {
    // The unique index over shop, day file, generation, slot and position answers a second booking
    // with a duplicate. That is an expected outcome with a message of its own, unlike other
    // database failures.
    if (journal.connection->failure() != SqlFailure::duplicate)
      return journal_database_failure(journal);
    char text[120];
    // The casts match the arguments to %ld and %d, whatever type the fixed-width integers are on
    // the platform.
    std::snprintf(text, sizeof text,
                  "Position schon im Bestand: %s, Generation %ld, Platz %ld, Position %d"_cp,
                  key.day_file, static_cast<long>(key.generation), static_cast<long>(key.slot),
                  static_cast<int>(key.position));
    return journal_fail(journal_error_exists, text);
  }
  chain.last_sequence = movement.sequence;
  std::memcpy(chain.last_hash, movement.hash, journal_hash_size);
  return {};
}

// Works for one shop only: its query compares the shop directly and has no negative value for all
// shops.
Status stock_sales_taken(Journal& journal, std::int32_t shop, const StockSaleVisitor& visit) {
  if (!journal.connection) return not_open();
  SqlValueList list;
  list.add(shop);
  // Kept outside the visitor because an unreadable row and a caller that has seen enough both stop
  // the walk by returning false. Only the first becomes an error afterwards.
  bool readable = true;
  SqlRowVisitor each = [&](const SqlRow& row) {
    StockSaleKey key{};
    key.shop = shop;
    readable = read_text(row, 0, key.day_file) && read_integer(row, 1, key.generation) &&
               read_integer(row, 2, key.slot) && read_integer(row, 3, key.position);
    // A key that was read only in part is never handed to the caller.
    return readable && visit(key);
  };
  if (!run(journal, stock_statement_sales, list, &each)) return journal_database_failure(journal);
  if (!readable)
    return journal_fail(journal_error_damaged, "Journal: übernommene Position nicht lesbar"_cp);
  return {};
}

Status stock_movements(Journal& journal, std::int32_t shop, std::int32_t record_number,
                       const StockMovementVisitor& visit) {
  if (!journal.connection) return not_open();
  SqlValueList list;
  list.add(shop);
  list.add(record_number);
  // Unlike stock_sales_taken, a row that does not fit is passed on and flagged, and the visitor
  // decides whether to go on. stock_verify needs this to get past a damaged row.
  SqlRowVisitor each = [&](const SqlRow& row) {
    StockMovement m;
    bool well_formed = read_movement(row, m);
    return visit(m, well_formed);
  };
  if (!run(journal, stock_statement_movements, list, &each))
    return journal_database_failure(journal);
  return {};
}

// Takes no lock, so another station may book right after the answer. For appending, use the chain
// from stock_begin and not this number.
Status stock_last_sequence(Journal& journal, std::int32_t shop, std::int64_t& sequence) {
  if (!journal.connection) return not_open();
  sequence = 0;
  SqlValueList list;
  list.add(shop);
  SqlRowVisitor last = [&](const SqlRow& row) {
    if (!row.integer(0, sequence)) sequence = 0;
    return false;
  };
  if (!run(journal, stock_statement_last, list, &last)) return journal_database_failure(journal);
  return {};
}

// Reads with record number -1, all articles, because the chain runs across them. With one
// article's rows alone, say 3 and 7, the numbers between would look deleted.
Status stock_verify(Journal& journal, std::int32_t shop, JournalVerification& verification) {
  ChainCheck check(verification);
  Status result = stock_movements(journal, shop, -1, [&](const StockMovement& m, bool well_formed) {
    ChainLink link{};
    link.shop = m.shop;
    link.sequence = m.sequence;
    std::memcpy(link.previous, m.previous_hash, journal_hash_size);
    std::memcpy(link.stored, m.hash, journal_hash_size);
    // Computed from the stored previous_hash, so intact speaks for this row alone. Whether the row
    // fits its predecessor has to be judged from link.previous and link.sequence.
    bool computed = stock_movement_hash(m, link.computed);
    // The hash alone is not enough: a row with an unreadable column is never intact, whatever its
    // remaining fields give.
    link.intact = well_formed && computed &&
                  std::memcmp(link.computed, link.stored, journal_hash_size) == 0;
    check.add(link);
    return true;
  });
  // Also runs when reading broke off. The findings then cover only the rows seen so far, so look
  // at the returned Status before trusting a clean verdict.
  check.finish();
  return result;
}

// With a size of 0 or less the text is not touched. There is no default case, so a new finding
// kind needs its own text here.
void stock_finding_text(const JournalFinding& f, char* text, int size) {
  if (size <= 0) return;
  auto out = static_cast<std::size_t>(size);
  int shop = static_cast<int>(f.shop);
  long long sequence = f.sequence;
  switch (f.kind) {
    case JournalFindingKind::changed:
      std::snprintf(text, out, "Filiale %d, Lagerbewegung %lld: verändert"_cp, shop, sequence);
      break;
    case JournalFindingKind::inserted:
      std::snprintf(text, out, "Filiale %d, Lagerbewegung %lld: eingefügt"_cp, shop, sequence);
      break;
    case JournalFindingKind::deleted:
      // The sequence is the first missing number when the count is known: 5 with count 3 reads "5
      // bis 7", since 5 + 3 - 1 = 7. With a count of 0 or less the text names the movement before
      // which some are missing.
      if (f.count == 1)
        std::snprintf(text, out, "Filiale %d, Lagerbewegung %lld fehlt", shop, sequence);
      else if (f.count > 1)
        std::snprintf(text, out, "Filiale %d, Lagerbewegungen %lld bis %lld fehlen", shop, sequence,
                      sequence + f.count - 1);
      else
        std::snprintf(text, out, "Filiale %d, vor Lagerbewegung %lld: Lagerbewegungen fehlen", shop,
                      sequence);
      break;
  }
}

void stock_verdict_text(const JournalVerification& v, char* text, int size) {
  if (size <= 0) return;
  auto out = static_cast<std::size_t>(size);
  // The verification record is shared with the receipts' check, so its receipts field counts
  // movements here.
  long long movements = v.receipts;
  if (v.intact && v.findings.empty())
    std::snprintf(text, out, "Lagerbewegungen unversehrt: %lld in %d Filiale(n) geprüft"_cp,
                  movements, static_cast<int>(v.heads.size()));
  else
    std::snprintf(text, out, "Lagerbewegungen NICHT unversehrt: %d Befund(e) in %lld Bewegungen",
                  static_cast<int>(v.findings.size()), movements);
}

}  // namespace kasse::journal
