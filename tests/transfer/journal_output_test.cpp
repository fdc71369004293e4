// What VONRUMO makes of the journal: the totals of a day laid out as RUMO's totals report of the
// same day file, the CSV file byte for byte, and the check of the chain and of the figures.
#include <cstdlib>
#include <string>

#include "config/device_record.h"
#include "config/vat_table.h"
#include "daybook/day_file.h"
#include "daybook/day_totals.h"
#include "daybook/output_channel.h"
#include "daybook/totals_layout.h"
#include "platform/clock.h"
#include "tests/daybook/totals_cases.h"
#include "tests/transfer/transfer_fixture.h"
#include "toolkit/messages.h"
#include "transfer/csv_export.h"
#include "transfer/day_transfer.h"
#include "transfer/journal_check.h"
#include "transfer/journal_report.h"
#include "transfer/transfer_settings.h"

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
    close_day_file();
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
    char message[240];
    ASSERT_EQ(transfer_day_file(journal, name, counts, nullptr, message, sizeof message),
              transfer_ok)
        << message;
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
    ASSERT_EQ(open_day_file(1), 0) << message_buffer;
    EXPECT_EQ(day_file.header.booked_count, day_file_position_count());
    std::string rumo = printed([&] {
      DayTotals totals;
      ASSERT_EQ(total_day_file(totals, vat_table), TotalsResult::done);
      EXPECT_TRUE(write_day_totals({day_file.name, "05.03.91", "12:34"}, day_file.header, totals,
                                   vat_table));
    });
    close_day_file();
    std::string vonrumo = printed([&] {
      JournalTotals totals;
      std::int16_t d = static_cast<std::int16_t>(day);
      JournalRange range{journal_all_shops, {1991, 3, d}, {1991, 3, d}};
      ASSERT_EQ(journal_totals(journal, range, totals), journal_ok) << journal.error_text;
      RangeReport report;
      const char* reason;
      ASSERT_TRUE(range_report(totals, vat_table, report, reason)) << reason;
      EXPECT_TRUE(write_day_totals({name, "05.03.91", "12:34"}, report.counts, report.totals,
                                   report.rates));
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
  long rows = 0;
  char reason[240];
  JournalRange range{journal_all_shops, {1991, 3, 5}, {1991, 3, 5}};
  ASSERT_EQ(export_positions(journal, range, path, rows, reason, sizeof reason), journal_ok)
      << reason;
  EXPECT_EQ(rows, 2);
  std::string want =
      "\xEF\xBB\xBF"
      "Filiale;Datum;Tages-Datei;Bon;Zeit;Zahlart;Position;Artikelnummer;Bezeichnung;Preis;"
      "Menge;Betrag;Rabattanteil;MwSt-Schl\xC3\xBCssel;MwSt-Satz;MwSt;Netto\r\n"
      "0;05.03.1991;T_050391.DAT;1;09:30;Bar;1;\"4711\";\"K\xC3\xB6lnisch Wasser\";12,95;0,1;"
      "12,95;0,00;1;14,00;1,59;11,36\r\n"
      "0;05.03.1991;T_050391.DAT;2;10:15;Scheck;1;\"\";\"Tee \"\"Assam\"\"; lose\";4,50;2,5;"
      "11,25;-0,56;2;7,00;0,74;10,51\r\n";
  EXPECT_EQ(escaped(read_host_file(data("E_050391.CSV"))), escaped(want));
  char name[export_file_name_size];
  export_file_name({2024, 12, 1}, name);
  EXPECT_STREQ(name, "E_011224.CSV");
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
  ASSERT_EQ(check_journal(journal, collect, summary), journal_ok) << journal.error_text;
  EXPECT_TRUE(summary.chain_intact);
  EXPECT_EQ(summary.day_files, 2);
  EXPECT_FALSE(check_failed(summary));
  ASSERT_EQ(lines.size(), 2u);  // the verdict of the chain and that of the figures
  EXPECT_EQ(lines[1], "Summen: 2 Tages-Datei(en) stimmen mit dem Journal überein"_cp);

  // A position of the second day marked by hand, as if it had been booked: the journal lacks it.
  write_day(fixture_day_file({{"0800", 1, 0, {marked(bread)}}, {"0900", 1, 0, {marked(scent)}}},
                             2),
            "T_060391.DAT");
  lines.clear();
  ASSERT_EQ(check_journal(journal, collect, summary), journal_ok) << journal.error_text;
  EXPECT_TRUE(check_failed(summary));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "T_060391.DAT: Journal 1 Positionen 1.05 Rabatt 0.00, Tages-Datei 2 Positionen "
            "14.00 Rabatt 0.00");
  EXPECT_EQ(lines[2], "Summen: 1 von 2 Tages-Datei(en) weichen vom Journal ab");
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalOutput,
                         ::testing::Values(JournalKind::sqlite, JournalKind::postgres),
                         journal_kind_name);
