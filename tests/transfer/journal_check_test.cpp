// The check of the journal as an auditor relies on it: read only (a missing journal is a
// finding, an archive in a read-only directory is checked as it stands), the heads of the
// chains noted on paper, the append-only guards, and each receipt of a day file against the
// journal's; on PostgreSQL the owner's step and a shop that may insert and read only.
#include <libpq-fe.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "journal/sql_connection.h"
#include "journal/stock_movements.h"
#include "tests/support/permissions_bind.h"
#include "tests/transfer/transfer_fixture.h"
#include "transfer/day_transfer.h"
#include "transfer/journal_check.h"
#include "transfer/transfer_settings.h"

using namespace kasse::platform;
using namespace kasse::journal;
using namespace kasse::testing;
using namespace kasse::vonrumo;

namespace {

class JournalCheck : public TransferTest {
 protected:
  void TearDown() override {
    transfer_fault = nullptr;
    ::chmod((root + "/DATEN").c_str(), 0755);
    TransferTest::TearDown();
  }
  // The transfer's code (transfer_ok when it worked).
  int transfer(Journal& journal, const char* name = "T_050391.DAT") {
    TransferCounts counts;
    kasse::Status result = transfer_day_file(journal, name, counts, nullptr);
    EXPECT_NE(result.code(), transfer_refused) << result.text();
    return result.code();
  }
  // The check on the journal opened read only; its lines.
  std::vector<std::string> check(CheckSummary& summary,
                                 const std::vector<JournalNotedHead>& noted = {}) {
    Journal journal;
    std::vector<std::string> lines;
    EXPECT_EQ(open_transfer_journal(journal, JournalUse::read), 0);
    EXPECT_EQ(check_journal(
                  journal, [&](const char* line) { lines.push_back(line); }, summary, noted),
              0);
    return lines;
  }
  // A connection of its own to the case's database, for what is done by hand.
  std::unique_ptr<SqlConnection> raw() {
    std::string error;
    auto c = connection.empty()
                 ? open_sqlite_connection(data("JOURNAL.DB"), journal_bounds, error)
                 : open_postgres_connection(connection.c_str(), journal_bounds, error);
    EXPECT_TRUE(c) << error;
    return c;
  }
  JournalNotedHead noted_head(Journal& journal) {
    JournalNotedHead head{};
    EXPECT_TRUE(journal_noted_head(head_line(journal).c_str(), head)) << head_line(journal);
    return head;
  }
  bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
};

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace

// Read only, the journal is never made: SQLite's file is not created, a server's schema is not,
// and either is a finding for the check.
TEST_P(JournalCheck, MissingJournalIsAFindingAndStaysMissing) {
  if (!connection.empty()) {
    // A database the owner's step has not been run on.
    connection = fresh_postgres_database("vonrumo_check_missing_" + std::to_string(::getpid()));
    std::snprintf(transfer_settings.connection, sizeof transfer_settings.connection, "%s",
                  connection.c_str());
  }
  Journal journal;
  kasse::Status result = open_transfer_journal(journal, JournalUse::read);
  if (connection.empty()) {
    EXPECT_EQ(result.code(), journal_error_missing);
    EXPECT_EQ(result.text(), "Journal C:/DATEN/JOURNAL.DB nicht vorhanden");
    EXPECT_EQ(result.path(), "C:/DATEN/JOURNAL.DB");
    EXPECT_FALSE(host_file_exists(data("JOURNAL.DB")));
    return;
  }
  EXPECT_EQ(result.code(), journal_error_schema);
  EXPECT_EQ(result.text(), "Journal ohne Tabelle journal_receipt");
  // A shop's transfer does not make it either: it names the owner's step.
  result = open_transfer_journal(journal, JournalUse::transfer);
  EXPECT_EQ(result.code(), journal_error_schema);
  EXPECT_NE(result.text().find("VONRUMO.EXE /S"), std::string::npos) << result.text();
  ASSERT_EQ(open_transfer_journal(journal, JournalUse::owner), 0);
  EXPECT_EQ(open_transfer_journal(journal, JournalUse::read), 0);
}

// An archived journal in a directory in which nothing can be written is checked as it stands.
TEST_P(JournalCheck, ReadOnlyDataDirectoryIsChecked) {
  if (!connection.empty()) GTEST_SKIP() << "a directory of the shop's SQLite journal";
  write_day(fixture_day_file({{"0930", 1, 0, {scent, bread}}, {"1015", 2, 0, {bread}}}));
  {
    Journal journal;
    open(journal);
    transfer(journal);
  }
  ASSERT_EQ(::chmod(data("JOURNAL.DB").c_str(), 0444), 0);
  ASSERT_EQ(::chmod((root + "/DATEN").c_str(), 0555), 0);
  PermissionsBind binding;
  ASSERT_TRUE(binding.ok());
  // The directory takes no file now, for this test as for a shop's user.
  EXPECT_FALSE(dos_make_directory("C:/DATEN/PROBE"));
  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
  EXPECT_EQ(summary.receipts, 2);
  EXPECT_EQ(summary.day_files, 1);
  EXPECT_FALSE(host_file_exists(data("JOURNAL.DB-shm")));
}

// A head noted on paper shows what the chain alone cannot: its tail cut off, or rows replaced by
// others with their hashes computed anew.
TEST_P(JournalCheck, NotedHeadShowsACutOffOrRewrittenChain) {
  write_day(fixture_day_file({{"0930", 1, 0, {scent, bread}}, {"1015", 2, 0, {bread}}}));
  Journal journal;
  open(journal);
  transfer(journal);
  JournalNotedHead head = noted_head(journal);
  EXPECT_EQ(head.sequence, 2);
  EXPECT_EQ(head.receipts, 2);
  CheckSummary summary;
  std::vector<std::string> lines = check(summary, {head});
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
  char text[journal_head_text_size];
  journal_noted_head_text(head, text, sizeof text);
  EXPECT_TRUE(has_line(lines, std::string(text) + ": in der Kette")) << joined(lines);

  // The last receipt taken out and a made-up one appended in its place with its hash computed:
  // the chain is whole, only the noted head tells.
  auto intruder = raw();
  ASSERT_TRUE(intruder->execute(
      connection.empty() ? "PRAGMA foreign_keys=OFF; DROP TRIGGER journal_position_no_delete;"
                           "DROP TRIGGER journal_receipt_no_delete;"
                           "DELETE FROM journal_position WHERE sequence_number = 2;"
                           "DELETE FROM journal_receipt WHERE sequence_number = 2;"
                         : "SET session_replication_role = replica;"
                           "DELETE FROM journal_position WHERE sequence_number = 2;"
                           "DELETE FROM journal_receipt WHERE sequence_number = 2;"))
      << intruder->error();
  intruder.reset();
  lines = check(summary, {head});
  EXPECT_TRUE(summary.chain_intact) << joined(lines);
  EXPECT_EQ(summary.heads_lost, 1);
  EXPECT_TRUE(check_failed(summary));
  EXPECT_TRUE(has_line(lines, std::string(text) + ": NICHT in der Kette")) << joined(lines);
  // The verdict does not call the journal whole when rows went that only the head shows.
  EXPECT_TRUE(has_line(lines, "Journal NICHT unversehrt: 1 Befund(e) in 1 Bons")) << joined(lines);

  JournalPosition made_up_position{};
  made_up_position.price = made_up_position.total = 1;
  made_up_position.quantity = 1;
  made_up_position.vat_key = '0';
  JournalReceipt made_up = one_position_receipt(4, 2, made_up_position);
  Journal forger;
  open(forger);
  ASSERT_EQ(journal_append(forger, made_up, &made_up_position), 0);
  EXPECT_EQ(made_up.sequence, 2);
  lines = check(summary, {head});
  EXPECT_TRUE(summary.chain_intact) << joined(lines);
  EXPECT_EQ(summary.heads_lost, 1) << joined(lines);
  EXPECT_TRUE(has_line(lines, std::string(text) + ": NICHT in der Kette")) << joined(lines);
}

// A guard dropped by hand is a finding; the next transfer puts it back and the journal keeps a
// note of it, which the check shows from then on.
TEST_P(JournalCheck, MissingGuardIsFoundAndItsRestoringRecorded) {
  write_day(fixture_day_file({{"0930", 1, 0, {scent}}}));
  Journal journal;
  open(journal);
  transfer(journal);
  journal_close(journal);
  const char* guard = connection.empty() ? "journal_receipt_no_update"
                                         : "journal_receipt_append_only";
  auto intruder = raw();
  ASSERT_TRUE(intruder->execute(
      connection.empty() ? "DROP TRIGGER journal_receipt_no_update"
                         : "DROP TRIGGER journal_receipt_append_only ON journal_receipt"))
      << intruder->error();
  intruder.reset();
  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_EQ(summary.missing_guards, 1);
  EXPECT_TRUE(check_failed(summary));
  EXPECT_TRUE(has_line(lines, std::string("Schutz des Journals fehlt: ") + guard)) << joined(lines);

  open(journal);
  ASSERT_EQ(journal.restored_guards.size(), 1u);
  EXPECT_EQ(journal.restored_guards[0], guard);
  journal_close(journal);
  lines = check(summary);
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
  std::string note = std::string(" Filiale 0: Schutz ") + guard + " fehlte, wieder angelegt";
  bool noted = false;
  for (const std::string& line : lines)
    noted |= line.rfind("Vermerk: ", 0) == 0 && line.ends_with(note);
  EXPECT_TRUE(noted) << joined(lines);
  // Put back once: the next opening finds nothing missing.
  open(journal);
  EXPECT_TRUE(journal.restored_guards.empty());
}

// Each receipt the journal holds that the file no longer holds so is named where it stands; two
// positions exchanged are one finding, of their receipt.
TEST_P(JournalCheck, ChangedOrExchangedPositionsAreNamedByTheirReceipt) {
  write_day(fixture_day_file({{"0930", 1, 0, {scent, bread}}, {"1015", 2, 0, {bread}}}));
  Journal journal;
  open(journal);
  transfer(journal);
  FixturePosition dearer = bread;
  dearer.price = 36;
  dearer.total = 108;
  struct Case {
    const char* what;
    std::vector<FixtureReceipt> receipts;
    const char* finding;
  };
  const Case cases[] = {
      {"a price changed",
       {{"0930", 1, 0, {marked(scent), marked(bread)}}, {"1015", 2, 0, {marked(dearer)}}},
       "T_050391.DAT, Bon 2 (Platz 4): Journal weicht von der Tages-Datei ab"},
      {"two positions exchanged",
       {{"0930", 1, 0, {marked(bread), marked(scent)}}, {"1015", 2, 0, {marked(bread)}}},
       "T_050391.DAT, Bon 1 (Platz 1): Journal weicht von der Tages-Datei ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_day(fixture_day_file(c.receipts, 3));
    CheckSummary summary;
    std::vector<std::string> lines = check(summary);
    EXPECT_EQ(summary.differences, 1);
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.finding) << joined(lines);
    EXPECT_EQ(lines[1], "Journal unversehrt: 2 Bons in 1 Filiale(n) geprüft"_cp) << joined(lines);
  }
}

// The journal committed, the markers not yet written: the check says the transfer is not done
// and the next one ends it, not that the figures differ.
TEST_P(JournalCheck, InterruptedTransferIsNamedAsSuch) {
  write_day(fixture_day_file({{"0930", 1, 0, {scent, bread}}, {"1015", 2, 0, {bread}}}));
  Journal journal;
  open(journal);
  for (TransferStep step : {TransferStep::marker_write, TransferStep::count_write}) {
    transfer_fault = [step](TransferStep s) { return s == step; };
    EXPECT_EQ(transfer(journal), transfer_failed);
    transfer_fault = nullptr;
    CheckSummary summary;
    std::vector<std::string> lines = check(summary);
    EXPECT_EQ(summary.incomplete, 1);
    EXPECT_EQ(summary.differences, 0);
    EXPECT_FALSE(check_failed(summary));
    EXPECT_EQ(lines[0],
              "T_050391.DAT: Übertragung unvollständig, wird beim nächsten Lauf beendet"_cp)
        << joined(lines);
  }
  EXPECT_EQ(transfer(journal), transfer_ok);
  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_EQ(summary.incomplete, 0) << joined(lines);
}

// A chain's server: the owner makes the schema once; a shop that may insert and read only
// transfers and checks, and can neither change, delete nor drop anything, nor put a guard back.
TEST_P(JournalCheck, ShopOnTheServerInsertsAndReadsOnly) {
  if (connection.empty()) GTEST_SKIP() << "PostgreSQL only";
  std::string role = "vonrumo_shop_" + std::to_string(::getpid());
  auto owner = raw();
  // The grants as the README shows them.
  ASSERT_TRUE(owner->execute(("DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role +
                              " LOGIN; GRANT USAGE ON SCHEMA public TO " + role +
                              "; GRANT SELECT, INSERT ON journal_receipt, journal_position,"
                              " journal_event, journal_installation TO " +
                              role)
                                 .c_str()))
      << owner->error();
  std::string shop_connection = connection + " user=" + role;
  std::snprintf(transfer_settings.connection, sizeof transfer_settings.connection, "%s",
                shop_connection.c_str());
  write_day(fixture_day_file({{"0930", 1, 0, {scent, bread}}}));
  {
    Journal journal;
    open(journal);
    EXPECT_EQ(transfer(journal), transfer_ok);
  }
  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
  {
    std::string error;
    auto shop = open_postgres_connection(shop_connection.c_str(), journal_bounds, error);
    ASSERT_TRUE(shop) << error;
    for (const char* sql :
         {"UPDATE journal_position SET total = 0", "DELETE FROM journal_receipt",
          "TRUNCATE journal_event", "DELETE FROM journal_installation",
          "UPDATE journal_installation SET installation = ''",
          "DROP TRIGGER journal_receipt_append_only ON journal_receipt",
          "DROP TABLE journal_position", "ALTER TABLE journal_receipt DISABLE TRIGGER ALL",
          "SET session_replication_role = replica"}) {
      SCOPED_TRACE(sql);
      EXPECT_FALSE(shop->execute(sql));
    }
  }
  // A guard gone: the shop cannot put it back and names the owner's step.
  ASSERT_TRUE(owner->execute("DROP TRIGGER journal_receipt_append_only ON journal_receipt"));
  Journal journal;
  kasse::Status opened = open_transfer_journal(journal);
  EXPECT_EQ(opened.code(), journal_error_schema);
  EXPECT_NE(opened.text().find("VONRUMO.EXE /S"), std::string::npos) << opened.text();
  // The owner's step puts it back and notes it.
  transfer_settings.connection[0] = 0;
  std::snprintf(transfer_settings.connection, sizeof transfer_settings.connection, "%s",
                connection.c_str());
  ASSERT_EQ(open_transfer_journal(journal, JournalUse::owner), 0);
  ASSERT_EQ(journal.restored_guards.size(), 1u);
  journal_close(journal);
  static_cast<void>(
      owner->execute(("DROP OWNED BY " + role + "; DROP ROLE " + role).c_str()));  // cleaning up
}

// The stock movements' chain is walked as the receipts' is: goods in and a sale taken over pass,
// a guard of theirs dropped, a row changed, deleted or put in by hand is named and fails the
// check. A journal without movements says nothing of them (the test above's exact lines).
TEST_P(JournalCheck, StockMovementsAreCheckedAsTheReceiptsAre) {
  write_day(fixture_day_file({{"0930", 1, 0, {scent}}}));
  Journal journal;
  open(journal);
  transfer(journal);
  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  for (const std::string& line : lines) EXPECT_EQ(line.find("Lagerbewegung"), std::string::npos);

  auto movement = [](std::int32_t record, std::int16_t kind, std::int64_t quantity) {
    StockMovement m{};
    m.record_number = record;
    std::snprintf(m.article_number, sizeof m.article_number, "%04d", static_cast<int>(record));
    m.kind = kind;
    m.quantity = quantity;
    std::strcpy(m.document, "LS 17");
    std::strcpy(m.booked_at, "1991-03-05 08:00:00");
    m.stock_after = quantity;
    return m;
  };
  StockChain chain;
  ASSERT_EQ(stock_begin(journal, 0, chain), 0);
  StockMovement in1 = movement(1, 1, 5000), in2 = movement(2, 1, 2000),
                sold = movement(1, 2, -1000);
  ASSERT_EQ(stock_append(journal, chain, in1), 0);
  ASSERT_EQ(stock_append(journal, chain, in2), 0);
  StockSaleKey key{0, "T_050391.DAT", 1, 1, 1};
  ASSERT_EQ(stock_append_sale(journal, chain, key, sold), 0);
  ASSERT_EQ(journal_commit(journal), 0);
  journal_close(journal);
  lines = check(summary);
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
  EXPECT_EQ(summary.stock_movements, 3);
  EXPECT_TRUE(has_line(lines, "Lagerbewegungen unversehrt: 3 in 1 Filiale(n) geprüft"_cp))
      << joined(lines);

  bool sqlite = connection.empty();
  struct Case {
    const char* guard;  // dropped first, then put back by the next opening for writing
    std::string tamper, undo;
    const char* finding;
  };
  const Case cases[] = {
      {sqlite ? "stock_movement_no_update" : "stock_movement_append_only",
       "UPDATE stock_movement SET quantity = 2500 WHERE sequence_number = 2",
       "UPDATE stock_movement SET quantity = 2000 WHERE sequence_number = 2",
       "Filiale 0, Lagerbewegung 2: verändert"_cp},
      {sqlite ? "stock_movement_no_delete" : "stock_movement_append_only",
       "CREATE TABLE kept AS SELECT * FROM stock_movement WHERE sequence_number = 2;"
       "DELETE FROM stock_movement WHERE sequence_number = 2",
       "INSERT INTO stock_movement SELECT * FROM kept; DROP TABLE kept",
       "Filiale 0, Lagerbewegung 2 fehlt"},
      {nullptr,
       "INSERT INTO stock_movement SELECT shop, 4, record_number, article_number, movement_kind,"
       " quantity, unit_price, movement_value, document, reason, booked_at, stock_after,"
       " row_hash, previous_hash FROM stock_movement WHERE sequence_number = 1",
       "", "Filiale 0, Lagerbewegung 4: eingefügt"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finding);
    auto intruder = raw();
    if (c.guard != nullptr) {
      std::string drop = std::string("DROP TRIGGER ") + c.guard +
                         (sqlite ? "" : " ON stock_movement");
      ASSERT_TRUE(intruder->execute(drop.c_str())) << intruder->error();
      lines = check(summary);
      EXPECT_EQ(summary.missing_guards, 1);
      EXPECT_TRUE(check_failed(summary));
      EXPECT_TRUE(has_line(lines, std::string("Schutz des Journals fehlt: ") + c.guard))
          << joined(lines);
    }
    ASSERT_TRUE(intruder->execute(c.tamper.c_str())) << intruder->error();
    lines = check(summary);
    EXPECT_TRUE(check_failed(summary));
    EXPECT_EQ(summary.stock_findings, 1);
    EXPECT_TRUE(has_line(lines, c.finding)) << joined(lines);
    EXPECT_TRUE(has_line(lines, "Lagerbewegungen NICHT unversehrt: 1 Befund(e) in " +
                                    std::to_string(summary.stock_movements) + " Bewegungen"))
        << joined(lines);
    if (c.undo.empty()) continue;
    ASSERT_TRUE(intruder->execute(c.undo.c_str())) << intruder->error();
    intruder.reset();
    open(journal);
    EXPECT_EQ(journal.restored_guards, std::vector<std::string>{c.guard});
    journal_close(journal);
    lines = check(summary);
    EXPECT_FALSE(check_failed(summary)) << joined(lines);
  }
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalCheck,
                         ::testing::Values(JournalKind::sqlite, JournalKind::postgres),
                         journal_kind_name);
