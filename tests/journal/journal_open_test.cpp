// Opening the journal: the SQLite file in the data directory with its write-ahead log and full
// synchronous commits, the PostgreSQL connection text that is refused when it holds a password,
// failures to open that never show the connection text, and calls out of turn.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/cp437.h"
#include "platform/files.h"
#include "tests/journal/journal_fixture.h"

using namespace kasse::platform;
using namespace kasse::journal;
using namespace kasse::testing;

namespace {

// An environment variable set for one test and put back afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

std::int64_t pragma(SqlConnection& connection, const char* sql, std::string* text = nullptr) {
  static int id = 800;
  std::int64_t value = -1;
  SqlRowVisitor first = [&](const SqlRow& row) {
    row.integer(0, value);
    if (text != nullptr) *text = row.text(0);
    return false;
  };
  EXPECT_TRUE(connection.run(++id, sql, nullptr, 0, &first)) << connection.error();
  return value;
}

}  // namespace

class JournalOpen : public ShopDirectory {};

TEST_F(JournalOpen, SqliteJournalIsOneFileInTheDataDirectory) {
  ASSERT_TRUE(dos_make_directory("C:/DATEN"));
  Journal journal;
  ASSERT_EQ(journal_open_sqlite(journal, "C:/DATEN/JOURNAL.DB"), 0);
  ASSERT_EQ(journal_create_schema(journal), 0);
  EXPECT_TRUE(host_file_exists(root + "/DATEN/JOURNAL.DB"));
  std::string mode;
  pragma(*journal.connection, "PRAGMA journal_mode", &mode);
  EXPECT_EQ(mode, "wal");
  EXPECT_EQ(pragma(*journal.connection, "PRAGMA synchronous"), 2);  // FULL
  EXPECT_EQ(pragma(*journal.connection, "PRAGMA foreign_keys"), 1);
  append_receipts(journal, 1, "T_240326.DAT", 2);
  journal_close(journal);
  EXPECT_FALSE(journal.connection);
  // Opened again, with the schema asked for again, it holds what it held.
  ASSERT_EQ(journal_open_configured(journal, "C:/DATEN/JOURNAL.DB"), 0);
  ASSERT_EQ(journal_create_schema(journal), 0);
  JournalVerification v;
  ASSERT_EQ(journal_verify(journal, 1, v), 0);
  EXPECT_TRUE(v.intact);
  EXPECT_EQ(v.receipts, 2);
}

TEST_F(JournalOpen, SqliteFailuresToOpen) {
  ASSERT_TRUE(dos_make_directory("C:/DATEN"));
  write_host_file(root + "/DATEN/KAPUTT.DB", std::string(4096, 'x'));
  ScopedVariable unmapped("DOSDRIVE_E", nullptr);
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {
      {"C:/DATEN/KAPUTT.DB", "Journal C:/DATEN/KAPUTT.DB nicht zu öffnen: "},
      {"C:/FEHLT/JOURNAL.DB", "Journal C:/FEHLT/JOURNAL.DB nicht zu öffnen: "},
      {"E:/JOURNAL.DB", "Journal E:/JOURNAL.DB nicht zu öffnen: "},
  };
  for (const Case& c : cases) {
    Journal journal;
    kasse::Status opened = journal_open_sqlite(journal, c.path);
    EXPECT_EQ(opened.code(), journal_error_open) << c.path;
    EXPECT_EQ(opened.path(), c.path);
    EXPECT_FALSE(journal.connection) << c.path;
    EXPECT_EQ(cp437_to_utf8(opened.text()).rfind(c.text, 0), 0u) << cp437_to_utf8(opened.text());
  }
}

TEST_F(JournalOpen, CallsOutOfTurnAreRefused) {
  Journal journal;
  std::vector<JournalPosition> positions;
  JournalReceipt r = test_receipt(1, "T_240326.DAT", 1, 1, 1, positions);
  bool found = false;
  JournalTotals totals;
  kasse::Status appended = journal_append(journal, r, positions.data());
  EXPECT_EQ(appended.code(), journal_error_state);
  EXPECT_EQ(cp437_to_utf8(appended.text()), "Journal nicht geöffnet");
  EXPECT_EQ(journal_has_receipt(journal, 1, "T_240326.DAT", 1, 1, found).code(),
            journal_error_state);
  EXPECT_EQ(journal_totals(journal, JournalRange{1, {2026, 1, 1}, {2026, 12, 31}}, totals).code(),
            journal_error_state);
  EXPECT_EQ(journal_begin(journal).code(), journal_error_state);
  EXPECT_EQ(journal_create_schema(journal).code(), journal_error_state);

  ASSERT_TRUE(dos_make_directory("C:/DATEN"));
  ASSERT_EQ(journal_open_sqlite(journal, "C:/DATEN/JOURNAL.DB"), 0);
  ASSERT_EQ(journal_create_schema(journal), 0);
  EXPECT_EQ(journal_commit(journal).code(), journal_error_state);
  EXPECT_EQ(journal_rollback(journal).code(), journal_error_state);
  ASSERT_EQ(journal_begin(journal), 0);
  EXPECT_EQ(journal_begin(journal).code(), journal_error_state);
  EXPECT_EQ(journal_create_schema(journal).code(), journal_error_state);
  ASSERT_EQ(journal_append(journal, r, positions.data()), 0);
  // Closing with a transaction open takes it back.
  journal_close(journal);
  ASSERT_EQ(journal_open_sqlite(journal, "C:/DATEN/JOURNAL.DB"), 0);
  ASSERT_EQ(journal_has_receipt(journal, 1, "T_240326.DAT", 1, 1, found), 0);
  EXPECT_FALSE(found);
}

// The password belongs in ~/.pgpass (or the file PGPASSFILE names), never in the setting: a
// connection text that holds one is refused before any connection, and no text of the journal
// repeats it.
TEST_F(JournalOpen, ConnectionTextWithAPasswordIsRefused) {
  struct Case {
    const char* conninfo;
    const char* text;
  } cases[] = {
      {"host=127.0.0.1 dbname=kasse password=geheim7",
       "Kennwort nicht in der Verbindungsangabe: es gehört in ~/.pgpass"},
      {"host = '127.0.0.1' password = 'geheim7 mit Blank' dbname=kasse",
       "Kennwort nicht in der Verbindungsangabe: es gehört in ~/.pgpass"},
      {"postgresql://kasse:geheim7@127.0.0.1:5432/kasse",
       "Kennwort nicht in der Verbindungsangabe: es gehört in ~/.pgpass"},
      {"postgres://kasse@127.0.0.1/kasse?password=geheim7",
       "Kennwort nicht in der Verbindungsangabe: es gehört in ~/.pgpass"},
      {"host=127.0.0.1 geheim7", "Verbindungsangabe des Journal-Servers nicht lesbar"},
      {"host='127.0.0.1 password=geheim7", "Verbindungsangabe des Journal-Servers nicht lesbar"},
      {"", "Keine Verbindung zum Journal-Server angegeben"},
  };
  for (const Case& c : cases) {
    Journal journal;
    kasse::Status opened = journal_open_postgres(journal, c.conninfo);
    EXPECT_EQ(opened.code(), journal_error_setting) << c.conninfo;
    EXPECT_FALSE(journal.connection);
    std::string text = cp437_to_utf8(opened.text());
    EXPECT_EQ(text, c.text) << c.conninfo;
    EXPECT_EQ(text.find("geheim7"), std::string::npos);
  }
}

TEST_F(JournalOpen, UnreachableServerIsReportedWithoutTheConnectionText) {
  const char* conninfo = "host=127.0.0.1 port=1 dbname=laden_nord user=kassierer connect_timeout=3";
  Journal journal;
  kasse::Status opened = journal_open_postgres(journal, conninfo);
  EXPECT_EQ(opened.code(), journal_error_open);
  EXPECT_FALSE(journal.connection);
  std::string text = opened.text();
  // The host's reason in German, its own text behind it.
  EXPECT_EQ(cp437_to_utf8(text.c_str()),
            "Journal-Server nicht erreichbar: Verbindung abgelehnt (Connection refused)");
  for (const char* part : {conninfo, "laden_nord", "kassierer"})
    EXPECT_EQ(text.find(part), std::string::npos) << text;
}

// The setting chooses the database: no connection text, the SQLite file; one, the server.
TEST_F(JournalOpen, SettingChoosesTheDatabase) {
  ASSERT_TRUE(dos_make_directory("C:/DATEN"));
  {
    ScopedVariable none("VONRUMO_PG", nullptr);
    EXPECT_EQ(journal_postgres_setting(), nullptr);
    Journal journal;
    ASSERT_EQ(journal_open_configured(journal, "C:/DATEN/JOURNAL.DB"), 0);
    EXPECT_EQ(journal.connection->dialect(), SqlDialect::sqlite);
  }
  {
    ScopedVariable empty("VONRUMO_PG", "");
    EXPECT_EQ(journal_postgres_setting(), nullptr);
  }
  {
    ScopedVariable with_password("VONRUMO_PG", "host=127.0.0.1 password=geheim7");
    ASSERT_NE(journal_postgres_setting(), nullptr);
    Journal journal;
    EXPECT_EQ(journal_open_configured(journal, "C:/DATEN/JOURNAL.DB").code(),
              journal_error_setting);
  }
  const char* server = test_server_conninfo();
  if (server == nullptr) GTEST_SKIP() << "no PostgreSQL server: KASSE_PG_CONNINFO is not set";
  ScopedVariable configured("VONRUMO_PG", server);
  Journal journal;
  ASSERT_EQ(journal_open_configured(journal, "C:/DATEN/JOURNAL.DB"), 0);
  EXPECT_EQ(journal.connection->dialect(), SqlDialect::postgres);
}

// A server that asks for the password: it comes from the file that PGPASSFILE names, the
// connection text holds none, and a wrong or missing one fails without any text repeating it.
TEST_F(JournalOpen, PasswordComesFromThePasswordFile) {
  const char* server = test_server_conninfo();
  if (server == nullptr) GTEST_SKIP() << "no PostgreSQL server: KASSE_PG_CONNINFO is not set";
  std::string error;
  auto admin = open_postgres_connection(server, journal_bounds, error);
  ASSERT_TRUE(admin) << error;
  if (pragma(*admin, "SELECT COUNT(*) FROM pg_roles WHERE rolname = 'kasse_password'") != 1)
    GTEST_SKIP() << "the server has no role kasse_password (scripts/pg-server makes one)";
  std::random_device random;
  char password[33];
  std::snprintf(password, sizeof password, "%08x%08x%08x%08x", random(), random(), random(),
                random());
  const std::string role = "journal_pw_" + std::to_string(getpid());
  static_cast<void>(admin->execute(("DROP ROLE IF EXISTS " + role).c_str()));  // none may be there
  ASSERT_TRUE(admin->execute(
      ("CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "' IN ROLE kasse_password")
          .c_str()))
      << admin->error();
  const std::string conninfo = std::string(server) + " user=" + role;
  const std::string pgpass = root + "/pgpass";
  struct Case {
    const char* what;
    std::string file;  // the password file's content; empty: no such file
    mode_t mode;
    int result;          // the code, 0 for ok
    const char* reason;  // the beginning of the failure's text
  } cases[] = {
      {"the right password", "*:*:*:" + role + ":" + password + "\n", 0600, 0, ""},
      {"a wrong password", "*:*:*:" + role + ":" + password + "x\n", 0600, journal_error_open,
       "Journal-Server nicht erreichbar: "},
      {"no password file", "", 0600, journal_error_open, "Journal-Server nicht erreichbar: "},
      // libpq passes over a file that others may read, with a warning of its own on standard
      // error, which would land on the screen: it is caught and the file named as the reason.
      {"the right password in a file that others may read", "*:*:*:" + role + ":" + password + "\n",
       0644, journal_error_open,
       "Journal-Server nicht erreichbar: Kennwort-Datei: keine Datei mit Modus 0600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(pgpass.c_str());
    if (!c.file.empty()) {
      write_host_file(pgpass, c.file);
      ASSERT_EQ(chmod(pgpass.c_str(), c.mode), 0);
    }
    ScopedVariable file("PGPASSFILE", pgpass.c_str());
    ScopedVariable no_other("PGPASSWORD", nullptr);
    Journal journal;
    testing::internal::CaptureStderr();
    kasse::Status result = journal_open_postgres(journal, conninfo.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(result.code(), c.result) << result.text();
    std::string text = result.text();
    EXPECT_EQ(text.find(password), std::string::npos) << text;
    EXPECT_EQ(text.find(conninfo), std::string::npos) << text;
    if (c.result == 0) {
      std::string user;
      pragma(*journal.connection, "SELECT current_user", &user);
      EXPECT_EQ(user, role);
    } else {
      EXPECT_EQ(text.rfind(c.reason, 0), 0u) << text;
    }
  }
  static_cast<void>(admin->execute(("DROP ROLE " + role).c_str()));  // cleaning up
}
