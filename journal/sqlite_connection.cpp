// The journal in one SQLite file: write-ahead log, every commit synchronous to the device,
// foreign keys checked, each statement prepared once and reset after use.
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/sql_connection.h"

namespace kasse::journal {

namespace {

class SqliteRow final : public SqlRow {
 public:
  explicit SqliteRow(sqlite3_stmt* statement) : statement_(statement) {}
  int column_count() const override { return sqlite3_column_count(statement_); }
  std::string column_name(int column) const override {
    const char* name = sqlite3_column_name(statement_, column);
    return name != nullptr ? name : "";
  }
  bool is_null(int column) const override {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
  }
  bool integer(int column, std::int64_t& value) const override {
    if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER) return false;
    value = sqlite3_column_int64(statement_, column);
    return true;
  }
  std::string text(int column) const override {
    const unsigned char* bytes = sqlite3_column_text(statement_, column);
    if (bytes == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(bytes),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }

 private:
  sqlite3_stmt* statement_;
};

class SqliteConnection final : public SqlConnection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ~SqliteConnection() override {
    // Statements go first: sqlite3_close refuses to close a database that still has prepared
    // statements.
    for (auto& [id, entry] : statements_) sqlite3_finalize(entry.statement);
    sqlite3_close(db_);
  }

  SqlDialect dialect() const override { return SqlDialect::sqlite; }

  bool execute(const char* script) override {
    if (sqlite3_exec(db_, script, nullptr, nullptr, nullptr) != SQLITE_OK) return failed();
    succeed();
    return true;
  }

  // The text is read only at the first use of an id, so an id must stand for the same SQL
  // throughout the connection. A visitor that stops early still gives true.
  bool run(int id, const char* sql, const SqlValue* values, int count,
           const SqlRowVisitor* each_row) override {
    Prepared* prepared_statement = prepared(id, sql);
    if (prepared_statement == nullptr) return failed();
    sqlite3_stmt* statement = prepared_statement->statement;
    // Reset also when a visitor stops early, so that no read stays open.
    struct Reset {
      sqlite3_stmt* s;
      ~Reset() {
        sqlite3_reset(s);
        // Bound texts are the caller's memory, so no pointer to them may stay in the cached
        // statement. It also means a later run starts with all parameters NULL.
        sqlite3_clear_bindings(s);
      }
    } reset{statement};
    // Fewer values than parameters are accepted, and the rest stay NULL.
    if (count > static_cast<int>(prepared_statement->index.size()))
      return fail("more values than the statement has parameters");
    for (int k = 0; k < count; ++k) {
      int index = prepared_statement->index[static_cast<std::size_t>(k)];
      if (index == 0) return fail("parameter $" + std::to_string(k + 1) + " not in the statement");
      int result = values[k].text != nullptr
                       ? sqlite3_bind_text(statement, index, values[k].text, -1, SQLITE_STATIC)
                       : sqlite3_bind_int64(statement, index, values[k].integer);
      if (result != SQLITE_OK) return failed();
    }
    for (;;) {
      int result = sqlite3_step(statement);
      if (result == SQLITE_DONE) break;
      // The error is taken from the connection before `reset` is destroyed, so it is the one of
      // this step.
      if (result != SQLITE_ROW) return failed();
      if (each_row != nullptr && !(*each_row)(SqliteRow(statement))) break;
    }
    succeed();
    return true;
  }

  // Takes the write lock at once, so that reading the chain's end and appending to it cannot
  // interleave with another writer.
  bool send(int id, const char* sql, const SqlValue* values, int count) override {
    return run(id, sql, values, count, nullptr);
  }

  // Takes the write lock at once, so that reading the chain's end and appending to it cannot
  // interleave with another writer.
  bool begin() override { return execute("BEGIN IMMEDIATE"); }
  bool commit() override {
    if (execute("COMMIT")) return true;
    std::string reason = error();
    // A failed COMMIT can leave the transaction open, for which sqlite3_get_autocommit gives 0.
    // Rolling back then lets the next BEGIN succeed. The raw call leaves the stored error alone,
    // and the reason reported is that of the COMMIT.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return fail(reason);
  }
  bool rollback() override { return execute("ROLLBACK"); }

 private:
  // A statement and the index of each of its parameters $1, $2, ... (0 when one is not used).
  struct Prepared {
    sqlite3_stmt* statement;
    std::vector<int> index;
  };

  // The pointer stays valid while other statements are added, as a std::map does not move its
  // entries. On nullptr the caller must fetch the error before any other call on the database.
  Prepared* prepared(int id, const char* sql) {
    auto found = statements_.find(id);
    if (found != statements_.end()) return &found->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK)
      return nullptr;
    Prepared entry{statement, {}};
    int parameters = sqlite3_bind_parameter_count(statement);
    // SQLite treats $1 as a name and numbers names by first appearance. In a statement that
    // mentions $2 before $1, $2 has index 1 and $1 index 2, so `index` holds {2, 1}.
    for (int k = 1; k <= parameters; ++k) {
      std::string name = "$" + std::to_string(k);
      entry.index.push_back(sqlite3_bind_parameter_index(statement, name.c_str()));
    }
    return &statements_.emplace(id, std::move(entry)).first->second;
  }

  bool failed() {
    // The extended code separates a unique key from a primary key; a clash on the latter is
    // reported as `other`.
    int code = sqlite3_extended_errcode(db_);
    return fail(sqlite3_errmsg(db_),
                code == SQLITE_CONSTRAINT_UNIQUE ? SqlFailure::duplicate : SqlFailure::other);
  }

  sqlite3* db_;
  std::map<int, Prepared> statements_;
};

}  // namespace

namespace {

// A file URI of a host path: the bytes that a URI gives a meaning are written as %XX.
std::string file_uri(const std::string& host_path, const char* query) {
  std::string uri = "file:";
  for (unsigned char ch : host_path) {
    if (ch == '%' || ch == '?' || ch == '#' || ch < 0x20 || ch >= 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", ch);
      uri += hex;
    } else {
      uri += static_cast<char>(ch);
    }
  }
  return uri + query;
}

}  // namespace

std::unique_ptr<SqlConnection> open_sqlite_connection(const std::string& host_path,
                                                      const JournalBounds& bounds,
                                                      std::string& error, SqlAccess access) {
  sqlite3* db = nullptr;
  std::string name = host_path;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (access != SqlAccess::update) {
    // Read only, never created: the URI form carries the mode to every file SQLite opens.
    name = file_uri(host_path, access == SqlAccess::immutable ? "?immutable=1" : "?mode=ro");
    flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  }
  int result = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (result != SQLITE_OK) {
    error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    sqlite3_close(db);
    return nullptr;
  }
  auto connection = std::make_unique<SqliteConnection>(db);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, bounds.lock_wait_ms);
  // A file that is not a database shows here, at its first read; read only, the first read also
  // shows whether the write-ahead log can be reached.
  const char* first = access == SqlAccess::update
                          ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                            "PRAGMA foreign_keys=ON;"
                          : "SELECT COUNT(*) FROM sqlite_master;";
  if (!connection->execute(first)) {
    error = connection->error();
    return nullptr;
  }
  return connection;
}

}  // namespace kasse::journal
