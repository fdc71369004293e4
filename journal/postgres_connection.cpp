// The journal on a PostgreSQL server through libpq: statements prepared once per connection,
// parameters sent as text, rows read one at a time; the statements of a whole batch sent in
// pipeline mode, their answers read at the next call that waits. The server's messages reach the user as one
// line without the connection text; notices are not printed (the terminal belongs to the screen).
#include <libpq-fe.h>

#include <poll.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <set>
#include <string_view>
#include <vector>

#include "journal/journal.h"
#include "journal/sql_connection.h"
#include "platform/host_streams.h"

namespace kasse::journal {

using namespace platform;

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
  int column_count() const override { return PQnfields(result_); }
  std::string column_name(int column) const override {
    const char* name = PQfname(result_, column);
    return name != nullptr ? name : "";
  }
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

// The text parameters of a statement: the texts as given, the integers written out.
class Parameters {
 public:
  Parameters(const SqlValue* values, int count)
      : numbers_(static_cast<std::size_t>(count)), pointers_(static_cast<std::size_t>(count)) {
    for (std::size_t k = 0; k < pointers_.size(); ++k) {
      if (values[k].text != nullptr) {
        pointers_[k] = values[k].text;
      } else {
        numbers_[k] = std::to_string(values[k].integer);
        pointers_[k] = numbers_[k].c_str();
      }
    }
  }
  const char* const* data() const { return pointers_.data(); }

 private:
  std::vector<std::string> numbers_;
  std::vector<const char*> pointers_;
};

std::string statement_name(int id) { return "journal_" + std::to_string(id); }

class PostgresConnection final : public SqlConnection {
 public:
  PostgresConnection(PGconn* connection, int answer_ms)
      : connection_(connection), answer_ms_(answer_ms) {}
  ~PostgresConnection() override {
    if (connection_ != nullptr) PQfinish(connection_);
  }

  SqlDialect dialect() const override { return SqlDialect::postgres; }

  bool execute(const char* script) override {
    return answered() && sent(PQsendQuery(connection_, script)) && finish(nullptr, nullptr);
  }

  bool run(int id, const char* sql, const SqlValue* values, int count,
           const SqlRowVisitor* each_row) override {
    if (!answered()) return false;
    std::string name = statement_name(id);
    if (!prepared_.contains(id)) {
      if (!sent(PQsendPrepare(connection_, name.c_str(), sql, count, nullptr)) ||
          !finish(nullptr, nullptr))
        return false;
      prepared_.insert(id);
    }
    Parameters parameters(values, count);
    if (!sent(PQsendQueryPrepared(connection_, name.c_str(), count, parameters.data(), nullptr,
                                  nullptr, 0)))
      return false;
    PQsetSingleRowMode(connection_);
    return finish(each_row, nullptr);
  }

  // The statements go into libpq's buffer, which hands them on whenever it holds enough of them
  // and never waits for the socket (the connection does not block while statements are sent):
  // nothing waits here, so nothing needs the answer bound.
  bool send(int id, const char* sql, const SqlValue* values, int count) override {
    if (!usable()) return false;
    if (!piped_) {
      if (PQenterPipelineMode(connection_) == 0)
        return fail(first_line(PQerrorMessage(connection_)));
      piped_ = true;  // from here on the answers are read, also when the statement cannot go
      if (PQsetnonblocking(connection_, 1) != 0)
        return fail(first_line(PQerrorMessage(connection_)));
    }
    std::string name = statement_name(id);
    if (!prepared_.contains(id)) {
      if (!sent(PQsendPrepare(connection_, name.c_str(), sql, count, nullptr))) return false;
      prepared_.insert(id);
      unanswered_.push_back(id);
    }
    Parameters parameters(values, count);
    if (!sent(PQsendQueryPrepared(connection_, name.c_str(), count, parameters.data(), nullptr,
                                  nullptr, 0)))
      return false;
    unanswered_.push_back(no_preparation);
    succeed();
    return true;
  }

  bool begin() override { return execute("BEGIN"); }
  bool commit() override {
    std::string status;
    if (piped_) {
      // The commit goes behind the statements sent, and one wait reads all their answers.
      if (!usable() ||
          !sent(PQsendQueryParams(connection_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0)))
        return false;
      unanswered_.push_back(no_preparation);
      if (!piped_answers(&status)) return false;
    } else if (!usable() || !sent(PQsendQuery(connection_, "COMMIT")) ||
               !finish(nullptr, &status)) {
      return false;
    }
    // A transaction in which a statement failed ends with ROLLBACK as the answer to COMMIT.
    if (status != "COMMIT") return fail("the transaction was rolled back");
    return true;
  }
  bool rollback() override {
    // What failed among the statements sent is of no matter now.
    if (piped_ && !piped_answers(nullptr) && connection_ == nullptr) return false;
    return execute("ROLLBACK");
  }

 private:
  static constexpr int no_preparation = -1;

  // A connection given up (the server silent, or the connection lost while the answers of the
  // statements sent were read) takes no more statements.
  bool usable() {
    if (connection_ != nullptr) return true;
    return fail(gone_);
  }
  std::string no_answer() const {
    return "no answer from the server within " + std::to_string(answer_ms_ / 1000) + " s";
  }
  bool give_up(std::string reason) {
    PQfinish(connection_);
    connection_ = nullptr;
    prepared_.clear();
    unanswered_.clear();
    piped_ = false;
    gone_ = std::move(reason);
    return fail(gone_);
  }

  // Usable, and the answers of the statements sent read: false with the first failure.
  bool answered() { return usable() && (!piped_ || piped_answers(nullptr)); }

  bool sent(int ok) { return ok != 0 || fail(first_line(PQerrorMessage(connection_))); }

  // Waits until the socket is ready for what is asked, at most the answer bound: a server that
  // stays silent (stopped, or a host that took the connection and went quiet) gets no cancel
  // request, which would wait for that host in turn: the connection is closed instead, which
  // ends its transaction, and the server's statement time-out ends whatever it still works on.
  bool await_socket(short events) {
    for (;;) {
      pollfd ready{PQsocket(connection_), events, 0};
      int n = ::poll(&ready, 1, answer_ms_);
      if (n > 0) return true;
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) return give_up(no_answer());
      return fail(std::strerror(errno));
    }
  }

  // Waits until libpq has the next result whole.
  bool await_result() {
    while (PQisBusy(connection_)) {
      if (!await_socket(POLLIN)) return false;
      if (PQconsumeInput(connection_) == 0) return fail(first_line(PQerrorMessage(connection_)));
    }
    return true;
  }

  // Reads every result of the statement sent to its end, also after a visitor stopped or a
  // result failed, so that the connection is ready for the next one: the rows go to each_row,
  // the first failure is kept, and `status` gets the last command's tag.
  bool finish(const SqlRowVisitor* each_row, std::string* status) {
    bool ok = true;
    bool reading = each_row != nullptr;
    for (;;) {
      if (!await_result()) return false;
      PGresult* result = PQgetResult(connection_);
      if (result == nullptr) break;
      if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
        if (reading && !(*each_row)(PostgresRow(result))) reading = false;
      } else if (ok) {
        ok = check(result);
        if (status != nullptr) *status = PQcmdStatus(result);
      }
      PQclear(result);
    }
    return ok;
  }

  // Ends the pipeline with a sync and reads the answers of everything sent up to it, handing on
  // what libpq still holds while the server's answers are read, each wait within the answer
  // bound. The connection then waits for each answer again. False with the first failure
  // (the statements after it were skipped by the server); `status` gets the last command's tag.
  bool piped_answers(std::string* status) {
    piped_ = false;
    if (PQpipelineSync(connection_) == 0) return give_up(first_line(PQerrorMessage(connection_)));
    bool ok = true;
    std::string failure;
    SqlFailure kind = SqlFailure::other;
    for (bool synced = false; !synced;) {
      int unsent = PQflush(connection_);
      if (unsent < 0) return give_up(first_line(PQerrorMessage(connection_)));
      if (unsent > 0 || PQisBusy(connection_)) {
        if (!await_socket(static_cast<short>(POLLIN | (unsent > 0 ? POLLOUT : 0)))) return false;
        if (PQconsumeInput(connection_) == 0)
          return give_up(first_line(PQerrorMessage(connection_)));
        continue;
      }
      PGresult* result = PQgetResult(connection_);
      if (result == nullptr) {
        // The end of one statement's answer.
        if (!unanswered_.empty()) unanswered_.pop_front();
        continue;
      }
      ExecStatusType state = PQresultStatus(result);
      if (state == PGRES_PIPELINE_SYNC) {
        synced = true;
      } else if (state != PGRES_COMMAND_OK && state != PGRES_TUPLES_OK) {
        // A statement that was not prepared is prepared again at its next use.
        if (!unanswered_.empty() && unanswered_.front() != no_preparation)
          prepared_.erase(unanswered_.front());
        if (ok && state == PGRES_PIPELINE_ABORTED) {
          failure = "statement skipped after a failure";
        } else if (ok) {
          check(result);
          failure = error();
          kind = this->failure();
        }
        ok = false;
      } else if (status != nullptr) {
        *status = PQcmdStatus(result);
      }
      PQclear(result);
    }
    unanswered_.clear();
    if (PQexitPipelineMode(connection_) == 0 || PQsetnonblocking(connection_, 0) != 0)
      return give_up(first_line(PQerrorMessage(connection_)));
    if (!ok) return fail(failure, kind);
    succeed();
    return true;
  }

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
    bool duplicate = state != nullptr && std::strcmp(state, "23505") == 0 &&
                     !name.ends_with("_pkey");
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    return fail(primary != nullptr ? first_line(primary) : first_line(PQerrorMessage(connection_)),
                duplicate ? SqlFailure::duplicate : SqlFailure::other);
  }

  PGconn* connection_;
  int answer_ms_;
  std::set<int> prepared_;
  bool piped_ = false;          // in pipeline mode: statements sent, their answers not read
  std::deque<int> unanswered_;  // per statement sent: the id it prepares, or no_preparation
  std::string gone_;            // why the connection was given up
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
                                                        const JournalBounds& bounds,
                                                        std::string& error, SqlAccess access) {
  // The setting may choose its own time-out, keep-alive and name (it comes after them); the
  // journal's texts are UTF-8 always. A host that goes away unseen is noticed by the keep-alive
  // probes while nothing is sent, and by the unacknowledged data when something is.
  std::string connect = std::to_string(bounds.connect_seconds);
  std::string idle = std::to_string(bounds.keepalive_idle_seconds);
  std::string interval = std::to_string(bounds.keepalive_interval_seconds);
  std::string probes = std::to_string(bounds.keepalive_count);
  std::string unacknowledged = std::to_string(bounds.tcp_user_ms);
  const char* keywords[] = {"connect_timeout",  "keepalives",
                            "keepalives_idle",  "keepalives_interval",
                            "keepalives_count", "tcp_user_timeout",
                            "application_name", "dbname",
                            "client_encoding",  nullptr};
  const char* values[] = {connect.c_str(), "1",
                          idle.c_str(),    interval.c_str(),
                          probes.c_str(),  unacknowledged.c_str(),
                          "VONRUMO",       conninfo,
                          "UTF8",          nullptr};
  // While it connects libpq writes to standard error only about the password file: one that
  // others may read, or that is no plain file, is passed over with a warning. That warning is
  // kept off the screen, and a connection that then fails names the file as the reason, which
  // is to be mended first (the box of the screen has room for one reason).
  PGconn* connection = nullptr;
  std::string warning = capture_host_errors(
      [&] { connection = PQconnectdbParams(keywords, values, 1); });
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
  auto journal = std::make_unique<PostgresConnection>(connection, bounds.answer_ms);
  // Every statement of this connection ends on the server after the statement bound.
  std::string bound = "SET statement_timeout = " + std::to_string(bounds.statement_ms);
  if (!journal->execute(bound.c_str())) {
    error = journal->error();
    return nullptr;
  }
  // Read only: every transaction of the session, also one a statement begins by itself.
  if (access != SqlAccess::update &&
      !journal->execute("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")) {
    error = journal->error();
    return nullptr;
  }
  return journal;
}

}  // namespace kasse::journal
