#include "tests/journal/journal_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "toolkit/text.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::journal;
using namespace kasse::testing;

namespace {

const char* const sqlite_journal = "C:/DATEN/JOURNAL.DB";

// size is that of the whole field; one byte of it is kept for the terminator.
void copy_text(char* field, int size, const std::string& text) {
  copy_cut(field, text.c_str(), size - 1);
}

}  // namespace

std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

void PrintTo(Backend backend, std::ostream* out) {
  *out << (backend == Backend::sqlite ? "SQLite" : "PostgreSQL");
}

// An empty variable counts as unset; null makes SetUp skip the test.
const char* test_server_conninfo() {
  const char* conninfo = std::getenv("KASSE_PG_CONNINFO");
  return conninfo != nullptr && conninfo[0] != 0 ? conninfo : nullptr;
}

void JournalTest::SetUp() {
  ShopDirectory::SetUp();
  if (GetParam() == Backend::sqlite) {
    ASSERT_TRUE(dos_make_directory("C:/DATEN"));
    return;
  }
  const char* server = test_server_conninfo();
  if (server == nullptr)
    GTEST_SKIP() << "no PostgreSQL server: KASSE_PG_CONNINFO is not set (scripts/test starts "
                    "one and sets it)";
  static int counter = 0;
  schema = "journal_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  std::string error;
  auto admin = open_postgres_connection(server, journal_bounds, error);
  ASSERT_TRUE(admin) << error;
  ASSERT_TRUE(admin->execute(("CREATE SCHEMA " + schema).c_str())) << admin->error();
  conninfo = std::string(server) + " options='-csearch_path=" + schema + "'";
}

// The journal is closed first: a transaction still open on it could hold locks that DROP SCHEMA
// would wait for.
void JournalTest::TearDown() {
  journal_close(journal);
  drop_schema();
  ShopDirectory::TearDown();
}

void JournalTest::drop_schema() {
  if (schema.empty()) return;
  std::string error;
  auto admin = open_postgres_connection(test_server_conninfo(), journal_bounds, error);
  // Cleaning up: a schema left behind harms no other case (each has its own).
  if (admin) static_cast<void>(admin->execute(("DROP SCHEMA " + schema + " CASCADE").c_str()));
  schema.clear();
}

kasse::Status JournalTest::open(Journal& j) {
  kasse::Status result = GetParam() == Backend::sqlite ? journal_open_sqlite(j, sqlite_journal)
                                                       : journal_open_postgres(j, conninfo.c_str());
  if (!result.ok()) return result;
  return journal_create_schema(j);
}

std::unique_ptr<SqlConnection> JournalTest::raw() {
  std::string error;
  auto connection = GetParam() == Backend::sqlite
                        ? open_sqlite_connection(host_path(sqlite_journal), journal_bounds, error)
                        : open_postgres_connection(conninfo.c_str(), journal_bounds, error);
  EXPECT_TRUE(connection) << error;
  return connection;
}

bool JournalTest::raw_execute(const std::string& sql, std::string* error) {
  auto connection = raw();
  if (!connection) return false;
  bool ok = connection->execute(sql.c_str());
  if (error != nullptr) *error = connection->error();
  return ok;
}

void JournalTest::lift_guards(SqlConnection& connection) {
  bool ok = connection.dialect() == SqlDialect::sqlite
                ? connection.execute("PRAGMA foreign_keys=OFF;"
                                     "DROP TRIGGER IF EXISTS journal_receipt_no_update;"
                                     "DROP TRIGGER IF EXISTS journal_receipt_no_delete;"
                                     "DROP TRIGGER IF EXISTS journal_position_no_update;"
                                     "DROP TRIGGER IF EXISTS journal_position_no_delete;")
                : connection.execute("SET session_replication_role = replica");
  ASSERT_TRUE(ok) << connection.error();
}

std::int64_t JournalTest::raw_count(const std::string& sql) {
  static int id = 1000;
  auto connection = raw();
  // Stays -1 if the query fails, so an error cannot pass for an empty table.
  std::int64_t count = -1;
  SqlRowVisitor first = [&](const SqlRow& row) {
    row.integer(0, count);
    return false;
  };
  EXPECT_TRUE(connection && connection->run(++id, sql.c_str(), nullptr, 0, &first))
      << (connection ? connection->error() : "");
  return count;
}

JournalReceipt test_receipt(std::int32_t shop, const char* day_file, std::int32_t slot, int n,
                            int seed, std::vector<JournalPosition>& positions) {
  JournalReceipt r{};
  r.shop = shop;
  EXPECT_TRUE(journal_date_from_day_file(day_file, r.business_date)) << day_file;
  copy_text(r.day_file, journal_day_file_size, day_file);
  r.generation = 1;
  r.slot = slot;
  r.receipt_number = seed;
  copy_text(r.time, journal_time_size, std::to_string(1000 + seed % 1000));
  r.payment_kind = static_cast<std::int16_t>(1 + seed % 2);
  r.text_number = static_cast<std::int16_t>(1 + seed % 5);
  r.quantity_decimals = 2;
  r.kind = journal_kind_transfer;
  r.position_count = static_cast<std::int16_t>(n);
  copy_text(r.transferred_at, journal_stamp_size, "2026-12-24 10:00:00");
  positions.assign(static_cast<std::size_t>(n), JournalPosition{});
  for (int i = 0; i < n; ++i) {
    JournalPosition& p = positions[static_cast<std::size_t>(i)];
    copy_text(p.article_number, journal_article_size, "A" + std::to_string(seed * 100 + i));
    // "Müsli Nr. n" in CP437.
    copy_text(p.description, journal_description_size, "M\x81sli Nr. " + std::to_string(i + 1));
    p.price = 100 * (i + 1) + seed;
    p.quantity = 100;
    p.total = p.price;
    p.discount_share = -(i + 1);
    p.vat_key = '1';
    p.vat_rate = 700;
    p.vat = p.total * 7 / 107;
    p.discount_vat = 0;
    r.sum += p.total;
    r.discount += p.discount_share;
  }
  return r;
}

void append_receipts(Journal& journal, std::int32_t shop, const char* day_file, int count) {
  for (int k = 0; k < count; ++k) {
    std::vector<JournalPosition> positions;
    JournalReceipt r = test_receipt(shop, day_file, 1 + 4 * k, 3, k + 1, positions);
    ASSERT_EQ(journal_append(journal, r, positions.data()), 0);
  }
}

std::vector<JournalChainRow> chain_of(Journal& journal, std::int32_t shop) {
  std::vector<JournalChainRow> rows;
  EXPECT_EQ(journal_read_chain(journal, shop,
                               [&](const JournalChainRow& row) {
                                 rows.push_back(row);
                                 return true;
                               }),
            0);
  return rows;
}

std::int64_t backend_of(Journal& journal) {
  std::int64_t backend = 0;
  SqlRowVisitor read_pid = [&](const SqlRow& row) {
    row.integer(0, backend);
    return false;
  };
  EXPECT_TRUE(journal.connection->run(900, "SELECT pg_backend_pid()", nullptr, 0, &read_pid))
      << journal.connection->error();
  return backend;
}

// Called before a step with false, which counts it, and after it with true. The test for equality
// lets one step fail and later ones through; fail_at_ 0 matches none, as the count is then at
// least 1.
bool FailingConnection::counted(bool done) {
  if (!done) ++steps_;
  return steps_ == fail_at_ && after_ == done;
}

bool FailingConnection::injected() {
  return fail(after_ ? "injected failure after the step" : "injected failure");
}

bool FailingConnection::execute(const char* script) {
  if (!inner_->execute(script)) return fail(inner_->error(), inner_->failure());
  succeed();
  return true;
}

// With after_ set the inner step is carried out and still reported as failed, like a commit whose
// answer is lost.
template <typename Step>
bool FailingConnection::forward(Step step) {
  if (counted(false)) return injected();
  if (!step()) return fail(inner_->error(), inner_->failure());
  if (counted(true)) return injected();
  succeed();
  return true;
}

bool FailingConnection::run(int id, const char* sql, const SqlValue* values, int count,
                            const SqlRowVisitor* each_row) {
  return forward([&] { return inner_->run(id, sql, values, count, each_row); });
}

bool FailingConnection::send(int id, const char* sql, const SqlValue* values, int count) {
  return forward([&] { return inner_->send(id, sql, values, count); });
}

bool FailingConnection::begin() {
  return forward([&] { return inner_->begin(); });
}

bool FailingConnection::commit() {
  return forward([&] { return inner_->commit(); });
}

// Not counted and never made to fail, so cleaning up after an injected failure reaches the real
// connection.
bool FailingConnection::rollback() {
  if (!inner_->rollback()) return fail(inner_->error(), inner_->failure());
  succeed();
  return true;
}
