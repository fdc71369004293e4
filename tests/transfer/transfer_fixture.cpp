/*
 * Runs each transfer test against a SQLite or a PostgreSQL journal and gives the tests short ways
 * to write day files and read the journal back. SetUp puts the connection text into the global
 * transfer_settings, and open_transfer_journal takes no other argument that names the database.
 * The schema step therefore has to come after the settings are filled. TearDown clears them again,
 * so no later test inherits a database.
 */
#include "tests/transfer/transfer_fixture.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "transfer/transfer_settings.h"

using namespace kasse::config;
using namespace kasse::journal;
using namespace kasse::testing;
using namespace kasse::vonrumo;

std::string journal_kind_name(const ::testing::TestParamInfo<JournalKind>& info) {
  return info.param == JournalKind::sqlite ? "SQLite" : "PostgreSQL";
}

std::string postgres_test_server() {
  const char* setting = std::getenv("KASSE_PG_CONNINFO");
  return setting ? setting : "";
}

// `name` goes unquoted into the SQL, where the server folds it to lower case, but unfolded into
// the connection text; it must be a plain lower-case identifier.
std::string fresh_postgres_database(const std::string& name) {
  std::string server = postgres_test_server();
  PGconn* admin = PQconnectdb((server + " dbname=postgres").c_str());
  PQsetNoticeProcessor(
      admin, [](void*, const char*) {}, nullptr);
  EXPECT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
  // Two PQexec calls, because neither statement may run inside a transaction block, which one call
  // with both would form. FORCE ends sessions still open on the old database.
  for (const std::string& sql :
       {"DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", "CREATE DATABASE " + name}) {
    PGresult* result = PQexec(admin, sql.c_str());
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(admin);
    PQclear(result);
  }
  PQfinish(admin);
  return server + " dbname=" + name;
}

void TransferTest::SetUp() {
  ConfigTest::SetUp();
  if (GetParam() == JournalKind::postgres) {
    // The skip returns from SetUp at once; TearDown still runs.
    if (postgres_test_server().empty()) GTEST_SKIP() << "KASSE_PG_CONNINFO is not set";
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string database = "vonrumo_";
    for (char ch : name) {
      auto byte = static_cast<unsigned char>(ch);
      database += std::isalnum(byte) ? static_cast<char>(std::tolower(byte)) : '_';
    }
    // PostgreSQL cuts identifiers at 63 bytes. Of the 60 kept here the prefix takes 8, so test
    // names must differ within their first 52 characters.
    connection = fresh_postgres_database(database.substr(0, 60));
  }
  transfer_settings = TransferSettings{};
  std::snprintf(transfer_settings.connection, sizeof transfer_settings.connection, "%s",
                connection.c_str());
  // A chain's database gets its schema from the owner's step (VONRUMO.EXE /S) once.
  if (!connection.empty()) {
    Journal owner;
    ASSERT_EQ(open_transfer_journal(owner, JournalUse::owner), 0);
  }
  vat_table = VatTable{};
  vat_table.rates[1] = 1400;
  vat_table.rates[2] = 700;
  shop_settings.decimal_places = 0;
}

void TransferTest::TearDown() {
  transfer_settings = TransferSettings{};
  ConfigTest::TearDown();
}

// A failed ASSERT leaves only this helper; the calling test runs on.
void TransferTest::open(Journal& journal) { ASSERT_EQ(open_transfer_journal(journal), 0); }

JournalTotals TransferTest::day_totals(Journal& journal) {
  JournalTotals totals{};
  JournalRange range{journal_all_shops, {1991, 3, 5}, {1991, 3, 5}};
  EXPECT_EQ(journal_totals(journal, range, totals), 0);
  return totals;
}

void TransferTest::write_day(const std::string& bytes, const char* name) {
  write_host_file(data(name), bytes);
}

std::string TransferTest::read_day(const char* name) { return read_host_file(data(name)); }

std::string TransferTest::head_line(Journal& journal, std::int32_t shop) {
  std::vector<JournalChainHead> heads;
  EXPECT_EQ(journal_chain_heads(journal, shop, heads), 0);
  // The text returned matches no real head, so the caller's comparison fails too.
  if (heads.size() != 1) return "no head of shop " + std::to_string(shop);
  char text[journal_head_text_size];
  journal_head_text(heads[0], text, sizeof text);
  return text;
}

// Only the position's total is used here, as the sum; the caller hands the position itself to the
// journal.
JournalReceipt one_position_receipt(std::int32_t slot, std::int32_t number,
                                    const JournalPosition& position) {
  JournalReceipt r{};
  r.business_date = {1991, 3, 5};
  std::snprintf(r.day_file, sizeof r.day_file, "T_050391.DAT");
  r.generation = 1;
  r.slot = slot;
  r.receipt_number = number;
  std::snprintf(r.time, sizeof r.time, "0930");
  r.payment_kind = 1;
  r.text_number = 1;
  r.kind = journal_kind_transfer;
  r.position_count = 1;
  r.sum = position.total;
  std::snprintf(r.transferred_at, sizeof r.transferred_at, "1991-03-05 12:00:00");
  return r;
}
