// Internal to journal/.
// The narrow interface between the journal and its database: constant SQL texts with bound
// parameters ($1, $2, ... in both dialects), rows read column by column. SQLite and PostgreSQL
// (libpq) implement it; the journal's statements and schema are the same for both. A call says
// only whether it worked, with the reason in error(): the journal makes its Status of them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kasse::journal {

enum class SqlDialect { sqlite, postgres };

// A bound parameter: text (NUL-terminated UTF-8) or, when text is nullptr, an integer.
struct SqlValue {
  const char* text;
  std::int64_t integer;
};
inline SqlValue sql_integer(std::int64_t value) { return SqlValue{nullptr, value}; }
inline SqlValue sql_text(const std::string& value) { return SqlValue{value.c_str(), 0}; }

class SqlRow {
 public:
  // The result's columns: how many, each one's name, and the place of a name (-1 for none).
  virtual int column_count() const = 0;
  virtual std::string column_name(int column) const = 0;
  int column(std::string_view name) const {
    for (int k = 0; k < column_count(); ++k)
      if (column_name(k) == name) return k;
    return -1;
  }
  virtual bool is_null(int column) const = 0;
  // False when the value is NULL or not an integer.
  [[nodiscard]] virtual bool integer(int column, std::int64_t& value) const = 0;
  virtual std::string text(int column) const = 0;

 protected:
  ~SqlRow() = default;
};

// Called for each result row; false stops reading.
using SqlRowVisitor = std::function<bool(const SqlRow& row)>;

enum class SqlFailure {
  none,
  duplicate,  // a unique key other than a primary key refused the row
  other,
};

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual SqlDialect dialect() const = 0;
  // Statements without parameters and without rows (the schema), one or several.
  [[nodiscard]] virtual bool execute(const char* script) = 0;
  // Statement number `id` (prepared from `sql` at its first use on this connection) with the
  // values bound to $1 .. $count; each result row goes to each_row when it is given.
  [[nodiscard]] virtual bool run(int id, const char* sql, const SqlValue* values, int count,
                                 const SqlRowVisitor* each_row) = 0;
  // The same for a statement without rows inside a transaction, sent without waiting for its
  // answer (PostgreSQL: in pipeline mode; SQLite runs it at once). The answers of the statements
  // sent are read by the next call that waits (run, execute, begin, commit, rollback): the first
  // failure among them is that call's failure, the statements sent after it are not carried out,
  // and the transaction can only be rolled back. False here only when the statement cannot go.
  [[nodiscard]] virtual bool send(int id, const char* sql, const SqlValue* values, int count) = 0;
  [[nodiscard]] virtual bool begin() = 0;
  // False also when the database ended the transaction with a rollback instead.
  [[nodiscard]] virtual bool commit() = 0;
  [[nodiscard]] virtual bool rollback() = 0;

  // The last failure: a one-line reason in UTF-8 (never the connection text) and its kind.
  const std::string& error() const { return error_; }
  SqlFailure failure() const { return failure_; }

 protected:
  void succeed() {
    error_.clear();
    failure_ = SqlFailure::none;
  }
  bool fail(std::string reason, SqlFailure kind = SqlFailure::other) {
    error_ = std::move(reason);
    failure_ = kind;
    return false;
  }

 private:
  std::string error_;
  SqlFailure failure_ = SqlFailure::none;
};

// How a connection may use its database.
enum class SqlAccess {
  update,     // SQLite: created when missing, write-ahead log, synchronous commits
  read_only,  // never written: SQLite opened read only (its file must be there), PostgreSQL
              // transactions read only
  immutable,  // SQLite only: read only, and the file taken to change under no one (no locks, no
              // write-ahead log read): for a directory in which nothing can be written
};

struct JournalBounds;

// nullptr with a one-line reason in `error` when the database cannot be opened. Each waits for
// its database no longer than `bounds` allow. A read-only SQLite connection has read the schema
// once when it is returned.
std::unique_ptr<SqlConnection> open_sqlite_connection(const std::string& host_path,
                                                      const JournalBounds& bounds,
                                                      std::string& error,
                                                      SqlAccess access = SqlAccess::update);
std::unique_ptr<SqlConnection> open_postgres_connection(const char* conninfo,
                                                        const JournalBounds& bounds,
                                                        std::string& error,
                                                        SqlAccess access = SqlAccess::update);

// Whether a libpq connection text names a password (also in URI form); false when it cannot be
// read at all (readable tells which).
[[nodiscard]] bool conninfo_has_password(const char* conninfo, bool& readable);

}  // namespace kasse::journal
