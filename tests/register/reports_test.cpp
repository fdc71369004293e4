// "Werte ausgeben" on the headless console: the report menu, the question for a day file, the
// receipts of a day file and the day's totals, on the screen and on the printer file, from day
// files written byte for byte.
#include "register/reports.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/device_record.h"
#include "config/vat_table.h"
#include "daybook/day_file.h"
#include "fiscal/fiscal_records.h"
#include "fiscal/fiscal_settings.h"
#include "platform/dos_commands.h"
#include "reports/day_file_prompt.h"
#include "tests/daybook/day_file_fixture.h"
#include "tests/daybook/totals_cases.h"
#include "tests/fiscal/fiscal_fixture.h"
#include "tests/fiscal/records_fixture.h"
#include "tests/register/sale_fixture.h"
#include "tests/support/intercepts.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::reports;
using namespace kasse::testing;
using namespace kasse::rumo;

namespace {

const std::string more = "Weiter: Bitte eine Taste drücken"_cp;
const std::string SI = "\x0f", DC2 = "\x12", NL = "\r\n";

// The title of a report screen: the text centred in a line of ═ over columns 2 to 79.
std::string title_row(const std::string& text) {
  int fill = 78 - static_cast<int>(text.size()) - 2;
  std::string row = " ";
  for (int i = 0; i < fill / 2; ++i) row += "═";
  row += " " + text + " ";
  for (int i = 0; i < fill - fill / 2; ++i) row += "═";
  return row + " ";
}

// Text lines on the printer of the fixture (margin 2): each line after the margin, an empty
// line a line end only.
std::string printer_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += (line.empty() ? "" : "  " + line) + NL;
  return out;
}

// The same lines from row `first` of the screen on, with their trailing blanks removed.
void expect_screen_lines(const std::vector<std::string>& lines, int first = 1) {
  for (std::size_t k = 0; k < lines.size(); ++k)
    EXPECT_EQ(screen_text(first + static_cast<int>(k)), cp437_to_utf8(lines[k].c_str()))
        << "row " << first + k << "\n"
        << headless_screen_utf8();
}

class ReportTest : public SaleTest {
 protected:
  void SetUp() override {
    SaleTest::SetUp();
    report_menu_entry = 1;
  }
  void TearDown() override {
    close_day_file().ignore();
    SaleTest::TearDown();
  }
  void write_day(const std::string& bytes, const char* name = "T_050391.DAT") {
    write_host_file(data(name), bytes);
  }
  void run() { report_menu("Werte ausgeben"); }
  // Both sides of the end of a report, seen from the menu that is shown again.
  void expect_back_in_menu() {
    headless_check([] {
      EXPECT_EQ(screen_text(5, 11), "1  Bon aus Tages-Datei") << headless_screen_utf8();
      EXPECT_FALSE(day_file.file.is_open());
      EXPECT_EQ(current_stream, OutputStream::screen);
    });
  }
  // The end of the keys: the report menu shown again and left with Esc; the menu runs the
  // script, and every key has been used.
  void leave_menu() {
    expect_back_in_menu();
    headless_key(keys::esc);
    run();
    EXPECT_EQ(headless_keys_left(), 0u);
  }
};

// The menu entry, the date of the fixture's day file.
void choose(int report) {
  headless_type(report == 1 ? "1" : "2");
  cr();
  type_line("050391");
}
void to_screen() { cr(2); }  // "Bildschirm", "Eingabe richtig: " Ja
void to_printer(bool page_end) {
  headless_keys({keys::right, keys::cr});
  if (page_end) headless_type("j");
  cr(2);  // "Bis Blattende ", "Eingabe richtig: " Ja
}

// ---- The totals ----

void expect_refused_sum() { expect_message("Ergebnis wird zu groß/klein"_cp); }

}  // namespace

TEST_F(ReportTest, TotalsOnThePrinter) {
  for (const TotalsCase& c : totals_cases()) {
    SCOPED_TRACE(c.what);
    headless_start();
    ::unlink(printer.c_str());
    set_case_rates(vat_table, c.rates);
    write_day(c.file);
    choose(2);
    to_printer(false);
    if (c.stops) {
      headless_check(expect_refused_sum);
      cr();
    }
    leave_menu();
    EXPECT_EQ(escaped(host_file_exists(printer) ? printed() : ""), escaped(printed_totals(c)));
  }
}

TEST_F(ReportTest, TotalsOnTheScreen) {
  for (const TotalsCase& c : totals_cases()) {
    SCOPED_TRACE(c.what);
    headless_start();
    set_case_rates(vat_table, c.rates);
    write_day(c.file);
    choose(2);
    to_screen();
    headless_check([&c] {
      expect_screen_lines(c.lines);
      if (c.stops) {
        expect_refused_sum();
      } else {
        int row = static_cast<int>(c.lines.size()) + 1;
        EXPECT_EQ(screen_text(row), cp437_to_utf8(more.c_str())) << headless_screen_utf8();
        expect_cursor(row, 34);  // behind the prompt and its blank
      }
    });
    cr();
    leave_menu();
  }
  EXPECT_FALSE(host_file_exists(printer));
}

// Esc pressed while the totals go to the printer does not cut them short, nor the feed.
TEST_F(ReportTest, TotalsFeedToTheEndOfTheSheetWhenAskedTo) {
  write_day(fixture_day_file({{"0930", 1, 0, {cologne}}}));
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc pressed" : "no key");
    headless_start();
    ::unlink(printer.c_str());
    choose(2);
    to_printer(true);
    if (esc) headless_type_ahead(keys::esc);
    leave_menu();
    // 10 lines written from line 1 of a sheet of 72: from line 11, 62 line ends reach the top
    // of the next sheet.
    std::string lines = printer_lines(
        {totals_head, "", "Anzahl Bons:                          1",
         "Anzahl Positionen:                    1", "Gebuchte Positionen:                  0", "",
         vat_heading, "Summe (14% MwSt)                  12.95         1.59        11.36",
         "Gesamtsumme                       12.95         1.59        11.36", ""});
    std::string feed;
    for (int k = 0; k < 72 - 10; ++k) feed += NL;
    EXPECT_EQ(escaped(printed()), escaped(lines + feed));
  }
}

// ---- The receipts ----

namespace {

// Five receipts; the third paid by cheque with a discount, its first position marked booked by
// the data transfer.
std::string five_receipts() {
  return fixture_day_file({{"0905", 1, 0, {{"4711", "Kölnisch Wasser"_cp, 1295, 2, 2590, 0, '1'}}},
                           {"0917", 1, 0, {rolls, muesli}},
                           {"0930",
                            2,
                            -271,
                            {{"4711", "Kölnisch Wasser"_cp, 1295, 2, 2590, -259, '1', 1},
                             {"", "Zeitung", 120, 1, 120, -12, '0'}}},
                           {"1002", 1, 0, {{"", "Ohne Nummer", 250, 1, 250, 0, '2'}}},
                           {"1130", 1, 0, {{"1002", "Brötchen"_cp, 35, 10, 350, 0, '2'}}}},
                          1);
}

const std::string receipt_head = "Datei: T_050391.DAT    Datum: 05.03.91    Zeit: 12:34";
const std::string column_header =
    "Pos Art-Nr        Menge      Bezeichnung            Vk-Preis    Ges-Preis MW  G";

// Positions and receipt lines of the five receipts.
const std::vector<std::vector<std::string>> receipt_lines = {
    {" 1  4711          2          Kölnisch Wasser           12.95        25.90  1  0"_cp,
     "Zeit: 09:05                                         Ges-Sum:        25.90  B  0"},
    {" 1  1002          3          Brötchen                   0.35         1.05  2  0"_cp,
     " 2  müsli         1          Müsli                      3.79         3.79  2  0"_cp,
     "Zeit: 09:17                                         Ges-Sum:         4.84  B  0"},
    {" 1  4711          2          Kölnisch Wasser           12.95        25.90  1  1"_cp,
     " 2                1          Zeitung                    1.20         1.20  0  0",
     "Zeit: 09:30                  End-Sum:        24.39  Ges-Sum:        27.10  S  0"},
    {" 1                1          Ohne Nummer                2.50         2.50  2  0",
     "Zeit: 10:02                                         Ges-Sum:         2.50  B  0"},
    {" 1  1002          10         Brötchen                   0.35         3.50  2  0"_cp,
     "Zeit: 11:30                                         Ges-Sum:         3.50  B  0"},
};

// One receipt on the printer: its positions and its receipt line condensed, after the margin.
std::string printed_receipt(int r) {
  const std::vector<std::string>& lines = receipt_lines[static_cast<std::size_t>(r - 1)];
  std::string out;
  for (const std::string& line : lines) out += "  " + SI + line + DC2 + NL;
  return out + NL;
}

std::string printed_page_head() {
  return "  " + receipt_head + NL + NL + "  " + SI + column_header + DC2 + NL + NL;
}

// One receipt on its own screen, waiting for a key.
void expect_receipt_screen(int r) {
  const std::vector<std::string>& lines = receipt_lines[static_cast<std::size_t>(r - 1)];
  std::vector<std::string> rows = {receipt_head, "", column_header, ""};
  rows.insert(rows.end(), lines.begin(), lines.end());
  rows.push_back("");
  rows.push_back(more);
  expect_screen_lines(rows);
  EXPECT_EQ(screen_text(static_cast<int>(rows.size()) + 1), "");
}

}  // namespace

TEST_F(ReportTest, AllReceiptsOnThePrinterUnderOnePageHead) {
  write_day(five_receipts());
  choose(1);
  headless_check([] {
    EXPECT_EQ(screen_text(5), "Welchen Bon (0=Alle) (0-5): ·0·");
    expect_cursor(5, 30);
  });
  cr();  // the preset 0
  headless_check([] { EXPECT_EQ(screen_text(7), "Ausgabe über:  Bildschirm  Drucker"); });
  headless_keys({keys::right, keys::cr});
  headless_check([] { EXPECT_EQ(screen_text(9), "Bis Blattende  Ja  Nein"); });
  answer_yes();
  headless_check([] { EXPECT_EQ(screen_text(11), "Eingabe richtig:  Ja  Nein"); });
  cr();
  leave_menu();

  std::string want = printed_page_head();
  for (int r = 1; r <= 5; ++r) want += printed_receipt(r);
  // 21 lines written: 51 line ends to the top of the next sheet of 72.
  for (int k = 0; k < 51; ++k) want += NL;
  EXPECT_EQ(escaped(printed()), escaped(want));
}

TEST_F(ReportTest, ThirdOfFiveReceiptsOnThePrinter) {
  write_day(five_receipts());
  choose(1);
  type_line("3");
  to_printer(false);
  leave_menu();
  EXPECT_EQ(escaped(printed()), escaped(printed_page_head() + printed_receipt(3)));
}

TEST_F(ReportTest, EveryReceiptOnAScreenOfItsOwn) {
  write_day(five_receipts());
  choose(1);
  cr();
  to_screen();
  for (int r = 1; r <= 5; ++r) {
    headless_check([r] { expect_receipt_screen(r); });
    headless_type(" ");
  }
  leave_menu();
  EXPECT_FALSE(host_file_exists(printer));
}

TEST_F(ReportTest, ThirdOfFiveReceiptsOnTheScreen) {
  write_day(five_receipts());
  choose(1);
  type_line("3");
  to_screen();
  headless_check([] { expect_receipt_screen(3); });
  cr();
  leave_menu();
}

TEST_F(ReportTest, EscAtAReceiptEndsTheReport) {
  write_day(five_receipts());
  choose(1);
  cr();
  to_screen();
  headless_check([] { expect_receipt_screen(1); });
  headless_key(keys::esc);
  leave_menu();
}

TEST_F(ReportTest, EscDuringPrintingStopsAfterTheLine) {
  write_day(five_receipts());
  choose(1);
  cr();
  to_printer(false);
  headless_type_ahead(keys::esc);  // pressed while the printer writes
  headless_check([] {
    EXPECT_EQ(screen_text(25), cp437_to_utf8(more.c_str()));
    EXPECT_TRUE(day_file.file.is_open());
  });
  cr();
  leave_menu();
  // The page head's first line end took the Esc: the output stops after the first position.
  EXPECT_EQ(escaped(printed()), escaped("  " + receipt_head + NL + "  " + SI + column_header + DC2 +
                                        NL + NL + "  " + SI + receipt_lines[0][0] + DC2 + NL));
}

TEST_F(ReportTest, ReceiptNumberInRange) {
  write_day(five_receipts());
  choose(1);
  type_line("6");
  headless_check([] { expect_message("Eingabe bitte von 0 bis 5"); });
  cr();
  headless_check([] { EXPECT_EQ(screen_text(5), "Welchen Bon (0=Alle) (0-5): ·0·"); });
  headless_key(keys::esc);
  leave_menu();
}

TEST_F(ReportTest, ReceiptNumberOfAFileWithoutReceiptsOrWithMany) {
  struct {
    int receipts;
    const char* row;
    int column;
  } cases[] = {
      {0, "Welchen Bon (0=Alle) (0-0): ·0·", 30},
      // From 100 receipts on, the input stands to the right of the growing label.
      {120, "Welchen Bon (0=Alle) (0-120):·0  ·", 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.receipts);
    headless_start();
    // Receipts without positions: one slot each.
    write_day(fixture_day_header(c.receipts, c.receipts, 0, 0, 0) +
              std::string(56 * c.receipts, '\0'));
    choose(1);
    headless_check([&c] {
      EXPECT_EQ(screen_text(5), c.row);
      expect_cursor(5, c.column);
    });
    if (c.receipts == 0) {
      cr();
      to_printer(true);  // nothing to write: not even an empty sheet
    } else {
      headless_key(keys::esc);
    }
    leave_menu();
  }
  EXPECT_EQ(printed(), "");
}

TEST_F(ReportTest, NeinAtTheChannelQuestionEndsEitherReport) {
  write_day(five_receipts());
  for (int report : {1, 2}) {
    SCOPED_TRACE(report);
    headless_start();
    choose(report);
    if (report == 1) cr();                   // all receipts
    headless_keys({keys::right, keys::cr});  // the printer
    cr();                                    // "Bis Blattende " Nein
    int row = report == 1 ? 11 : 9;
    headless_check([row] { EXPECT_EQ(screen_text(row), "Eingabe richtig:  Ja  Nein"); });
    headless_type("n");
    cr();
    leave_menu();
  }
  EXPECT_FALSE(host_file_exists(printer) && !printed().empty());
}

// ---- A day file that another program cuts short ----

TEST_F(ReportTest, DayFileCutShortWhileTheReceiptsAreShown) {
  std::string file = five_receipts();
  write_day(file);
  choose(1);
  cr();
  to_screen();
  headless_check([this, &file] {
    expect_receipt_screen(1);
    // Receipt 2 (slots 3 to 5) loses the end of its last position.
    write_day(file.substr(0, 5 * 56 + 20));
  });
  cr();
  headless_check([] { expect_message("Fehler beim Lesen von C:/DATEN/T_050391.DAT"); });
  cr();
  leave_menu();
}

TEST_F(ReportTest, DayFileShorterThanItsHeaderSays) {
  std::string file = five_receipts();
  for (int report : {1, 2}) {
    SCOPED_TRACE(report);
    headless_start();
    write_day(file);
    choose(report);
    if (report == 1) type_line("5");
    // Another program cuts the open file: the last receipt's position is missing.
    headless_check([this, &file] { write_day(file.substr(0, file.size() - 56)); });
    to_printer(false);
    headless_check([] { expect_message("Fehler beim Lesen von C:/DATEN/T_050391.DAT"); });
    cr();
    leave_menu();
  }
  EXPECT_EQ(printed(), "");
}

// A day file cut short before the report: its receipts are shown up to the cut, then its read
// error; its totals are refused at the question for the day file, as they would leave out what
// was lost.
TEST_F(ReportTest, ReceiptsOfADayFileCutShortUpToTheCut) {
  std::string file = five_receipts();
  write_day(file.substr(0, 8 * 56 + 20));  // receipt 3 loses the end of its last position
  choose(1);
  headless_check([] { EXPECT_EQ(screen_text(5), "Welchen Bon (0=Alle) (0-5): ·0·"); });
  cr();
  to_screen();
  headless_check([] { expect_receipt_screen(1); });
  cr();
  headless_check([] { expect_receipt_screen(2); });
  cr();
  headless_check([] { expect_message("Fehler beim Lesen von C:/DATEN/T_050391.DAT"); });
  cr();
  expect_back_in_menu();
  headless_type("2");
  cr();
  type_line("050391");
  headless_check([] {
    expect_message("Fehler beim Lesen von C:/DATEN/T_050391.DAT");
    EXPECT_EQ(screen_text(25, 3), "CR=wiederholen, ESC=abbrechen");
  });
  headless_key(keys::esc);
  leave_menu();
  EXPECT_EQ(read_host_file(data("T_050391.DAT")), file.substr(0, 8 * 56 + 20));
}

// A printer destination that cannot be opened loses the report, never without a word: back from
// either report a message says so; the screen never asks the printer.
TEST_F(ReportTest, ReportThatCannotBePrintedIsReported) {
  std::string missing = root + "/FEHLT/PRN.OUT";
  ::setenv("DOSPRN", missing.c_str(), 1);
  write_day(five_receipts());
  for (int report : {1, 2}) {
    for (bool printer : {true, false}) {
      SCOPED_TRACE(std::to_string(report) + (printer ? " printer" : " screen"));
      headless_start();
      choose(report);
      if (report == 1) type_line("3");
      if (printer) {
        to_printer(false);
        headless_check([] {
          expect_message("Bericht nicht gedruckt (Drucker)");
          EXPECT_EQ(screen_text(25), "  Bitte CR-Taste drücken");
          EXPECT_EQ(current_stream, OutputStream::screen);
        });
        cr();
      } else {
        to_screen();
        headless_check([] { EXPECT_EQ(screen_text(24), ""); });
        cr();  // the key that ends the report on the screen
      }
      leave_menu();
    }
  }
  EXPECT_FALSE(host_file_exists(missing));
}

// ---- The menu ----

TEST_F(ReportTest, MenuRemembersTheReportAndTitlesItsScreen) {
  write_day(five_receipts());
  headless_check([] {
    EXPECT_EQ(headless_row_utf8(1), title_row("Werte ausgeben"));
    EXPECT_EQ(screen_text(5, 11), "1  Bon aus Tages-Datei");
    EXPECT_EQ(screen_text(7, 11), "2  Gesamtwerte aus Tages-Datei");
    EXPECT_EQ(headless_attribute(5, 11), attribute_selected);
  });
  headless_type("2");
  cr();
  headless_check([] {
    EXPECT_EQ(headless_row_utf8(1), title_row("Werte ausgeben ... Gesamtwerte aus Tages-Datei"));
    EXPECT_EQ(screen_text(3), "Welches Tages-Datum (TTMMJJ) (?): ·      ·");
    expect_cursor(3, 36);
    EXPECT_EQ(help_index, 5);
  });
  headless_key(keys::esc);
  headless_check([] {
    EXPECT_EQ(headless_attribute(7, 11), attribute_selected);
    EXPECT_EQ(headless_attribute(5, 11), attribute_normal);
  });
  headless_key(keys::up);
  cr();
  headless_check(
      [] { EXPECT_EQ(headless_row_utf8(1), title_row("Werte ausgeben ... Bon aus Tages-Datei")); });
  headless_key(keys::esc);
  headless_check([] { EXPECT_EQ(headless_attribute(5, 11), attribute_selected); });
  headless_key(keys::esc);
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(report_menu_entry, 1);
}

// ---- The question for a day file ----

namespace {

const char* const screen_title = "Werte ausgeben ... Bon aus Tages-Datei";

// The question at row 3 of a titled screen, as the reports ask it.
bool ask(bool close_at_once = false, DamageTaken taken = DamageTaken::none) {
  clear_screen();
  draw_title(1, screen_title);
  return ask_day_file(3, 1, close_at_once, taken);
}

std::string command_seen;
int interpreter_missing(const char* command_line) {
  command_seen = command_line;
  return -1;
}

void expect_empty_question() {
  EXPECT_EQ(screen_text(3), "Welches Tages-Datum (TTMMJJ) (?): ·      ·") << headless_screen_utf8();
  expect_cursor(3, 36);
}

}  // namespace

TEST_F(ReportTest, DayFileQuestionWantsADate) {
  write_day(five_receipts());
  cr();
  headless_check([] { expect_message("Bitte Datum eingeben"); });
  cr();
  headless_check(expect_empty_question);
  type_line("050391");
  EXPECT_TRUE(ask());
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_TRUE(day_file.file.is_open());
  EXPECT_EQ(day_file.header.receipt_count, 5);
  EXPECT_EQ(day_file.header.booked_count, 1);
  EXPECT_STREQ(day_file.name, "T_050391.DAT");
}

TEST_F(ReportTest, DayFileQuestionOffersToRetryAFileThatCannotBeOpened) {
  write_day(le16(57) + std::string(26, '\0'), "T_040391.DAT");
  struct {
    const char* date;
    const char* message;
  } cases[] = {
      {"010101", "C:/DATEN/T_010101.DAT ist nicht vorhanden"},
      {"040391", "Satzlänge stimmt nicht bei C:/DATEN/T_040391.DAT"_cp},
      {"12", "C:/DATEN/T_12.DAT ist nicht vorhanden"},  // not tested for being a date
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    headless_start();
    type_line(c.date);
    headless_check([&c] {
      expect_message(c.message);
      EXPECT_EQ(screen_text(25, 3), "CR=wiederholen, ESC=abbrechen");
    });
    cr();  // asks again
    headless_check(expect_empty_question);
    type_line(c.date);
    headless_key(keys::esc);
    EXPECT_FALSE(ask());
    EXPECT_EQ(key_char, keys::esc.ch);
    EXPECT_FALSE(day_file.file.is_open());
    EXPECT_EQ(headless_keys_left(), 0u);
  }
}

TEST_F(ReportTest, DayFileQuestionCanCloseTheFileAtOnce) {
  write_day(five_receipts());
  type_line("050391");
  EXPECT_TRUE(ask(true));
  EXPECT_FALSE(day_file.file.is_open());
  EXPECT_EQ(day_file.header.slot_count, 12);
  EXPECT_EQ(day_file.header.receipt_count, 5);
}

TEST_F(ReportTest, DayFileQuestionGivenUp) {
  headless_type("05");
  headless_key(keys::esc);
  EXPECT_FALSE(ask());
  EXPECT_EQ(key_char, keys::esc.ch);
  EXPECT_FALSE(day_file.file.is_open());
}

TEST_F(ReportTest, DayFileQuestionListsTheDayFiles) {
  write_day(five_receipts());
  write_day(fixture_day_file({}), "T_040391.DAT");
  type_line("?");
  headless_check([] {
    EXPECT_EQ(screen_text(3), "Welches Tages-Datum (TTMMJJ) (?):  ?") << headless_screen_utf8();
    EXPECT_EQ(screen_text(7), " Verzeichnis von C:\\DATEN");
    EXPECT_EQ(headless_text(9, 1, 22), "T_040391 DAT        56");
    EXPECT_EQ(headless_text(10, 1, 22), "T_050391 DAT       728");
    EXPECT_EQ(screen_text(11), "        2 Datei(en)        784 Byte");
    EXPECT_EQ(screen_text(25), "Bitte eine Taste drücken");
  });
  headless_type(" ");
  headless_check([] {
    EXPECT_EQ(headless_row_utf8(1), title_row(screen_title));
    for (int row = 4; row <= 25; ++row) EXPECT_EQ(screen_text(row), "") << row;
    expect_empty_question();
  });
  headless_key(keys::esc);
  EXPECT_FALSE(ask());
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(ReportTest, DayFileQuestionWithoutTheCommandInterpreter) {
  ScopedCommandIntercept interpreter(interpreter_missing);
  type_line("?");
  headless_check([] {
    expect_message("COMMAND.COM ist nicht vorhanden oder fehlerhaft");
    EXPECT_EQ(command_seen, "DIR C:\\DATEN\\T_*.DAT");
  });
  cr();
  headless_check([] {
    EXPECT_EQ(screen_text(25), "Bitte eine Taste drücken");
    expect_cursor(25, 26);
  });
  headless_type("x");
  headless_check(expect_empty_question);
  type_line("050391");
  headless_key(keys::esc);  // at the retry: there is no day file of that date
  EXPECT_FALSE(ask());
  EXPECT_EQ(headless_keys_left(), 0u);
}

// ---- Reports longer than the screen ----

namespace {

const std::string page_prompt = "Weiter mit beliebiger Taste, Abbruch mit ESC";

// The lines that the printer received, without the margin and the condensed codes.
std::vector<std::string> printed_rows(const std::string& printed) {
  std::vector<std::string> rows;
  std::size_t at = 0;
  for (std::size_t end; (end = printed.find(NL, at)) != std::string::npos; at = end + 2) {
    std::string row = printed.substr(at, end - at);
    std::string plain;
    for (char ch : row)
      if (ch != SI[0] && ch != DC2[0]) plain += ch;
    rows.push_back(plain.substr(0, 2) == "  " ? plain.substr(2) : plain);
  }
  return rows;
}

// Rows first to last (0-based, inclusive) of the report's lines on the screen from row 1 on.
void expect_page(const std::vector<std::string>& lines, std::size_t first, std::size_t last) {
  std::vector<std::string> page(lines.begin() + static_cast<long>(first),
                                lines.begin() + static_cast<long>(last) + 1);
  expect_screen_lines(page);
}

// A receipt of 50 positions, each of its own article.
std::string receipt_of_fifty() {
  static std::vector<std::string> numbers;
  numbers.clear();
  for (int k = 1; k <= 50; ++k) numbers.push_back("A" + std::to_string(1000 + k));
  std::vector<FixturePosition> positions;
  for (const std::string& number : numbers)
    positions.push_back({number.c_str(), "Artikel", 100, 1, 100, 0, '1'});
  return fixture_day_file({{"0905", 1, 0, positions}});
}

// Two receipts over every VAT key, with discounts, one paid by cheque: the totals run to 35
// lines.
std::string receipts_over_every_key() {
  std::vector<FixturePosition> positions;
  static const char* const keys_text = "0123456789";
  for (int k = 0; k < 10; ++k) positions.push_back({"", "Ware", 1000, 1, 1000, -100, keys_text[k]});
  return fixture_day_file(
      {{"0905", 1, -1000, positions}, {"0906", 2, 0, {{"", "Ware", 500, 1, 500, 0, '3'}}}});
}

void all_rates(VatTable& table) {
  for (int k = 0; k < vat_key_count; ++k) table.rates[k] = static_cast<std::int16_t>(100 * (k + 1));
}

}  // namespace

// A receipt of 50 positions on the screen waits at each full page of 24 rows: its head stays
// readable above its first positions, and the pages show every line that the printer gets.
TEST_F(ReportTest, ALongReceiptOnTheScreenWaitsAtEachPage) {
  write_day(receipt_of_fifty());
  choose(1);
  type_line("1");
  to_printer(false);
  leave_menu();
  std::vector<std::string> lines = printed_rows(printed());
  ASSERT_EQ(lines.size(), 4u + 50u + 2u);  // head, positions, the receipt's line, an empty one

  headless_start();
  choose(1);
  type_line("1");
  to_screen();
  headless_check([&lines] {
    EXPECT_EQ(screen_text(1), receipt_head);
    expect_page(lines, 0, 23);  // the head and positions 1 to 20
    EXPECT_EQ(screen_text(25), page_prompt);
  });
  headless_type(" ");
  headless_check([&lines] {
    expect_page(lines, 24, 47);
    EXPECT_EQ(screen_text(25), page_prompt);
  });
  headless_type(" ");
  headless_check([&lines] {
    expect_page(lines, 48, 55);  // positions 45 to 50, the receipt's line, an empty line
    EXPECT_EQ(screen_text(9), cp437_to_utf8(more.c_str()));
  });
  cr();
  leave_menu();
}

// Esc at a full page ends the report at once: no question more, back in the menu.
TEST_F(ReportTest, EscAtAFullPageEndsTheReport) {
  write_day(receipt_of_fifty());
  choose(1);
  cr();
  to_screen();
  headless_check([] { EXPECT_EQ(screen_text(25), page_prompt); });
  headless_key(keys::esc);
  leave_menu();
}

// The totals of a day over every VAT key run past the screen: they wait at the full page, and
// the two pages hold the lines that the printer gets (the second begins with its first text).
TEST_F(ReportTest, LongTotalsOnTheScreenWaitAtTheFullPage) {
  all_rates(vat_table);
  write_day(receipts_over_every_key());
  choose(2);
  to_printer(false);
  leave_menu();
  std::vector<std::string> lines = printed_rows(printed());
  ASSERT_GT(lines.size(), 30u);
  ASSERT_NE(lines[24], "");

  headless_start();
  choose(2);
  to_screen();
  headless_check([&lines] {
    EXPECT_EQ(screen_text(1), totals_head);
    expect_page(lines, 0, 23);
    EXPECT_EQ(screen_text(25), page_prompt);
  });
  headless_type(" ");
  headless_check([&lines] {
    expect_page(lines, 24, lines.size() - 1);
    EXPECT_EQ(screen_text(static_cast<int>(lines.size()) - 24 + 1), cp437_to_utf8(more.c_str()));
  });
  cr();
  leave_menu();
}

// In the legal mode the copy of a receipt booked with its record names it ("Kopie", number,
// times, the receipt a Storno cancels) above its positions; the receipts booked before the mode
// have no record and print as ever, and with the mode off none has the line.
TEST_F(ReportTest, CopiesOfRecordedReceiptsNameTheirRecord) {
  FiscalDefaultsAfter defaults_after;
  for (bool mode : {true, false}) {
    SCOPED_TRACE(mode ? "mode on" : "mode off");
    static_cast<void>(::remove(printer.c_str()));
    static_cast<void>(dos_remove_file("C:/DATEN/FISKAL.DAT"));
    write_day(five_receipts());
    {
      // Two receipts booked after the five with their records: 6 a Beleg, 7 a Storno of it.
      kasse::fiscal::FiscalRecords records;
      ASSERT_TRUE(records.open("C:/DATEN/").ok());
      day_file_name("050391");
      ASSERT_TRUE(open_day_file(DayFileMode::update).ok());
      TestReceipt sale, storno(payment_cash, -1);
      ASSERT_EQ(book_with_record(records, sale), 1);
      ASSERT_EQ(book_with_record(records, storno, kasse::fiscal::Kind::storno, 1), 2);
      ASSERT_TRUE(close_day_file().ok());
    }
    write_host_file(data("FISKAL.SYS"), shop_fiscal_file(mode));
    ASSERT_TRUE(kasse::fiscal::load_fiscal_settings().ok());
    choose(1);
    cr();
    to_printer(false);
    leave_menu();

    std::string out = printed();
    std::string want = printed_page_head();
    for (int r = 1; r <= 5; ++r) want += printed_receipt(r);
    EXPECT_EQ(escaped(out.substr(0, want.size())), escaped(want));
    const std::string copies[] = {
        "  " + SI + "Kopie  Bon-Nr. 1  Beginn 05.03.91 09:14:02  Ende 05.03.91 09:15:40" + DC2 + NL,
        "  " + SI +
            "Kopie  Bon-Nr. 2  Beginn 05.03.91 09:14:02  Ende 05.03.91 09:15:40  Storno zu "
            "Bon-Nr. 1" +
            DC2 + NL};
    std::size_t at = want.size();
    for (const std::string& copy : copies) {
      std::size_t found = out.find(copy);
      EXPECT_EQ(found == std::string::npos, !mode) << escaped(out);
      if (mode) {
        EXPECT_EQ(found, at) << escaped(out);  // above the receipt's positions
        at = out.find("Zeit: 09:15", at) + 1;
        at = out.find(NL + NL, at) + 4;
      }
    }
    EXPECT_EQ(out.find("Kopie") == std::string::npos, !mode);
  }
}
