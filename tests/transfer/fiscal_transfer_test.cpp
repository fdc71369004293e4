// The till's legal records into the journal after the day files, and their check: a till with
// receipts, a Storno, an abandoned sale, cash movements and two closings goes over whole and
// passes; a repeat takes nothing twice; a receipt whose day file is not in the journal yet waits
// with what follows; rows changed, deleted or renumbered by hand, and a closing's figure, are
// named. On SQLite and PostgreSQL alike.
#include <filesystem>
#include <string>
#include <vector>

#include "daybook/day_file.h"
#include "fiscal/fiscal_records.h"
#include "journal/journal_fiscal.h"
#include "journal/sql_connection.h"
#include "tests/fiscal/records_fixture.h"
#include "tests/transfer/transfer_fixture.h"
#include "transfer/day_transfer.h"
#include "transfer/fiscal_transfer.h"
#include "transfer/journal_check.h"
#include "transfer/transfer_settings.h"
#include "transfer/transfer_status.h"

using namespace kasse;
using namespace kasse::journal;
using namespace kasse::vonrumo;
using kasse::fiscal::FiscalRecords;
using kasse::fiscal::Kind;

namespace {

class FiscalTransfer : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    daybook::day_file_name("050391");
  }
  void TearDown() override {
    daybook::close_day_file().ignore();  // booked whole: nothing to put back
    TransferTest::TearDown();
  }
  // The till's day: 1 Anfangsbestand, 2 a receipt paid cash, 3 one by cheque with a discount,
  // 4 an abandoned sale, 5 an Entnahme, Z 1 with its difference 6, 7 the Storno of 2, Z 2 with
  // its difference 8.
  void till_day() {
    ASSERT_TRUE(daybook::create_day_file().ok());
    FiscalRecords records;
    ASSERT_TRUE(records.open("C:/DATEN/").ok());
    ASSERT_TRUE(records.record_cash_movement(Kind::anfangsbestand, fiscal_start, 10000, "").ok());
    ASSERT_EQ(book_with_record(records, TestReceipt()), 2);
    ASSERT_EQ(book_with_record(records, TestReceipt(daybook::payment_cheque, 1, -100)), 3);
    TestReceipt abandoned;
    ASSERT_TRUE(
        records.record_abandoned(fiscal_start, fiscal_end, abandoned.header, abandoned.positions)
            .ok());
    ASSERT_TRUE(records.record_cash_movement(Kind::entnahme, fiscal_end, 2000, "Privat").ok());
    std::int32_t pieces[fiscal::denomination_count] = {};
    pieces[4] = 5;  // 5 x 20 EUR
    ASSERT_TRUE(records.record_closing(fiscal_end, pieces).ok());
    ASSERT_EQ(book_with_record(records, TestReceipt(daybook::payment_cash, -1), Kind::storno, 2),
              7);
    std::int32_t none[fiscal::denomination_count] = {};
    ASSERT_TRUE(records.record_closing(fiscal_end, none).ok());
    ASSERT_TRUE(daybook::close_day_file().ok());
  }
  // The day file, then the records; the records' result.
  Status transfer(FiscalCounts& fiscal, bool day_file = true) {
    Journal journal;
    open(journal);
    TransferCounts counts;
    if (day_file) {
      EXPECT_EQ(transfer_day_file(journal, "T_050391.DAT", counts, nullptr).code(), 0);
    }
    return transfer_fiscal_records(journal, fiscal);
  }
  std::vector<std::string> check(CheckSummary& summary) {
    Journal journal;
    std::vector<std::string> lines;
    EXPECT_EQ(open_transfer_journal(journal, JournalUse::read), 0);
    EXPECT_EQ(check_journal(
                  journal, [&](const char* line) { lines.push_back(line); }, summary),
              0);
    return lines;
  }
  // Statements done by hand on the journal's database, beside the programs: whether they went.
  bool tried_by_hand(const std::string& sql) {
    std::string error;
    auto c = connection.empty()
                 ? open_sqlite_connection(data("JOURNAL.DB"), journal_bounds, error)
                 : open_postgres_connection(connection.c_str(), journal_bounds, error);
    EXPECT_TRUE(c) << error;
    return c && c->execute(sql.c_str());
  }
  void by_hand(const std::string& sql) { ASSERT_TRUE(tried_by_hand(sql)) << sql; }
  // The guard of a table dropped, as someone with the database's rights could.
  std::string drop_guards(const char* table) {
    std::string t = table;
    if (!connection.empty()) return "DROP TRIGGER " + t + "_append_only ON " + t + ";";
    return "DROP TRIGGER " + t + "_no_update; DROP TRIGGER " + t + "_no_delete;";
  }
  static bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
  }
};

TEST_P(FiscalTransfer, TillDayGoesOverWholeOnceAndPasses) {
  till_day();
  FiscalCounts fiscal;
  Status result = transfer(fiscal);
  EXPECT_TRUE(result.ok()) << result.text();
  EXPECT_TRUE(fiscal.kept);
  EXPECT_EQ(fiscal.records, 8);
  EXPECT_EQ(fiscal.closings, 2);
  EXPECT_EQ(fiscal.waiting, 0);
  EXPECT_EQ(fiscal_counts_text(fiscal), "Fiskalsätze: 8 und 2 Abschlüsse übertragen, 0 warten"_cp);

  Journal journal;
  open(journal);
  std::vector<JournalFiscalRow> rows;
  ASSERT_EQ(journal_read_fiscal(journal, 0,
                                [&](const JournalFiscalRow& row) {
                                  rows.push_back(row);
                                  return true;
                                }),
            0);
  ASSERT_EQ(rows.size(), 8u);
  // The receipts link to their rows of the day file's first generation; the abandoned sale
  // keeps its positions.
  EXPECT_EQ(rows[1].fiscal.generation, 1);
  EXPECT_EQ(rows[6].fiscal.reference, 2);
  EXPECT_EQ(rows[3].positions.size(), 2u);
  EXPECT_STREQ(rows[4].fiscal.text, "Privat");
  std::vector<JournalClosingRow> closings;
  ASSERT_EQ(journal_read_closings(journal, 0,
                                  [&](const JournalClosingRow& row) {
                                    closings.push_back(row);
                                    return true;
                                  }),
            0);
  ASSERT_EQ(closings.size(), 2u);
  EXPECT_EQ(closings[0].closing.difference, 10000 - 9808);
  EXPECT_EQ(closings[0].closing.pieces[4], 5);
  EXPECT_EQ(closings[1].closing.first_number, 7);
  journal_close(journal);

  // Again: nothing is taken twice.
  result = transfer(fiscal);
  EXPECT_TRUE(result.ok()) << result.text();
  EXPECT_EQ(fiscal.records + fiscal.closings + fiscal.waiting, 0);

  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
  EXPECT_TRUE(has_line(lines, "Fiskalsätze unversehrt: 8 Sätze und 2 Abschlüsse geprüft"_cp))
      << joined(lines);

  // The totals of the receipts the closings closed: Z 1 the two receipts, Z 2 the Storno.
  open(journal);
  JournalTotals totals;
  ASSERT_EQ(journal_closing_totals(journal, 0, 1, 1, totals), 0);
  EXPECT_EQ(totals.receipts, 2);
  EXPECT_EQ(totals.cash, 1808);
  EXPECT_EQ(totals.cheque, 1808 - 100);
  ASSERT_EQ(journal_closing_totals(journal, 0, 1, 2, totals), 0);
  EXPECT_EQ(totals.receipts, 3);
  EXPECT_EQ(totals.cash, 0);
}

// A receipt whose day file the journal does not hold yet waits with everything after it; the
// next transfer, after the day file, takes the rest.
TEST_P(FiscalTransfer, RecordsWaitForTheirReceipt) {
  till_day();
  FiscalCounts fiscal;
  Status result = transfer(fiscal, false);
  EXPECT_EQ(result.code(), transfer_noticed);
  EXPECT_EQ(result.text(), "FISKAL.DAT: Nr. 2 wartet, Bon T_050391.DAT Platz 1 nicht im Journal");
  EXPECT_EQ(fiscal.records, 1);
  EXPECT_EQ(fiscal.closings, 0);
  EXPECT_EQ(fiscal.waiting, 7 + 2);
  result = transfer(fiscal);
  EXPECT_TRUE(result.ok()) << result.text();
  EXPECT_EQ(fiscal.records, 7);
  EXPECT_EQ(fiscal.closings, 2);
  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
}

// A receipt still in flight (its booking not ended) waits for a later transfer.
TEST_P(FiscalTransfer, ReceiptInFlightWaits) {
  ASSERT_TRUE(daybook::create_day_file().ok());
  {
    FiscalRecords records;
    ASSERT_TRUE(records.open("C:/DATEN/").ok());
    ASSERT_TRUE(records.record_cash_movement(Kind::anfangsbestand, fiscal_start, 10000, "").ok());
    TestReceipt sale;
    ASSERT_TRUE(
        records.begin_receipt(Kind::beleg, 0, fiscal_start, fiscal_end, sale.header, sale.positions)
            .ok());
  }
  FiscalCounts fiscal;
  Status result = transfer(fiscal);
  EXPECT_EQ(result.code(), transfer_noticed);
  EXPECT_EQ(result.text(), "FISKAL.DAT: Nr. 2 wartet, noch nicht abgeschlossen");
  EXPECT_EQ(fiscal.records, 1);
  EXPECT_EQ(fiscal.waiting, 1);
}

// Without FISKAL.DAT nothing is done, and the check says nothing of legal records.
TEST_P(FiscalTransfer, WithoutRecordsNothingIsSaid) {
  write_day(fixture_day_file({{"0930", 1, 0, {scent}}}));
  FiscalCounts fiscal;
  EXPECT_TRUE(transfer(fiscal).ok());
  EXPECT_FALSE(fiscal.kept);
  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
  for (const std::string& line : lines) EXPECT_EQ(line.find("Fiskal"), std::string::npos) << line;
  EXPECT_EQ(summary.fiscal_rows, 0);
}

// What was changed by hand (a guard dropped first) is named.
TEST_P(FiscalTransfer, ChangesByHandAreNamed) {
  till_day();
  // Each case on the day as the till left it, transferred into a new journal.
  std::string day = read_day();
  FiscalCounts fiscal;
  struct Case {
    const char* table;
    std::string sql;
    std::vector<std::string> named;
  } cases[] = {
      {"journal_fiscal",
       "UPDATE journal_fiscal SET fiscal_number = 30 WHERE fiscal_number = 3",
       {"Filiale 0, Fiskalsatz 3 fehlt"_cp,
        "Filiale 0: Fiskalnummern nicht lückenlos ab 1: 4 statt 3"_cp}},
      {"journal_closing",
       "UPDATE journal_closing SET cash = cash + 100 WHERE z_number = 1",
       {"Filiale 0, Abschluss Z 1: verändert"_cp,
        "Filiale 0, Abschluss Z 1: Zahlen stimmen nicht mit seinen Fiskalsätzen"_cp,
        "Filiale 0, Abschluss Z 1: Zahlen stimmen nicht mit den Bons des Journals"_cp}},
      {"journal_fiscal",
       "DELETE FROM journal_fiscal WHERE fiscal_number = 5",
       {"Filiale 0, Fiskalsatz 5 fehlt"_cp,
        "Filiale 0: Fiskalnummern nicht lückenlos ab 1: 6 statt 5"_cp,
        "Filiale 0, Abschluss Z 1: Zahlen stimmen nicht mit seinen Fiskalsätzen"_cp}},
      {"journal_closing",
       "DELETE FROM journal_closing WHERE z_number = 1",
       {"Filiale 0, Abschluss Z 1 fehlt"_cp,
        "Filiale 0: Z-Nummern nicht lückenlos ab 1: 2 statt 1"_cp}},
      {"journal_receipt",
       "UPDATE journal_receipt SET receipt_sum = 1 WHERE slot = 1",
       {"Filiale 0, Fiskalsatz 2: Bon im Journal (T_050391.DAT, Platz 1) weicht ab"_cp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    write_day(day);
    if (connection.empty()) {
      for (const char* end : {"", "-wal", "-shm"})
        std::filesystem::remove(data("JOURNAL.DB") + end);
    } else {
      connection = fresh_postgres_database("vonrumo_fiscal_by_hand");
      std::snprintf(transfer_settings.connection, sizeof transfer_settings.connection, "%s",
                    connection.c_str());
      Journal owner;
      ASSERT_EQ(open_transfer_journal(owner, JournalUse::owner), 0);
    }
    ASSERT_TRUE(transfer(fiscal).ok());
    by_hand(drop_guards(c.table) + c.sql);
    CheckSummary summary;
    std::vector<std::string> lines = check(summary);
    EXPECT_TRUE(check_failed(summary));
    EXPECT_GT(summary.fiscal_findings, 0);
    for (const std::string& named : c.named) EXPECT_TRUE(has_line(lines, named)) << joined(lines);
    EXPECT_FALSE(has_line(lines, "Fiskalsätze unversehrt: 8 Sätze und 2 Abschlüsse geprüft"_cp));
  }
}

// The legal records' rows are never changed or deleted; a guard dropped by hand is named by the
// check and put back by the next opening for a transfer.
TEST_P(FiscalTransfer, GuardsRefuseChangesAndArePutBack) {
  till_day();
  FiscalCounts fiscal;
  ASSERT_TRUE(transfer(fiscal).ok());
  for (const char* sql :
       {"UPDATE journal_fiscal SET amount = 0",
        "DELETE FROM journal_fiscal WHERE fiscal_number = 8",
        "UPDATE journal_fiscal_position SET total = 0", "DELETE FROM journal_fiscal_position",
        "UPDATE journal_closing SET cash = 0", "DELETE FROM journal_closing WHERE z_number = 2"}) {
    SCOPED_TRACE(sql);
    EXPECT_FALSE(tried_by_hand(sql));
  }
  std::string guard = connection.empty() ? "journal_closing_no_update"
                                         : "journal_closing_append_only";
  by_hand(connection.empty() ? "DROP TRIGGER " + guard
                             : "DROP TRIGGER " + guard + " ON journal_closing");
  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_TRUE(check_failed(summary));
  EXPECT_TRUE(has_line(lines, "Schutz des Journals fehlt: " + guard)) << joined(lines);
  Journal journal;
  open(journal);
  ASSERT_EQ(journal.restored_guards, std::vector<std::string>{guard});
  journal_close(journal);
  EXPECT_FALSE(tried_by_hand("UPDATE journal_closing SET cash = 0"));
  lines = check(summary);
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
}

// A journal made before the legal records' tables keeps working; the owner's step adds them
// (on SQLite every transfer is it), and then the records go over.
TEST_P(FiscalTransfer, JournalWithoutTheTablesKeepsWorking) {
  {
    Journal journal;
    open(journal);
  }
  by_hand(
      "DROP TABLE journal_fiscal_position; DROP TABLE journal_fiscal; DROP TABLE journal_closing;");
  till_day();
  FiscalCounts fiscal;
  if (!connection.empty()) {
    // A shop's use of the server's journal: the receipts go over, the records wait for /S.
    Status result = transfer(fiscal);
    EXPECT_EQ(result.code(), transfer_noticed);
    EXPECT_NE(result.text().find("VONRUMO.EXE /S"), std::string::npos) << result.text();
    EXPECT_EQ(fiscal.waiting, 10);
    CheckSummary summary;
    std::vector<std::string> lines = check(summary);
    EXPECT_FALSE(check_failed(summary)) << joined(lines);
    Journal owner;
    ASSERT_EQ(open_transfer_journal(owner, JournalUse::owner), 0);
    EXPECT_TRUE(owner.fiscal_tables);
  }
  Status result = transfer(fiscal, connection.empty());
  EXPECT_TRUE(result.ok()) << result.text();
  EXPECT_EQ(fiscal.records, 8);
  EXPECT_EQ(fiscal.closings, 2);
  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
}

INSTANTIATE_TEST_SUITE_P(Journals, FiscalTransfer,
                         ::testing::Values(JournalKind::sqlite, JournalKind::postgres),
                         journal_kind_name);

}  // namespace
