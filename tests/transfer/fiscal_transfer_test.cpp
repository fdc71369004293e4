// The till's legal records into the journal after the day files, and their check: a till with
// receipts, a Storno, an abandoned sale, cash movements and two closings goes over whole and
// passes; a repeat takes nothing twice; a receipt whose day file is not in the journal yet waits
// with what follows; rows changed, deleted or renumbered by hand, and a closing's figure, are
// named; the signing device's answers go over with them, each once, and their check passes a day
// the simulator signed and names a changed signature, changed process data and a deleted answer.
// On SQLite and PostgreSQL alike.
#include <filesystem>
#include <string>
#include <vector>

#include "daybook/day_file.h"
#include "fiscal/fiscal_records.h"
#include "journal/journal_fiscal.h"
#include "journal/journal_tse.h"
#include "journal/sql_connection.h"
#include "tests/fiscal/records_fixture.h"
#include "tests/transfer/transfer_fixture.h"
#include "transfer/day_transfer.h"
#include "transfer/fiscal_transfer.h"
#include "transfer/journal_check.h"
#include "transfer/transfer_settings.h"
#include "transfer/transfer_status.h"
#include "tse/simulator.h"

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
  // till_day signed by the simulator: every transaction and closing, but 4 (the abandoned sale),
  // whose device transaction was started and then failed; then a device transaction finished at
  // a later start for a sale cut off before its record. Device numbers: the records' 1 to 8,
  // 9 and 10 the closings, 11 the late one.
  void sign_till_day() {
    Result<std::unique_ptr<tse::Simulator>> device = tse::Simulator::open("C:/DATEN/TSE/");
    ASSERT_TRUE(device.ok()) << device.status().text();
    FiscalRecords records;
    ASSERT_TRUE(records.open("C:/DATEN/").ok());
    auto sign = [&](fiscal::TseOwner owner, std::int32_t number, bool fail) {
      const tse::TransactionData data{"KASSE-0001", "Kassenbeleg-V1",
                                      "Beleg^8.08_0.00_0.00_0.00_0.00^8.08:Bar"};
      Result<tse::Answer> started = device.value()->start_transaction(data, 1000);
      ASSERT_TRUE(started.ok()) << started.status().text();
      fiscal::TseRecord r;
      r.present = true;
      r.recorded = fiscal_end;
      r.transaction_number = started.value().transaction_number;
      if (fail) {
        r.failed = true;
        r.error = "TSE: nicht erreichbar";
      } else {
        Result<tse::Answer> a = device.value()->finish_transaction(r.transaction_number, data,
                                                                   1000);
        ASSERT_TRUE(a.ok()) << a.status().text();
        r.start_time = a.value().start_time;
        r.log_time = a.value().log_time;
        r.signature_counter = a.value().signature_counter;
        r.serial_number = a.value().serial_number;
        r.signature_algorithm = a.value().signature_algorithm;
        r.time_format = a.value().time_format;
        r.signature = a.value().signature;
        r.client_id = data.client_id;
        r.process_type = data.process_type;
        r.process_data = data.process_data;
        r.public_key = a.value().public_key;
      }
      Status stored = records.record_tse(owner, number, r);
      ASSERT_TRUE(stored.ok()) << stored.text();
    };
    for (std::int32_t n = 1; n <= 8; ++n) sign(fiscal::TseOwner::transaction, n, n == 4);
    for (std::int32_t z = 1; z <= 2; ++z) sign(fiscal::TseOwner::closing, z, false);
    sign(fiscal::TseOwner::late, 0, false);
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

// A day signed by the device: its answers go over with their records, once, and pass the check.
TEST_P(FiscalTransfer, SignedDayGoesOverAndPasses) {
  till_day();
  sign_till_day();
  FiscalCounts fiscal;
  Status result = transfer(fiscal);
  EXPECT_TRUE(result.ok()) << result.text();
  EXPECT_EQ(fiscal.answers, 11);
  EXPECT_EQ(fiscal_counts_text(fiscal),
            "Fiskalsätze: 8 und 2 Abschlüsse übertragen, 0 warten; 11 TSE-Antworten"_cp);
  result = transfer(fiscal);
  EXPECT_TRUE(result.ok()) << result.text();
  EXPECT_EQ(fiscal.answers, 0);

  Journal journal;
  open(journal);
  std::vector<JournalTse> answers;
  ASSERT_EQ(journal_read_tse(journal, 0,
                             [&](const JournalTseRow& row) {
                               EXPECT_TRUE(row.well_formed);
                               answers.push_back(row.tse);
                               return true;
                             }),
            0);
  ASSERT_EQ(answers.size(), 11u);
  EXPECT_EQ(answers[3].failed, 1);
  EXPECT_STREQ(answers[3].error, "TSE: nicht erreichbar");
  EXPECT_EQ(answers[8].owner, journal_tse_closing);
  EXPECT_EQ(answers[10].owner, journal_tse_late);
  EXPECT_EQ(answers[10].transaction_number, 11);
  std::vector<JournalTseKey> keys;
  ASSERT_EQ(journal_read_tse_keys(journal, 0, keys), 0);
  EXPECT_EQ(keys.size(), 1u);
  journal_close(journal);

  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
  EXPECT_EQ(summary.tse_answers, 11);
  EXPECT_TRUE(has_line(lines, "TSE-Antworten unversehrt: 10 Signaturen gültig, 1 ohne TSE"_cp))
      << joined(lines);
}

// An answer that reaches FISKAL.DAT after its record went into the journal follows with the
// next transfer.
TEST_P(FiscalTransfer, LaterAnswerFollows) {
  till_day();
  FiscalCounts fiscal;
  ASSERT_TRUE(transfer(fiscal).ok());
  EXPECT_EQ(fiscal.answers, 0);
  sign_till_day();
  Status result = transfer(fiscal);
  EXPECT_TRUE(result.ok()) << result.text();
  EXPECT_EQ(fiscal.records, 0);
  EXPECT_EQ(fiscal.answers, 11);
  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
}

// A changed signature byte, changed process data, a deleted answer: each named by its record.
TEST_P(FiscalTransfer, ChangedAnswersAreNamed) {
  till_day();
  sign_till_day();
  std::string day = read_day();
  FiscalCounts fiscal;
  // The second hex digit of the signature of record 2 turned into another.
  const std::string flip_signature =
      "UPDATE journal_tse SET signature = substr(signature, 1, 1) ||"
      " CASE WHEN substr(signature, 2, 1) = '0' THEN '1' ELSE '0' END || substr(signature, 3)"
      " WHERE owner = 1 AND owner_number = 2";
  struct Case {
    std::string sql;
    std::vector<std::string> named;
  } cases[] = {
      {flip_signature,
       {"Filiale 0, TSE-Antwort 2: verändert"_cp,
        "Filiale 0, Fiskalsatz 2: Signatur ungültig: passt nicht zu den Daten"_cp}},
      {"UPDATE journal_tse SET process_data = replace(process_data, '8.08:Bar', '0.08:Bar')"
       " WHERE owner = 2 AND owner_number = 1",
       {"Filiale 0, TSE-Antwort 9: verändert"_cp,
        "Filiale 0, Abschluss Z 1: Signatur ungültig: passt nicht zu den Daten"_cp}},
      {"DELETE FROM journal_tse WHERE owner = 1 AND owner_number = 5",
       {"Filiale 0, TSE-Antwort 5 fehlt"_cp, ": Transaktion 5 fehlt (vor Fiskalsatz 6)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    write_day(day);
    if (connection.empty()) {
      for (const char* end : {"", "-wal", "-shm"})
        std::filesystem::remove(data("JOURNAL.DB") + end);
    } else {
      connection = fresh_postgres_database("vonrumo_tse_by_hand");
      std::snprintf(transfer_settings.connection, sizeof transfer_settings.connection, "%s",
                    connection.c_str());
      Journal owner;
      ASSERT_EQ(open_transfer_journal(owner, JournalUse::owner), 0);
    }
    ASSERT_TRUE(transfer(fiscal).ok());
    EXPECT_FALSE(tried_by_hand(c.sql));  // the guard refuses it
    by_hand(drop_guards("journal_tse") + c.sql);
    CheckSummary summary;
    std::vector<std::string> lines = check(summary);
    EXPECT_TRUE(check_failed(summary));
    EXPECT_GT(summary.tse_findings, 0);
    // (A device's serial number differs from run to run: a line is named by its text.)
    for (const std::string& named : c.named)
      EXPECT_NE(joined(lines).find(named + "\n"), std::string::npos) << joined(lines);
  }
}

// A forged answer put at the end of the chain as the transfer would (its hash right): only the
// signature shows it, and the device's numbers.
TEST_P(FiscalTransfer, ForgedAnswerFailsItsSignature) {
  till_day();
  sign_till_day();
  FiscalCounts fiscal;
  ASSERT_TRUE(transfer(fiscal).ok());
  Journal journal;
  open(journal);
  JournalTse forged{};
  ASSERT_EQ(journal_read_tse(journal, 0,
                             [&](const JournalTseRow& row) {
                               if (row.tse.answer_number == 2) forged = row.tse;
                               return true;
                             }),
            0);
  forged.owner = journal_tse_late;
  forged.number = 0;
  forged.transaction_number = 12;
  forged.signature_counter = 99;
  ASSERT_EQ(journal_begin(journal), 0);
  ASSERT_EQ(journal_append_tse(journal, forged), 0);
  ASSERT_EQ(journal_commit(journal), 0);
  journal_close(journal);
  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_TRUE(check_failed(summary));
  EXPECT_TRUE(
      has_line(lines, "Filiale 0, TSE-Antwort 12: Signatur ungültig: passt nicht zu den Daten"_cp))
      << joined(lines);
  EXPECT_EQ(summary.tse_findings, 1) << joined(lines);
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

// A journal made before the answers' tables keeps working: the records go over, the answers wait
// for the owner's step (on SQLite every transfer is it), which adds the tables, and then follow.
TEST_P(FiscalTransfer, JournalWithoutTheAnswerTablesKeepsWorking) {
  {
    Journal journal;
    open(journal);
  }
  by_hand("DROP TABLE journal_tse; DROP TABLE journal_tse_key;");
  till_day();
  sign_till_day();
  FiscalCounts fiscal;
  if (!connection.empty()) {
    Status result = transfer(fiscal);
    EXPECT_EQ(result.code(), transfer_noticed);
    EXPECT_NE(result.text().find("TSE-Antworten: einmal VONRUMO.EXE /S"), std::string::npos)
        << result.text();
    EXPECT_EQ(fiscal.records, 8);
    EXPECT_EQ(fiscal.answers, 0);
    CheckSummary summary;
    std::vector<std::string> lines = check(summary);
    EXPECT_FALSE(check_failed(summary)) << joined(lines);
    Journal owner;
    ASSERT_EQ(open_transfer_journal(owner, JournalUse::owner), 0);
    EXPECT_TRUE(owner.tse_tables);
  }
  Status result = transfer(fiscal, connection.empty());
  EXPECT_TRUE(result.ok()) << result.text();
  EXPECT_EQ(fiscal.answers, 11);
  CheckSummary summary;
  std::vector<std::string> lines = check(summary);
  EXPECT_FALSE(check_failed(summary)) << joined(lines);
  EXPECT_EQ(summary.tse_answers, 11);
}

INSTANTIATE_TEST_SUITE_P(Journals, FiscalTransfer,
                         ::testing::Values(JournalKind::sqlite, JournalKind::postgres),
                         journal_kind_name);

}  // namespace
