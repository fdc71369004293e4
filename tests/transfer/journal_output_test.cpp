// What VONRUMO makes of the journal: the totals of a day laid out as RUMO's totals report of the
// same day file, the CSV file byte for byte, and the check of the chain and of the figures.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "config/device_record.h"
#include "config/vat_table.h"
#include "daybook/day_file.h"
#include "daybook/day_totals.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "reports/output_channel.h"
#include "reports/totals_layout.h"
#include "tests/daybook/totals_cases.h"
#include "tests/support/file_faults.h"
#include "tests/transfer/transfer_fixture.h"
#include "toolkit/messages.h"
#include "toolkit/text.h"
#include "transfer/csv_export.h"
#include "transfer/day_transfer.h"
#include "transfer/journal_check.h"
#include "transfer/journal_report.h"
#include "transfer/transfer_settings.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::reports;
using namespace kasse::journal;
using namespace kasse::testing;
using namespace kasse::vonrumo;

namespace {

class JournalOutput : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    if (IsSkipped()) return;
    printer = root + "/PRN.OUT";
    ::setenv("DOSPRN", printer.c_str(), 1);
    fill_default_printer_record(printer_record);
    fill_screen_record();
    select_screen_output(true);
  }
  void TearDown() override {
    close_day_file().ignore();
    select_screen_output(false);
    ::unsetenv("DOSPRN");
    TransferTest::TearDown();
  }
  // What the printer got from `write`.
  template <typename Write>
  std::string printed(Write write) {
    ::unlink(printer.c_str());
    select_printer_output();
    write();
    select_screen_output(false);
    return host_file_exists(printer) ? read_host_file(printer) : "";
  }
  void transfer(Journal& journal, const char* name = "T_050391.DAT") {
    TransferCounts counts;
    ASSERT_EQ(transfer_day_file(journal, name, counts, nullptr), 0);
  }
  std::string printer;
};

}  // namespace

// Every case of RUMO's totals report that does not overflow: after the transfer, VONRUMO's
// totals of that day print exactly what RUMO's report of the day file prints.
TEST_P(JournalOutput, DayTotalsAreRumosTotalsReport) {
  Journal journal;
  open(journal);
  int day = 0;
  for (const TotalsCase& c : totals_cases()) {
    // A sum beyond the limit stops RUMO's report; a booked count without markers is refused by
    // the transfer (the header disagrees with the records).
    if (c.stops || c.file.substr(24, 4) != le32(0)) continue;
    SCOPED_TRACE(c.what);
    // Each case on a day of its own.
    ++day;
    char short_form[16], name[24];
    std::snprintf(short_form, sizeof short_form, "%02d0391", day);
    std::snprintf(name, sizeof name, "T_%s.DAT", short_form);
    set_case_rates(vat_table, c.rates);
    write_day(c.file, name);
    transfer(journal, name);

    day_file_name(short_form);
    ASSERT_EQ(open_day_file(DayFileMode::read_only), 0);
    EXPECT_EQ(day_file.header.booked_count, day_file_position_count());
    std::string rumo = printed([&] {
      DayTotals totals;
      ASSERT_EQ(total_day_file(totals, vat_table), 0);
      EXPECT_TRUE(write_day_totals({day_file.name, "05.03.91", "12:34"}, day_file.header, totals,
                                   vat_table));
    });
    close_day_file().ignore();
    std::string vonrumo = printed([&] {
      JournalTotals totals;
      std::int16_t d = static_cast<std::int16_t>(day);
      JournalRange range{journal_all_shops, {1991, 3, d}, {1991, 3, d}};
      ASSERT_EQ(journal_totals(journal, range, totals), 0);
      RangeReport report;
      ASSERT_EQ(range_report(totals, vat_table, report), 0);
      write_range_totals({name, "05.03.91", "12:34"}, report.counts, report.totals, report.rates);
    });
    EXPECT_FALSE(rumo.empty());
    EXPECT_EQ(escaped(vonrumo), escaped(rumo));
  }
  EXPECT_GE(day, 4);
}

TEST_P(JournalOutput, CsvBytes) {
  shop_settings.decimal_places = 1;
  FixturePosition quoted = {"", "Tee \"Assam\"; lose", 450, 25, 1125, -56, '2'};
  write_day(fixture_day_file({{"0930", 1, 0, {scent}}, {"1015", 2, -56, {quoted}}}));
  Journal journal;
  open(journal);
  transfer(journal);
  const char* path = "C:/DATEN/E_050391.CSV";
  JournalRange range{journal_all_shops, {1991, 3, 5}, {1991, 3, 5}};
  kasse::Result<long> rows = export_positions(journal, range, path);
  ASSERT_EQ(rows.status(), 0);
  EXPECT_EQ(rows.value(), 2);
  std::string want =
      "\xEF\xBB\xBF"
      "Filiale;Datum;Tages-Datei;Generation;Bon;Zeit;Zahlart;Position;Artikelnummer;"
      "Bezeichnung;Preis;Menge;Betrag;Rabattanteil;MwSt-Schl\xC3\xBCssel;MwSt-Satz;MwSt;Netto;Rabatt-MwSt\r\n"
      "0;05.03.1991;T_050391.DAT;1;1;09:30;Bar;1;\"\t4711\";\"K\xC3\xB6lnisch Wasser\";12,95;"
      "0,1;12,95;0,00;1;14,00;1,59;11,36;0,00\r\n"
      "0;05.03.1991;T_050391.DAT;1;2;10:15;Scheck;1;\"\";\"Tee \"\"Assam\"\"; lose\";4,50;"
      "2,5;11,25;-0,56;2;7,00;0,74;10,51;-0,04\r\n";
  EXPECT_EQ(escaped(read_host_file(data("E_050391.CSV"))), escaped(want));
  char name[export_file_name_size];
  export_file_name({2024, 12, 1}, name);
  EXPECT_STREQ(name, "E_011224.CSV");
}

// A text that a spreadsheet would run as a formula gets a leading apostrophe; an article number
// a tab, so that it stays text with its leading zeros; other texts stand as they are.
TEST(CsvLine, TextsStayTextInASpreadsheet) {
  struct Case {
    const char* article_number;
    const char* description;
    const char* cells;  // the article number's and the description's cells
  };
  const Case cases[] = {
      {"0000007", "Tee", "\"\t0000007\";\"Tee\""},
      {"", "=HYPERLINK(\"x\")", "\"\";\"'=HYPERLINK(\"\"x\"\")\""},
      {"+49", "+1", "\"'+49\";\"'+1\""},
      {"-5", "-3", "\"'-5\";\"'-3\""},
      {"@A1", "@SUMME(A1)", "\"'@A1\";\"'@SUMME(A1)\""},
      {"7", "\tTab", "\"\t7\";\"'\tTab\""},
      {"ABC", "\rCR", "\"\tABC\";\"'\rCR\""},
      {"12", "Preis = 1", "\"\t12\";\"Preis = 1\""},
  };
  JournalReceipt receipt{};
  receipt.business_date = {1991, 3, 5};
  copy_cut(receipt.day_file, "T_050391.DAT", journal_day_file_size - 1);
  receipt.generation = 1;
  receipt.receipt_number = 1;
  copy_cut(receipt.time, "0930", journal_time_size - 1);
  receipt.payment_kind = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    JournalPosition position{};
    copy_cut(position.article_number, c.article_number, journal_article_size - 1);
    copy_cut(position.description, c.description, journal_description_size - 1);
    position.price = position.total = 100;
    position.quantity = 1;
    position.vat_key = '0';
    std::string want = std::string("0;05.03.1991;T_050391.DAT;1;1;09:30;Bar;1;") + c.cells +
                       ";1,00;1;1,00;0,00;0;0,00;0,00;1,00;0,00\r\n";
    EXPECT_EQ(escaped(csv_position_line(receipt, position, 1)), escaped(want));
  }
}

TEST_P(JournalOutput, CheckFindsFiguresThatDifferAndPassesAnIntactJournal) {
  write_day(fixture_day_file({{"0930", 1, 0, {scent, bread}}}));
  write_day(fixture_day_file({{"0800", 1, 0, {bread}}}), "T_060391.DAT");
  Journal journal;
  open(journal);
  transfer(journal);
  transfer(journal, "T_060391.DAT");
  std::vector<std::string> lines;
  CheckSummary summary;
  auto collect = [&](const char* line) { lines.push_back(line); };
  ASSERT_EQ(check_journal(journal, collect, summary), 0);
  EXPECT_TRUE(summary.chain_intact);
  EXPECT_EQ(summary.day_files, 2);
  EXPECT_FALSE(check_failed(summary));
  // The verdict of the chain, the head of the shop's chain and the verdict of the figures.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], head_line(journal));
  EXPECT_EQ(lines[1].substr(0, 12), "Kette 0/2/2/");
  EXPECT_EQ(lines[2], "Summen: 2 Tages-Datei(en) stimmen mit dem Journal überein"_cp);

  // A position of the second day marked by hand, as if it had been booked: the journal lacks it.
  write_day(fixture_day_file({{"0800", 1, 0, {marked(bread)}}, {"0900", 1, 0, {marked(scent)}}}, 2),
            "T_060391.DAT");
  lines.clear();
  ASSERT_EQ(check_journal(journal, collect, summary), 0);
  EXPECT_TRUE(check_failed(summary));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "T_060391.DAT: Journal 1 Positionen 1.05 Rabatt 0.00, Tages-Datei 2 Positionen "
            "14.00 Rabatt 0.00");
  EXPECT_EQ(lines[3], "Summen: 1 von 2 Tages-Datei(en) weichen vom Journal ab");

  // A data directory that cannot be read is named as not checked, never passed over in silence.
  lines.clear();
  {
    ScopedFileFaults faults;
    fail_file_steps(file_step_open, 1, EACCES);
    ASSERT_EQ(check_journal(journal, collect, summary), 0);
  }
  EXPECT_EQ(summary.unreadable, 1);
  EXPECT_EQ(summary.day_files, 0);
  EXPECT_TRUE(check_failed(summary));  // what could not be checked did not pass
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], "Nicht geprüft: 1"_cp);
  EXPECT_EQ(lines[0], "C:/DATEN/: nicht geprüft (Verzeichnis nicht lesbar)"_cp);
}

// A day file deleted after its transfer and made anew by a sale of the same day: the totals of
// the day are those of RUMO's totals reports of both files added, the CSV file names each
// receipt's generation, and the check finds the present file and the journal agreeing.
TEST_P(JournalOutput, TwoGenerationsOfADayFile) {
  Journal journal;
  open(journal);
  std::vector<DayTotals> rumo;
  auto book_and_transfer = [&](const std::vector<FixtureReceipt>& receipts) {
    write_day(fixture_day_file(receipts));
    day_file_name("050391");
    ASSERT_EQ(open_day_file(DayFileMode::read_only), 0);
    rumo.emplace_back();
    ASSERT_EQ(total_day_file(rumo.back(), vat_table), 0);
    close_day_file().ignore();
    transfer(journal);
  };
  book_and_transfer({{"0930", 1, 0, {scent, bread}}});
  book_and_transfer({{"1400", 1, 0, {bread}}, {"1500", 2, -19, {cereal}}});

  JournalTotals totals;
  JournalRange range{journal_all_shops, {1991, 3, 5}, {1991, 3, 5}};
  ASSERT_EQ(journal_totals(journal, range, totals), 0);
  RangeReport report;
  ASSERT_EQ(range_report(totals, vat_table, report), 0);
  EXPECT_EQ(report.counts.receipts, 3);
  EXPECT_EQ(report.counts.positions, 4);
  for (int k = 0; k < vat_key_count; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(report.totals.gross[k], rumo[0].gross[k] + rumo[1].gross[k]);
    EXPECT_EQ(report.totals.vat[k], rumo[0].vat[k] + rumo[1].vat[k]);
    EXPECT_EQ(report.totals.discount[k], rumo[0].discount[k] + rumo[1].discount[k]);
    EXPECT_EQ(report.totals.discount_vat[k], rumo[0].discount_vat[k] + rumo[1].discount_vat[k]);
  }
  EXPECT_EQ(report.totals.cash, rumo[0].cash_gross + rumo[0].cash_discount + rumo[1].cash_gross +
                                    rumo[1].cash_discount);
  EXPECT_EQ(report.totals.cheque, rumo[0].cheque_gross + rumo[0].cheque_discount +
                                      rumo[1].cheque_gross + rumo[1].cheque_discount);
  EXPECT_EQ(report.totals.gross[2], 2 * bread.total + cereal.total);

  kasse::Result<long> rows = export_positions(journal, range, "C:/DATEN/E_050391.CSV");
  ASSERT_EQ(rows.status(), 0);
  EXPECT_EQ(rows.value(), 4);
  std::string want =
      "\xEF\xBB\xBF" + csv_head_line() +
      "0;05.03.1991;T_050391.DAT;1;1;09:30;Bar;1;\"\t4711\";\"K\xC3\xB6lnisch Wasser\";12,95;1;"
      "12,95;0,00;1;14,00;1,59;11,36;0,00\r\n"
      "0;05.03.1991;T_050391.DAT;1;1;09:30;Bar;2;\"\t1002\";\"Br\xC3\xB6tchen\";0,35;3;1,05;0,00;2;"
      "7,00;0,07;0,98;0,00\r\n"
      "0;05.03.1991;T_050391.DAT;2;1;14:00;Bar;1;\"\t1002\";\"Br\xC3\xB6tchen\";0,35;3;1,05;0,00;2;"
      "7,00;0,07;0,98;0,00\r\n"
      "0;05.03.1991;T_050391.DAT;2;2;15:00;Scheck;1;\"\t3003\";\"M\xC3\xBCsli\";3,79;1;3,79;-0,19;2;"
      "7,00;0,25;3,54;-0,01\r\n";
  EXPECT_EQ(escaped(read_host_file(data("E_050391.CSV"))), escaped(want));

  std::vector<std::string> lines;
  CheckSummary summary;
  ASSERT_EQ(check_journal(
                journal, [&](const char* line) { lines.push_back(line); }, summary),
            0);
  EXPECT_FALSE(check_failed(summary));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Journal unversehrt: 3 Bons in 1 Filiale(n) geprüft"_cp);
  EXPECT_EQ(lines[1], head_line(journal));
  EXPECT_EQ(lines[2], "Summen: 1 Tages-Datei(en) stimmen mit dem Journal überein"_cp);
}

// A chain's year is worth more than 32-bit hundredths carry: the range's totals are summed in
// 64 bits and their columns widened to the widest amount.
TEST_P(JournalOutput, RangeTotalsBeyondThirtyTwoBits) {
  Journal journal;
  open(journal);
  for (int k = 0; k < 50; ++k) {
    JournalPosition p{};
    p.price = p.total = 2000000000;  // 20 000 000.00
    p.quantity = 1;
    p.vat_key = '1';
    p.vat_rate = 1400;
    p.vat = 245614035;
    JournalReceipt r = one_position_receipt(1 + 2 * k, k + 1, p);
    ASSERT_EQ(journal_append(journal, r, &p), 0);
  }
  std::string out = printed([&] {
    JournalTotals totals;
    JournalRange range{journal_all_shops, {1991, 3, 1}, {1991, 3, 31}};
    ASSERT_EQ(journal_totals(journal, range, totals), 0);
    RangeReport report;
    ASSERT_EQ(range_report(totals, vat_table, report), 0);
    write_range_totals({"Journal", "01.03.91-31.03.91", "12:34"}, report.counts, report.totals,
                       report.rates);
  });
  for (const char* line :
       {"                                  Brutto          MwSt         Netto\r\n",
        "Summe (14% MwSt)           1000000000.00  122807017.50  877192982.50\r\n",
        "Gesamtsumme                1000000000.00  122807017.50  877192982.50\r\n"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(out.find(line), std::string::npos) << escaped(out);
  }
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalOutput,
                         ::testing::Values(JournalKind::sqlite, JournalKind::postgres),
                         journal_kind_name);
