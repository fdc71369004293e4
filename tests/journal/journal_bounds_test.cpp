// How long the journal waits for its database: a server that takes the connection and never
// answers, a statement beyond the statement bound, and the test server's own backend stopped in
// the middle of a connection. Each is given up with a German reason instead of waiting for ever.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "journal/journal_failure.h"
#include "platform/cp437.h"
#include "tests/journal/journal_fixture.h"

using namespace kasse::platform;
using namespace kasse::journal;
using namespace kasse::testing;

namespace {

// The bounds of the connections opened while it lives.
class ScopedBounds {
 public:
  explicit ScopedBounds(const JournalBounds& bounds) : saved_(journal_bounds) {
    journal_bounds = bounds;
  }
  ~ScopedBounds() { journal_bounds = saved_; }
  ScopedBounds(const ScopedBounds&) = delete;
  ScopedBounds& operator=(const ScopedBounds&) = delete;

 private:
  JournalBounds saved_;
};

// Short bounds, so that each case ends within seconds.
JournalBounds short_bounds() {
  JournalBounds bounds = journal_default_bounds;
  bounds.connect_seconds = 2;
  bounds.statement_ms = 1000;
  bounds.answer_ms = 2000;
  return bounds;
}

// Waits up to 30 seconds for `call`; `unstick` lets it end when it has not (so that the test
// fails instead of hanging), and false is returned then.
template <typename T>
bool ends_in_time(std::future<T>& call, const std::function<void()>& unstick) {
  if (call.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return true;
  unstick();
  call.wait();
  return false;
}

// A process of the test's own server stopped for as long as it lives, and always resumed.
class StoppedProcess {
 public:
  explicit StoppedProcess(pid_t pid) : pid_(pid) { stopped_ = ::kill(pid_, SIGSTOP) == 0; }
  ~StoppedProcess() { resume(); }
  StoppedProcess(const StoppedProcess&) = delete;
  StoppedProcess& operator=(const StoppedProcess&) = delete;
  bool stopped() const { return stopped_; }
  void resume() {
    if (stopped_) ::kill(pid_, SIGCONT);
    stopped_ = false;
  }

 private:
  pid_t pid_;
  bool stopped_ = false;
};

// A listener on the loopback address that takes connections (the system completes them) and
// never answers.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }
  // Ends the connections, so that a client still waiting gets its answer.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class JournalBoundsTest : public ShopDirectory {};

}  // namespace

TEST(JournalReasons, CommonHostFailuresAreSaidInGerman) {
  struct {
    const char* host;
    const char* shown;
  } cases[] = {
      {"Connection refused", "Verbindung abgelehnt (Connection refused)"},
      {"timeout expired", "Zeitüberschreitung (timeout expired)"},
      {"canceling statement due to statement timeout",
       "Zeitüberschreitung (canceling statement due to statement timeout)"},
      {"could not translate host name \"kasse-zentrale\" to address: Name or service not known",
       "Server nicht gefunden (could not translate host name \"kasse-zentrale\" to address: Name "
       "or service not known)"},
      {"password authentication failed for user \"laden7\"",
       "Anmeldung abgelehnt (password authentication failed for user \"laden7\")"},
      {"database \"kette\" does not exist",
       "Datenbank nicht vorhanden (database \"kette\" does not exist)"},
      {"server closed the connection unexpectedly",
       "Verbindung unterbrochen (server closed the connection unexpectedly)"},
      {"database or disk is full", "Datenträger voll (database or disk is full)"},
      {"permission denied for table journal_receipts",
       "Keine Berechtigung (permission denied for table journal_receipts)"},
      // Anything else stays as it is.
      {"some other reason", "some other reason"},
      {"Kennwort-Datei: keine Datei mit Modus 0600", "Kennwort-Datei: keine Datei mit Modus 0600"},
  };
  for (const auto& c : cases) EXPECT_EQ(german_reason(c.host), c.shown);
}

// A host that takes the connection and then says nothing: given up at the connect bound.
TEST_F(JournalBoundsTest, ServerThatNeverAnswersTheConnectionIsGivenUp) {
  ScopedBounds bounds(short_bounds());
  SilentServer server;
  ASSERT_NE(server.port(), 0);
  std::string conninfo = "host=127.0.0.1 port=" + std::to_string(server.port()) +
                         " dbname=kette user=laden7";
  Journal journal;
  auto opening = std::async(std::launch::async,
                            [&] { return journal_open_postgres(journal, conninfo.c_str()); });
  ASSERT_TRUE(ends_in_time(opening, [&] { server.close(); })) << "no bound on connecting";
  kasse::Status opened = opening.get();
  EXPECT_EQ(opened.code(), journal_error_open);
  EXPECT_EQ(cp437_to_utf8(opened.text()),
            "Journal-Server nicht erreichbar: Zeitüberschreitung (timeout expired)");
}

// A statement that runs beyond the statement bound ends on the server.
TEST_F(JournalBoundsTest, StatementBeyondItsBoundEndsOnTheServer) {
  const char* server = test_server_conninfo();
  if (server == nullptr) GTEST_SKIP() << "no PostgreSQL server: KASSE_PG_CONNINFO is not set";
  ScopedBounds bounds(short_bounds());
  Journal journal;
  ASSERT_EQ(journal_open_postgres(journal, server), 0);
  EXPECT_FALSE(journal.connection->execute("SELECT pg_sleep(5)"));
  EXPECT_EQ(journal.connection->error(), "canceling statement due to statement timeout");
  // The connection goes on.
  EXPECT_TRUE(journal.connection->execute("SELECT 1")) << journal.connection->error();
}

// The server's process of this connection stops (a server that hangs): the statement is given
// up after the answer bound, and so is the connection, with the reason in German.
TEST_F(JournalBoundsTest, ServerThatStopsAnsweringIsGivenUp) {
  const char* server = test_server_conninfo();
  if (server == nullptr) GTEST_SKIP() << "no PostgreSQL server: KASSE_PG_CONNINFO is not set";
  ScopedBounds bounds(short_bounds());
  Journal journal;
  ASSERT_EQ(journal_open_postgres(journal, server), 0);
  std::int64_t backend = backend_of(journal);
  // Only this connection's own server process, of the test's own server.
  ASSERT_GT(backend, 1);
  ASSERT_NE(backend, static_cast<std::int64_t>(::getpid()));
  StoppedProcess stopped(static_cast<pid_t>(backend));
  ASSERT_TRUE(stopped.stopped());
  auto beginning = std::async(std::launch::async, [&] { return journal_begin(journal); });
  ASSERT_TRUE(ends_in_time(beginning, [&] { stopped.resume(); })) << "no bound on an answer";
  stopped.resume();
  kasse::Status begun = beginning.get();
  EXPECT_EQ(begun.code(), journal_error_database);
  EXPECT_EQ(cp437_to_utf8(begun.text()),
            "Journal-Fehler: Zeitüberschreitung (no answer from the server within 2 s)");
  // Given up: the next call fails at once with the same reason.
  EXPECT_FALSE(journal.connection->execute("SELECT 1"));
  EXPECT_EQ(journal.connection->error(), "no answer from the server within 2 s");
}

// The same in the middle of a whole batch, whose appends do not wait for answers: receipts are
// sent while the server's process is stopped, more than the connection's buffers take, and the
// wait for the socket and for the answers is given up after the answer bound.
using JournalBatchBounds = JournalTest;

TEST_P(JournalBatchBounds, ServerThatStopsAnsweringDuringABatchIsGivenUp) {
  ScopedBounds bounds(short_bounds());
  ASSERT_EQ(open(journal), 0);
  ASSERT_EQ(journal_begin(journal, JournalBatch::whole), 0);
  append_receipts(journal, 1, "T_240326.DAT", 1);
  std::int64_t backend = backend_of(journal);
  ASSERT_GT(backend, 1);
  ASSERT_NE(backend, static_cast<std::int64_t>(::getpid()));
  StoppedProcess stopped(static_cast<pid_t>(backend));
  ASSERT_TRUE(stopped.stopped());
  auto sending = std::async(std::launch::async, [&] {
    // About 40 MB of statements: more than the socket buffers of both ends hold.
    std::vector<JournalPosition> positions;
    for (int k = 0; k < 4000; ++k) {
      JournalReceipt r = test_receipt(1, "T_240326.DAT", 100 + 60 * k, journal_max_positions, k,
                                      positions);
      if (kasse::Status result = journal_append(journal, r, positions.data()); !result.ok())
        return result;
    }
    return journal_commit(journal);
  });
  ASSERT_TRUE(ends_in_time(sending, [&] { stopped.resume(); })) << "no bound on an answer";
  stopped.resume();
  kasse::Status sent = sending.get();
  EXPECT_EQ(sent.code(), journal_error_database);
  EXPECT_FALSE(journal.in_transaction);
  EXPECT_EQ(cp437_to_utf8(sent.text()),
            "Journal-Fehler: Zeitüberschreitung (no answer from the server within 2 s)");
  EXPECT_FALSE(journal.connection->execute("SELECT 1"));
  EXPECT_EQ(journal.connection->error(), "no answer from the server within 2 s");
}

INSTANTIATE_TEST_SUITE_P(Server, JournalBatchBounds, ::testing::Values(Backend::postgres),
                         backend_name);
