/*
 * Runs the whole till program RUMO on a simulated console, from reading its base files to handing
 * over to the launcher, and checks what stands on the screen along the way. The fixture writes a
 * complete set of base files, fixes the clock and replaces the program start with a recorder. A
 * test then queues keys and checks in the order in which they are to happen; nothing runs until
 * run_rumo() works through that script. Lambdas may therefore capture locals by reference, and a
 * check may change files between two keys. After the run, a count of zero keys left shows that the
 * program neither ended early nor skipped a question.
 */
#include <cstring>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "fiscal/fiscal_settings.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/process.h"
#include "register/business_date.h"
#include "register/fiscal_till.h"
#include "register/rumo.h"
#include "register/utilities.h"
#include "tests/fiscal/fiscal_fixture.h"
#include "tests/support/headless.h"
#include "tests/support/intercepts.h"
#include "tests/support/test_support.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::testing;
using namespace kasse::rumo;

namespace {

const char* const reminder = "Vergessen Sie die Datensicherung nicht ! ! !";

// The hand-over to the launcher, as the test sees it.
struct ExecRequest {
  // Strings rather than pointers, so that a request stays readable after the intercepted call has
  // returned and its arguments are gone.
  std::string path, argv0;
};
// Shared by the recorder, a plain function without an object, and the tests. SetUp resets it
// together with exec_result; a test that runs the program several times must clear it itself, or
// the counts add up.
std::vector<ExecRequest> exec_requests;
int exec_result = -1;  // -1: BELVIN.EXE is not there

int record_exec(const char* host_path, const char* argv0) {
  exec_requests.push_back({host_path, argv0});
  return exec_result;
}

// The last line gets its CR LF too: {"C:/", "C:/DATEN/"} becomes "C:/\r\nC:/DATEN/\r\n". The
// start-up case ParamShort is the same text without that final line end, and it counts as a read
// error.
std::string crlf_lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\r\n";
  return out;
}

// The base files of a shop, byte for byte.
const std::string param_file = crlf_lines({"C:/", "C:/DATEN/"});
const std::string shop_file = crlf_lines({"DM", "0", "36", "Adresse 1", "Adresse 2", "Adresse 3",
                                          "Text 1", "Text 2", "Text 3", "Text 4", "Text 5",
                                          "1111100000", "2", "1", "", "", "", ""});
// 20 bytes: three 16-bit values and 14 zero bytes. The second value, 1400, is the one expected
// later as vat_table.rates[1]. One byte less is already an error, see the case of 19 bytes.
const std::string vat_file = le16(0) + le16(1400) + le16(700) + std::string(14, '\0');
// 64 bytes: 6 for the first three numbers, 5 zeros, 5 control bytes, 40 zeros and 8 for the last
// four numbers. A changed field must keep this sum, since a file of 63 bytes is refused.
std::string printer_file() {
  return le16(72) + le16(2) + le16(72) + std::string(5, '\0') + bytes({13, 10, 0, 0, 0}) +
         std::string(40, '\0') + le16(1) + le16(1) + le16(2) + le16(1);
}

// A shop whose base files load without a question, so that a test changes just the file it is
// about. The two scoped members are built before SetUp and last until the test object is
// destroyed, which puts every run of the program in a test under the recorder and the fixed date.
class Rumo : public ShopDirectory {
 protected:
  void SetUp() override {
    ShopDirectory::SetUp();
    headless_start();
    exec_requests.clear();
    exec_result = -1;
    // The directory has to exist before the three files below are written into it. If it cannot be
    // made, the fatal failure leaves SetUp and the test body is not run.
    ASSERT_TRUE(dos_make_directory("DATEN"));
    write_host_file("PARAM.SYS", param_file);
    write_host_file("DATEN/BELVIN.SYS", shop_file);
    write_host_file("DATEN/MWST.SYS", vat_file);
    write_host_file("DATEN/DRUCK.SYS", printer_file());
  }
  ScopedExecIntercept exec{record_exec};
  ScopedFixedClock saturday{DosDate{2024, 3, 9, 6}};
};

// The title row of the main menu: "Programmwahl" centred in a line of ═ over columns 2 to 79.
std::string title_row() {
  // The text with its two blanks takes 14 columns, so 32 signs on either side fill the 78 columns:
  // 32 + 14 + 32. One blank at each edge makes the full row of 80.
  std::string fill;
  for (int i = 0; i < 32; ++i) fill += "═";
  return " " + fill + " Programmwahl " + fill + " ";
}

const char* const entry_texts[] = {"1  Barverkauf", "2  Werte ausgeben",
                                   "3  Artikel eingeben, ändern, löschen", "4  Dienstprogramme",
                                   "E  Ende"};
// Lengths in screen columns, not bytes: the third entry has 36 characters, but its two umlauts
// make it 38 bytes in UTF-8, so strlen would give the wrong width.
const int entry_lengths[] = {13, 17, 36, 18, 7};

// The main menu on the screen with entry `selected` (1 to 5) in the selection attribute.
void expect_main_menu(int selected) {
  // A failed ASSERT leaves this helper but not the test: it spares the entry checks when another
  // screen is up, and the script goes on.
  ASSERT_EQ(headless_row_utf8(1), title_row()) << headless_screen_utf8();
  for (int i = 0; i < 5; ++i) {
    // Entries stand on every second row: 5, 7, 9, 11 and 13.
    int row = 5 + 2 * i;
    EXPECT_EQ(headless_text(row, 10, entry_lengths[i] + 2),
              " " + std::string(entry_texts[i]) + " ");
    EXPECT_EQ(headless_text(row, 1, 9), std::string(9, ' '));
    int want = i + 1 == selected ? attribute_selected : attribute_normal;
    // The selection bar takes in the blank on either side of the text: 13 + 2 cells for the first
    // entry, columns 10 to 24. Testing each cell of all five entries also catches a bar left
    // behind on the entry selected before.
    for (int c = 10; c < 10 + entry_lengths[i] + 2; ++c)
      EXPECT_EQ(headless_attribute(row, c), want) << "row " << row << " column " << c;
    EXPECT_EQ(headless_row_utf8(row + 1), std::string(80, ' '));
  }
}

}  // namespace

// --- the business date -----------------------------------------------------------------------

TEST(BusinessDate, TakenFromTheSystemDate) {
  // The cases cover leading zeros and the two-digit year on both sides of the century: 1 January
  // 2000 must give "010100", not a year of 100.
  struct {
    DosDate date;
    const char* short_form;
    const char* display;
  } cases[] = {{{2000, 1, 1, 6}, "010100", "01.01.00"},
               {{1999, 12, 31, 5}, "311299", "31.12.99"},
               {{2024, 3, 9, 6}, "090324", "09.03.24"}};
  for (const auto& c : cases) {
    ScopedFixedClock fixed(c.date);
    take_system_date();
    EXPECT_STREQ(business_date, c.short_form);
    EXPECT_STREQ(business_date_display, c.display);
  }
  char display[display_date_size];
  // Works on the six digits it is given and fills the caller's buffer; neither the clock nor the
  // business date takes part.
  format_date("240699", display);
  EXPECT_STREQ(display, "24.06.99");
}

// --- the main menu ---------------------------------------------------------------------------

TEST_F(Rumo, MainMenuShowsTheFiveEntriesAndItsHelpLine) {
  headless_check([] { expect_main_menu(1); });
  headless_key(keys::f1);
  headless_check([] {
    std::string help = "ESC=Ende. Auswählen mit: Anfangszeichen, Pfeil-/Leertaste. CR=Bestätigen.";
    EXPECT_EQ(headless_row_utf8(25), "═ " + help + " ══  ");
    EXPECT_EQ(headless_cursor_row(), 15);  // one step below the last entry
    EXPECT_EQ(headless_cursor_column(), 11);
  });
  // One key does two things here: it removes the help line and still moves the selection.
  headless_key(keys::down);
  headless_check([] {
    EXPECT_EQ(headless_row_utf8(25), std::string(80, ' '));
    expect_main_menu(2);
  });
  // The lower-case letter finds the entry "E  Ende" as well.
  headless_key(char_key('e'));
  headless_check([] { expect_main_menu(5); });
  headless_key(keys::up);
  headless_check([] { expect_main_menu(4); });
  headless_key(keys::blank);
  headless_check([] { expect_main_menu(5); });
  headless_key(keys::blank);  // wraps to the first entry
  headless_check([] { expect_main_menu(1); });
  headless_key(keys::up);  // stops at the first entry: beep
  // Esc does not leave the main menu, it moves the selection to "E  Ende"; the program ends with
  // the CR that follows.
  headless_key(keys::esc);
  headless_check([] { expect_main_menu(5); });
  headless_key(keys::esc);  // already on E  Ende: beep
  headless_check([] {
    expect_main_menu(5);
    // One beep for the Up key on the first entry and one for Esc on the last. The wrap with the
    // blank key must not add a third.
    EXPECT_EQ(headless_beeps(), 2);
    EXPECT_TRUE(exec_requests.empty());
  });
  headless_key(keys::cr);
  run_rumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_STREQ(business_date, "090324");
  EXPECT_STREQ(business_date_display, "09.03.24");
}

TEST_F(Rumo, EndHandsOverToTheLauncherOrRemindsOfTheBackup) {
  // -1 stands for a launcher that cannot be started, so the reminder must follow; with 0 the
  // hand-over succeeded and no text may appear after the end.
  for (int result : {-1, 0}) {
    headless_start();
    exec_requests.clear();
    exec_result = result;
    headless_keys({keys::esc, keys::cr});
    run_rumo();
    // Fatal, because the next two lines read element 0, which does not exist if no hand-over took
    // place.
    ASSERT_EQ(exec_requests.size(), 1u);
    EXPECT_EQ(exec_requests[0].path, "./BELVIN.EXE");
    EXPECT_EQ(exec_requests[0].argv0, "BELVIN");
    // The screen is cleared and the cursor shown again.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(headless_row_utf8(row), std::string(80, ' '));
    EXPECT_TRUE(headless_cursor_visible());
    EXPECT_EQ(headless_after_end(), result == 0 ? "" : reminder);
  }
}

TEST_F(Rumo, MenuFunctionsReturnToTheMenuOnTheirEntry) {
  // The article maintenance of a shop without article files: ESC at the retry of DATEN.SCH.
  headless_keys({char_key('3'), keys::cr});
  headless_check([] {
    EXPECT_NE(headless_row_utf8(24).find("C:/DATEN/DATEN.SCH ist nicht vorhanden"),
              std::string::npos)
        << headless_screen_utf8();
  });
  headless_key(keys::esc);
  headless_check([] { expect_main_menu(3); });
  // No entry key is needed before this CR, as the menu has come back with entry 3 selected.
  headless_key(keys::cr);  // the same function again at once
  headless_key(keys::esc);
  headless_check([] { expect_main_menu(3); });
  headless_keys({char_key('2'), keys::cr});
  headless_check([] { EXPECT_EQ(headless_text(5, 11, 22), "1  Bon aus Tages-Datei"); });
  headless_key(keys::esc);  // leaves the reports
  headless_check([] {
    expect_main_menu(2);
    EXPECT_EQ(main_menu_entry, 2);
  });
  headless_keys({char_key('E'), keys::cr});
  run_rumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(main_menu_entry, 5);
}

// "4  Dienstprogramme" opens the utilities menu, which starts on its first entry in every run
// of the program; Esc returns to the main menu.
TEST_F(Rumo, UtilitiesFromTheMainMenu) {
  // A value left over from an earlier run. The first entry can be selected below only if the
  // program resets it; row 13, where the fifth entry would stand, must be normal.
  utilities_menu_entry = 5;
  headless_keys({char_key('4'), keys::cr});
  headless_check([] {
    EXPECT_NE(headless_row_utf8(1).find("═ Dienstprogramme ═"), std::string::npos)
        << headless_screen_utf8();
    EXPECT_EQ(headless_text(5, 11, 35), "1  Anderen Tag in Programm eingeben");
    EXPECT_EQ(headless_attribute(5, 11), attribute_selected);
    EXPECT_EQ(headless_attribute(13, 11), attribute_normal);
  });
  headless_key(keys::esc);
  headless_check([] { expect_main_menu(4); });
  headless_keys({char_key('E'), keys::cr});
  run_rumo();
  EXPECT_EQ(headless_keys_left(), 0u);
}

// --- the configuration at start-up -----------------------------------------------------------

struct StartupCase {
  // One base file, spoilt in one way, with the text expected in the retry box. The spoilt content
  // is a plain C string and so cannot hold a zero byte; the good content is a std::string because
  // the VAT and printer files contain zeros.
  const char* name;
  const char* file;         // host path in the shop
  const char* bad_content;  // nullptr: the file is missing
  const char* message;
  std::string good_content;
};
// Test names show the case name only.
void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

class RumoStartup : public Rumo, public ::testing::WithParamInterface<StartupCase> {};

// The retry box on rows 24 and 25 with `message`.
void expect_retry_box(const std::string& message) {
  std::string b = " CR=wiederholen, ESC=abbrechen ";
  std::string a = " " + message + " ";
  // Both rows of the box are as wide as the longer text. "Grund-Dateien fehlen. Bitte anlegen"
  // takes 37 columns with its blanks, so the key line of 31 is padded by 6. The widths are byte
  // counts, which holds for messages without umlauts.
  std::size_t width = std::max(a.size(), b.size());
  a.resize(width, ' ');
  b.resize(width, ' ');
  EXPECT_EQ(headless_text(24, 2, static_cast<int>(width)), a) << headless_screen_utf8();
  EXPECT_EQ(headless_text(25, 2, static_cast<int>(width)), b);
  EXPECT_EQ(headless_attribute(24, 3), attribute_selected);
  EXPECT_EQ(headless_attribute(25, 3), attribute_selected);
}

void put_file(const char* file, const char* content) {
  // Removed first, so that nullptr leaves no file behind, even though SetUp has written a good
  // one.
  std::remove(file);
  if (content) write_host_file(file, content);
}

TEST_P(RumoStartup, CrRetriesTheFailedFile) {
  const StartupCase& c = GetParam();
  put_file(c.file, c.bad_content);
  headless_check([&] { expect_retry_box(c.message); });
  headless_key(keys::cr);  // still wrong: the same message again
  headless_check([&] {
    expect_retry_box(c.message);
    // Put right while the second box is waiting, so that the next CR reads the good file. Written
    // before the run, it would leave nothing to retry.
    write_host_file(c.file, c.good_content);
  });
  headless_key(keys::cr);
  headless_check([] { expect_main_menu(1); });
  headless_keys({keys::esc, keys::cr});
  run_rumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(headless_after_end(), reminder);
}

TEST_P(RumoStartup, EscEndsWithTheReminder) {
  const StartupCase& c = GetParam();
  put_file(c.file, c.bad_content);
  headless_check([&] { expect_retry_box(c.message); });
  headless_key(keys::esc);
  run_rumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  // Giving up at start-up takes the same way out as "E  Ende": the launcher is tried once, and as
  // it is missing the reminder appears.
  EXPECT_EQ(exec_requests.size(), 1u);
  EXPECT_EQ(headless_after_end(), reminder);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(headless_row_utf8(row), std::string(80, ' '));
}

// Each case runs through both tests above. A shop file of three lines is an error here, while one
// of eleven lines is repaired silently, as a later test shows. The spoilt VAT and printer files
// are each exactly one byte short.
INSTANTIATE_TEST_SUITE_P(
    Files, RumoStartup,
    ::testing::Values(StartupCase{"ParamMissing", "PARAM.SYS", nullptr,
                                  "PARAM.SYS ist nicht vorhanden", param_file},
                      StartupCase{"ParamShort", "PARAM.SYS", "C:/\r\nC:/DATEN/",
                                  "Fehler beim Lesen von PARAM.SYS", param_file},
                      StartupCase{"ShopMissing", "DATEN/BELVIN.SYS", nullptr,
                                  "Grund-Dateien fehlen. Bitte anlegen", shop_file},
                      StartupCase{"ShopShort", "DATEN/BELVIN.SYS", "DM\r\n0\r\n36\r\n",
                                  "Fehler beim Lesen von C:/DATEN/BELVIN.SYS", shop_file},
                      StartupCase{"VatMissing", "DATEN/MWST.SYS", nullptr,
                                  "C:/DATEN/MWST.SYS ist nicht vorhanden", vat_file},
                      StartupCase{"VatNineteenBytes", "DATEN/MWST.SYS", "0123456789012345678",
                                  "Fehler beim Lesen von C:/DATEN/MWST.SYS", vat_file},
                      StartupCase{"PrinterMissing", "DATEN/DRUCK.SYS", nullptr,
                                  "C:/DATEN/DRUCK.SYS ist nicht vorhanden", printer_file()},
                      StartupCase{"PrinterSixtyThreeBytes", "DATEN/DRUCK.SYS",
                                  "012345678901234567890123456789012345678901234567890123456789012",
                                  "Fehler beim Lesen von C:/DATEN/DRUCK.SYS", printer_file()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rumo, FilesThatLoadedAreNotReadAgain) {
  std::remove("DATEN/DRUCK.SYS");
  headless_check([] {
    expect_retry_box("C:/DATEN/DRUCK.SYS ist nicht vorhanden");
    // Only DRUCK.SYS is read again: the others may go now.
    std::remove("PARAM.SYS");
    // With these gone, a program that started again from PARAM.SYS would show another retry box
    // instead of the menu.
    std::remove("DATEN/BELVIN.SYS");
    std::remove("DATEN/MWST.SYS");
    write_host_file("DATEN/DRUCK.SYS", printer_file());
  });
  headless_key(keys::cr);
  headless_check([] {
    expect_main_menu(1);
    // Everything was loaded, and the article file paths are formed from the data directory.
    EXPECT_STREQ(path_settings.data_directory, "C:/DATEN/");
    EXPECT_STREQ(shop_settings.sale_sequence, "1111100000");
    EXPECT_EQ(vat_table.rates[1], 1400);
    EXPECT_EQ(printer_record.lines_per_page, 72);
    EXPECT_EQ(current_stream, OutputStream::screen);
    // The screen is the current output and has its own 24 lines per page; the 72 from the printer
    // file stay in printer_record.
    EXPECT_EQ(current_record.lines_per_page, 24);
    EXPECT_STREQ(article_index_path, "C:/DATEN/DATEN.SCH");
    EXPECT_STREQ(article_data_path, "C:/DATEN/DATEN.DAT");
  });
  headless_keys({keys::esc, keys::cr});
  run_rumo();
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(Rumo, ElevenLineShopFileIsRepairedWithoutAMessage) {
  // Keeps everything before the twelfth line, including the line end of the eleventh.
  std::string eleven = shop_file.substr(0, shop_file.find("1111100000"));
  write_host_file("DATEN/BELVIN.SYS", eleven);
  headless_check([] { expect_main_menu(1); });
  headless_keys({keys::esc, keys::cr});
  run_rumo();
  EXPECT_EQ(read_host_file("DATEN/BELVIN.SYS"), shop_file);
}

// A FISKAL.SYS that does not read may hide the legal mode: its text is shown, and RUMO ends
// without its menu.
TEST_F(Rumo, UnreadableFiscalSettingsEndRumoAfterTheirText) {
  // Two lines, too few to be read as settings. The first check also makes sure that the menu title
  // is not on the screen with the text.
  write_host_file("DATEN/FISKAL.SYS", "1\r\nKurz & Gut\r\n");
  headless_check([] {
    EXPECT_NE(headless_screen_utf8().find("FISKAL.SYS"), std::string::npos)
        << headless_screen_utf8();
    EXPECT_EQ(headless_screen_utf8().find("Programmwahl"), std::string::npos);
  });
  headless_key(keys::cr);
  run_rumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  // This end, too, goes through the launcher, and no FISKAL.DAT may have been created on the way.
  ASSERT_EQ(exec_requests.size(), 1u);
  EXPECT_EQ(exec_requests[0].path, "./BELVIN.EXE");
  EXPECT_FALSE(host_file_exists("DATEN/FISKAL.DAT"));
}

namespace {
// Takes the place of an external program run and reports exit code 0 with empty output, whatever
// the arguments.
kasse::Result<ProgramRun> transfer_done(const char*, std::span<const char* const>) {
  return ProgramRun{0, ""};
}
}  // namespace

// In the legal mode the main menu gains "5  Ein-/Auszahlung" and "6  Kassenabschluss" before
// "E  Ende", which each open their function and return to their entry; with FISKAL.SYS saying
// the mode is off the menu is the one of five entries.
TEST_F(Rumo, LegalModeMenuHasCashMovementsAndClosingBeforeTheEnd) {
  ScopedProgramRunner transfer(transfer_done);
  std::vector<std::string> lines = shop_fiscal_lines();
  // The first line of the settings carries the mode; "0" turns it off and leaves the rest valid.
  lines[0] = "0";
  write_host_file("DATEN/FISKAL.SYS", fiscal_file_of(lines));
  headless_check([] { expect_main_menu(1); });
  // With the mode off no entry begins with 5, so the key beeps. The single beep expected below is
  // the proof that the entry is missing.
  headless_keys({char_key('5'), keys::esc, keys::cr});
  run_rumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(headless_beeps(), 1);

  headless_start();
  write_host_file("DATEN/FISKAL.SYS", fiscal_file_of(shop_fiscal_lines()));
  const char* const legal_entries[] = {"1  Barverkauf",
                                       "2  Werte ausgeben",
                                       "3  Artikel eingeben, ändern, löschen",
                                       "4  Dienstprogramme",
                                       "5  Ein-/Auszahlung",
                                       "6  Kassenabschluss",
                                       "E  Ende"};
  headless_check([&legal_entries] {
    // Seven entries on rows 5 to 17. Forty columns are read and cut to the byte length of the
    // expected text, so umlauts compare correctly and whatever follows the entry is ignored.
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(headless_text(5 + 2 * i, 11, 40).substr(0, std::strlen(legal_entries[i])),
                legal_entries[i]);
    EXPECT_EQ(headless_attribute(5, 10), attribute_selected);
  });
  headless_keys({char_key('5'), keys::cr});
  headless_check([] {
    EXPECT_NE(headless_row_utf8(1).find(" Ein-/Auszahlung "), std::string::npos);
    EXPECT_EQ(headless_text(5, 11, 17), "1  Anfangsbestand");
  });
  headless_key(keys::esc);
  // Row 13 is the fifth entry, 5 + 2 * 4; after the closing, row 15 is the sixth.
  headless_check([] { EXPECT_EQ(headless_attribute(13, 10), attribute_selected); });
  headless_keys({char_key('6'), keys::cr});
  headless_check([] {
    EXPECT_NE(headless_row_utf8(1).find(" Kassenabschluss "), std::string::npos);
    EXPECT_EQ(headless_text(3, 2, 15), "Abschluss Nr. 1");
  });
  headless_key(keys::esc);
  headless_check([] { EXPECT_EQ(headless_attribute(15, 10), attribute_selected); });
  headless_keys({keys::esc, keys::cr});
  run_rumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  // "E  Ende" is now the seventh entry instead of the fifth, and Esc still finds it.
  EXPECT_EQ(main_menu_entry, 7);
  // The settings are global and would keep the legal mode on for later tests in the same process.
  kasse::fiscal::fiscal_settings = kasse::fiscal::default_fiscal_settings();
}
