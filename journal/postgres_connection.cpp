// The journal on a PostgreSQL server through libpq: statements prepared once per connection,
// parameters sent as text, rows read one at a time. The server's messages reach the user as one
// line without the connection text; notices are not printed (the terminal belongs to the screen).
#include <libpq-fe.h>

#include <charconv>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "journal/sql_connection.h"
#include "platform/host_streams.h"

namespace {

std::string first_line(const char* message) {
  std::string_view text = message != nullptr ? message : "";
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

// libpq names the server it tried ("connection to server at ..., port ... failed: "): only the
// reason after that is kept.
std::string connection_reason(const char* message) {
  std::string line = first_line(message);
  static constexpr std::string_view marker = "failed: ";
  std::size_t at = line.find(marker);
  if (at != std::string::npos) line.erase(0, at + marker.size());
  static constexpr std::string_view severity = "FATAL:  ";
  if (line.starts_with(severity)) line.erase(0, severity.size());
  return line.empty() ? "unknown reason" : line;
}

void ignore_notice(void*, const char*) {}

class PostgresRow final : public SqlRow {
 public:
  explicit PostgresRow(const PGresult* result) : result_(result) {}
  bool is_null(int column) const override { return PQgetisnull(result_, 0, column) != 0; }
  bool integer(int column, std::int64_t& value) const override {
    if (is_null(column)) return false;
    const char* text = PQgetvalue(result_, 0, column);
    const char* end = text + PQgetlength(result_, 0, column);
    auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && stop != text;
  }
  std::string text(int column) const override {
    return std::string(PQgetvalue(result_, 0, column),
                       static_cast<std::size_t>(PQgetlength(result_, 0, column)));
  }

 private:
  const PGresult* result_;
};

class PostgresConnection final : public SqlConnection {
 public:
  explicit PostgresConnection(PGconn* connection) : connection_(connection) {}
  ~PostgresConnection() override { PQfinish(connection_); }

  SqlDialect dialect() const override { return SqlDialect::postgres; }

  bool execute(const char* script) override {
    PGresult* result = PQexec(connection_, script);
    bool ok = check(result);
    PQclear(result);
    return ok;
  }

  bool run(int id, const char* sql, const SqlValue* values, int count,
           const SqlRowVisitor* each_row) override {
    std::string name = "journal_" + std::to_string(id);
    if (!prepared_.contains(id)) {
      PGresult* result = PQprepare(connection_, name.c_str(), sql, count, nullptr);
      bool ok = check(result);
      PQclear(result);
      if (!ok) return false;
      prepared_.insert(id);
    }
    std::vector<std::string> numbers(static_cast<std::size_t>(count));
    std::vector<const char*> parameters(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
      if (values[k].text != nullptr) {
        parameters[k] = values[k].text;
      } else {
        numbers[k] = std::to_string(values[k].integer);
        parameters[k] = numbers[k].c_str();
      }
    }
    if (!PQsendQueryPrepared(connection_, name.c_str(), count, parameters.data(), nullptr,
                             nullptr, 0))
      return fail(first_line(PQerrorMessage(connection_)));
    PQsetSingleRowMode(connection_);
    // Every result is read to the end, also after a visitor stopped, so that the connection is
    // ready for the next statement.
    bool ok = true;
    bool reading = each_row != nullptr;
    while (PGresult* result = PQgetResult(connection_)) {
      if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
        if (reading && !(*each_row)(PostgresRow(result))) reading = false;
      } else if (ok) {
        ok = check(result);
      }
      PQclear(result);
    }
    return ok;
  }

  bool begin() override { return execute("BEGIN"); }
  bool commit() override {
    PGresult* result = PQexec(connection_, "COMMIT");
    bool ok = check(result);
    // A transaction in which a statement failed ends with ROLLBACK as the answer to COMMIT.
    if (ok && std::strcmp(PQcmdStatus(result), "COMMIT") != 0)
      ok = fail("the transaction was rolled back");
    PQclear(result);
    return ok;
  }
  bool rollback() override { return execute("ROLLBACK"); }

 private:
  bool check(const PGresult* result) {
    ExecStatusType status = PQresultStatus(result);
    if (result != nullptr && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) {
      succeed();
      return true;
    }
    if (result == nullptr) return fail(first_line(PQerrorMessage(connection_)));
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char* constraint = PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME);
    std::string_view name = constraint != nullptr ? constraint : "";
    bool duplicate = state != nullptr && std::strcmp(state, "23505") == 0 && !name.ends_with("_pkey");
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    return fail(primary != nullptr ? first_line(primary) : first_line(PQerrorMessage(connection_)),
                duplicate ? SqlFailure::duplicate : SqlFailure::other);
  }

  PGconn* connection_;
  std::set<int> prepared_;
};

}  // namespace

bool conninfo_has_password(const char* conninfo, bool& readable) {
  char* message = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo, &message);
  // The parser's message may quote the text itself: it is never passed on.
  if (message != nullptr) PQfreemem(message);
  readable = options != nullptr;
  bool found = false;
  for (PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr;
       ++option)
    if (std::strcmp(option->keyword, "password") == 0 && option->val != nullptr &&
        option->val[0] != 0)
      found = true;
  if (options != nullptr) PQconninfoFree(options);
  return found;
}

std::unique_ptr<SqlConnection> open_postgres_connection(const char* conninfo,
                                                        std::string& error, SqlAccess access) {
  // The setting may choose its own time-out and name; the journal's texts are UTF-8 always.
  const char* keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding",
                            nullptr};
  const char* values[] = {"10", "VONRUMO", conninfo, "UTF8", nullptr};
  // While it connects libpq writes to standard error only about the password file: one that
  // others may read, or that is no plain file, is passed over with a warning. That warning is
  // kept off the screen, and a connection that then fails names the file as the reason, which
  // is to be mended first (the box of the screen has room for one reason).
  PGconn* connection = nullptr;
  std::string warning =
      capture_host_errors([&] { connection = PQconnectdbParams(keywords, values, 1); });
  if (connection == nullptr) {
    error = "out of memory";
    return nullptr;
  }
  if (PQstatus(connection) != CONNECTION_OK) {
    error = warning.empty() ? connection_reason(PQerrorMessage(connection))
                            : "Kennwort-Datei: keine Datei mit Modus 0600";
    PQfinish(connection);
    return nullptr;
  }
  PQsetNoticeProcessor(connection, ignore_notice, nullptr);
  auto journal = std::make_unique<PostgresConnection>(connection);
  // Read only: every transaction of the session, also one a statement begins by itself.
  if (access != SqlAccess::update &&
      !journal->execute("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")) {
    error = journal->error();
    return nullptr;
  }
  return journal;
}
