// "Dienstprogramme" on the headless console: the menu and its titles, another business day in
// its month and the sale that books into it, the system date and time, the directory view,
// deleting a day file written byte for byte, the sale sequence and the quantity presets in
// BELVIN.SYS and the sale that follows them.
#include "register/utilities.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/shop_settings.h"
#include "daybook/day_file.h"
#include "platform/dos_commands.h"
#include "platform/error_table.h"
#include "platform/file_lock.h"
#include "register/sale_settings.h"
#include "tests/daybook/day_file_fixture.h"
#include "tests/register/sale_fixture.h"
#include "tests/support/intercepts.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::testing;
using namespace kasse::rumo;

namespace {

// What the stand-in for the command interpreter saw: the command lines, and where the cursor
// stood (and whether it showed) when each was handed over.
struct CommandSeen {
  std::string line;
  int row, column;
  bool cursor_visible;
};
std::vector<CommandSeen> commands;
int command_result = 0;
int record_command(const char* command_line) {
  commands.push_back(
      {command_line, headless_cursor_row(), headless_cursor_column(), headless_cursor_visible()});
  return command_result;
}

// BELVIN.SYS with the quantity decimals, the sale sequence and the preset lines given.
std::string shop_file(const char* decimals, const char* sequence,
                      const std::vector<const char*>& presets) {
  std::string out;
  for (const char* line : {"DM", decimals, "36", "Adresse 1", "Adresse 2", "Adresse 3", "Text 1",
                           "Text 2", "Text 3", "Text 4", "Text 5", sequence})
    out += std::string(line) + "\r\n";
  for (const char* line : presets) out += std::string(line) + "\r\n";
  return out;
}

// The lines of a text file from line `first` (1-based) on.
std::vector<std::string> lines_from(const std::string& text, std::size_t first) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return first <= lines.size() ? std::vector<std::string>(lines.begin() + (first - 1), lines.end())
                               : std::vector<std::string>{};
}

// Row 1: the title framed by blanks in the ═ line.
void expect_title(const std::string& title) {
  EXPECT_NE(headless_row_utf8(1).find("═ " + title + " ═"), std::string::npos)
      << headless_screen_utf8();
}

const FixturePosition cologne = {"4711", "Kölnisch Wasser"_cp, 1295, 1, 1295, 0, '1'};
const FixturePosition rolls = {"1002", "Brötchen"_cp, 35, 3, 105, 0, '2'};
const FixturePosition muesli = {"müsli"_cp, "Müsli"_cp, 379, 1, 379, 0, '2'};

// Two receipts with three positions in all.
std::vector<FixtureReceipt> two_receipts() {
  return {{"0930", 1, 0, {cologne, rolls}}, {"1100", 2, 0, {muesli}}};
}

class UtilityTest : public SaleTest {
 protected:
  void SetUp() override {
    SaleTest::SetUp();
    utilities_menu_entry = 1;
    commands.clear();
    command_result = 0;
  }
  void TearDown() override {
    close_day_file().ignore();
    ::unsetenv("DOSDRIVE_D");
    SaleTest::TearDown();
  }
  void run_menu() { utilities_menu("Dienstprogramme"); }
  // The payment typed, "Drucken und speichern", the sale left; then the keyed sale run and the
  // business day's file as it stands afterwards.
  std::string pay_book_and_leave(const char* payment) {
    type_line(payment);
    cr();
    leave_sale();
    run();
    EXPECT_EQ(headless_keys_left(), 0u);
    const std::string name = "T_" + std::string(business_date) + ".DAT";
    return read_host_file(data(name.c_str()));
  }
  bool day_file_there(const char* name) { return host_file_exists(data(name)); }
};

// ---- The menu ----

const char* const entry_texts[] = {"1  Anderen Tag in Programm eingeben",
                                   "2  Datum in System eingeben",
                                   "3  Uhrzeit in System eingeben",
                                   "4  Platte/Diskette ansehen",
                                   "5  Tages-Datei löschen",
                                   "6  Ablauf ändern",
                                   "7  Menge vorbesetzen"};

}  // namespace

TEST_F(UtilityTest, MenuOffersSevenEntriesTitlesEachAndRemembersTheLast) {
  ScopedCommandIntercept interpreter(record_command);
  headless_check([] {
    expect_title("Dienstprogramme");
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(screen_text(5 + 2 * k, 11), entry_texts[k]) << headless_screen_utf8();
      EXPECT_EQ(headless_attribute(5 + 2 * k, 11), k == 0 ? attribute_selected : attribute_normal);
    }
    expect_cursor(19, 11);
  });
  // Each entry in turn, one below the one chosen before; its title checked and the entry left.
  for (int k = 0; k < 7; ++k) {
    if (k > 0) headless_key(keys::down);
    cr();
    if (k != 1 && k != 2)  // the stand-in for date and time returns at once
      headless_check([k] {
        expect_title("Dienstprogramme ... " + std::string(entry_texts[k] + 3));
        EXPECT_EQ(screen_text(2), "");  // the menu cleared away
        EXPECT_EQ(screen_text(17, 11), "");
      });
    if (k == 0 || k == 4 || k == 6) headless_key(keys::esc);  // day, day file, preset
    if (k == 3) headless_keys({keys::cr, keys::esc});         // drive, then directory
    if (k == 5) {
      cr(5);
      headless_keys({keys::esc, keys::cr});  // "Nicht speichern"
    }
    headless_check([k] {
      expect_title("Dienstprogramme");
      EXPECT_EQ(headless_attribute(5 + 2 * k, 11), attribute_selected) << "entry " << k + 1;
    });
  }
  headless_key(keys::esc);
  run_menu();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(utilities_menu_entry, 7);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].line, "date");
  EXPECT_EQ(commands[1].line, "time");
  EXPECT_EQ(read_host_file(data("BELVIN.SYS")), shop_settings_file());
  EXPECT_STREQ(business_date, "050391");
}

// ---- Another business day ----

TEST(DaysInMonth, ByMonthAndFebruaryByTheTwoDigitYear) {
  struct {
    const char* date;
    int days;
  } cases[] = {{"150391", 31}, {"010191", 31}, {"280291", 28}, {"010292", 29},
               {"290200", 29}, {"010296", 29}, {"010299", 28}, {"300491", 30},
               {"010591", 31}, {"010691", 30}, {"010791", 31}, {"010891", 31},
               {"010991", 30}, {"011091", 31}, {"011191", 30}, {"311291", 31}};
  for (const auto& c : cases) EXPECT_EQ(days_in_month(c.date), c.days) << c.date;
}

TEST_F(UtilityTest, NewDayWithinTheRangeOfTheMonth) {
  struct {
    const char* date;
    const char* display;
    int days;
    const char* field;  // the input's cells between the markers: the day without its "0"
    std::vector<const char*> refused;
    const char* typed;
    const char* result;
  } cases[] = {
      {"150391", "15.03.91", 31, "15", {"32", "0"}, "7", "070391"},
      {"150391", "15.03.91", 31, "15", {}, "31", "310391"},
      {"010291", "01.02.91", 28, "1 ", {"29"}, "28", "280291"},
      {"100292", "10.02.92", 29, "10", {"30"}, "29", "290292"},
      {"050200", "05.02.00", 29, "5 ", {"30"}, "29", "290200"},
      {"050391", "05.03.91", 31, "5 ", {""}, "05", "050391"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    headless_start();
    std::strcpy(business_date, c.date);
    format_date(business_date, business_date_display);
    headless_check([&c] {
      EXPECT_EQ(screen_text(3), "Aktuelles Datum:" + std::string(18, ' ') + c.display);
      EXPECT_EQ(headless_text(5, 1, 37),
                "Bitte neuen Tag eingeben (1-" + std::to_string(c.days) + "): ·" + c.field + "·");
      expect_cursor(5, 35);
    });
    for (const char* day : c.refused) {
      retype(day);
      const std::string message = "Eingabe bitte von 1 bis " + std::to_string(c.days);
      headless_check([message] { expect_message(message.c_str()); });
      cr();
    }
    retype(c.typed);
    char new_date[business_date_size] = {};
    EXPECT_TRUE(ask_new_day(3, 1, "Aktuelles Datum:", 5, 1, 35, new_date));
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_STREQ(new_date, c.result);
    EXPECT_STREQ(business_date, c.date);  // taken only after "Ja"
  }
  headless_start();
  headless_type("3");
  headless_key(keys::esc);
  char new_date[business_date_size] = "xxxxxx";
  EXPECT_FALSE(ask_new_day(3, 1, "Aktuelles Datum:", 5, 1, 35, new_date));
  EXPECT_STREQ(new_date, "xxxxxx");
}

// "Nein" asks again from the old day; "Ja" moves the business day, and the next sale shows it
// and books into that day's file. A day file already there is appended to, its receipts
// untouched.
TEST_F(UtilityTest, MovedBusinessDayTakesTheNextSale) {
  const std::string earlier = fixture_day_file({{"0930", 1, 0, {cologne}}});
  write_host_file(data("T_040391.DAT"), earlier);
  cr();
  headless_check([] { EXPECT_EQ(help_index, 5); });
  retype("4");
  headless_check([] {
    EXPECT_EQ(screen_text(7), "Eingabe richtig:  Ja  Nein");
    EXPECT_EQ(headless_attribute(7, 19), attribute_selected);
  });
  headless_keys({keys::right, keys::cr});
  headless_check([] {
    EXPECT_EQ(screen_text(7), "");
    EXPECT_EQ(screen_text(3), "Aktuelles Datum:" + std::string(18, ' ') + "05.03.91");
    EXPECT_EQ(headless_text(5, 34, 4), "·5 ·");
    EXPECT_STREQ(business_date, "050391");
  });
  retype("4");
  cr();
  headless_check([] { expect_title("Dienstprogramme"); });
  headless_key(keys::esc);
  run_menu();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_STREQ(business_date, "040391");
  EXPECT_STREQ(business_date_display, "04.03.91");

  headless_start();
  headless_check([] { expect_title("Barverkauf (04.03.91)"); });
  key_article("1002", "3");
  headless_keys({keys::esc, keys::cr});  // "Ok"
  cr(3);                                 // no discount, "Bar", text 1
  const std::string file = pay_book_and_leave("5");
  EXPECT_FALSE(day_file_there("T_050391.DAT"));
  ASSERT_EQ(file.size(), earlier.size() + 2 * 56);
  EXPECT_EQ(escaped(file.substr(56, earlier.size() - 56)), escaped(earlier.substr(56)));
  EXPECT_EQ(escaped(file.substr(0, 8)), escaped(le16(56) + le32(4) + le16(2)));
  EXPECT_EQ(file.substr(earlier.size() + 56, 5), std::string("1002\0", 5));
}

// ---- The system date and time ----

TEST_F(UtilityTest, DateAndTimeThroughTheCommandInterpreter) {
  ScopedCommandIntercept interpreter(record_command);
  headless_type("2");
  cr();
  headless_type("3");
  cr();
  headless_key(keys::esc);
  run_menu();
  ASSERT_EQ(commands.size(), 2u);
  for (const CommandSeen& seen : commands) {
    EXPECT_EQ(seen.row, 3) << seen.line;
    EXPECT_EQ(seen.column, 1) << seen.line;
    EXPECT_TRUE(seen.cursor_visible) << seen.line;
  }
  EXPECT_EQ(commands[0].line, "date");
  EXPECT_EQ(commands[1].line, "time");
  EXPECT_STREQ(business_date, "050391");

  // Without the command interpreter: error text 10.
  headless_start();
  command_result = -1;
  for (const char* entry : {"2", "3"}) {
    headless_type(entry);
    cr();
    headless_check([] { expect_message("COMMAND.COM ist nicht vorhanden oder fehlerhaft"); });
    cr();
  }
  headless_key(keys::esc);
  run_menu();
  EXPECT_EQ(headless_keys_left(), 0u);
}

// The built-in DATE: CR keeps the date; a date that the clock refuses stays readable until a
// key is pressed. The business date stays either way (the headless console never sets a clock).
TEST_F(UtilityTest, DateDialogOfTheSystemLeavesTheBusinessDate) {
  headless_type("2");
  cr();
  headless_check([] {
    EXPECT_EQ(screen_text(3), "Aktuelles Datum: Di 05.03.1991");
    EXPECT_EQ(screen_text(4), "Neues Datum (TT.MM.JJ):");
    EXPECT_TRUE(headless_cursor_visible());
  });
  cr();
  headless_check([] { expect_title("Dienstprogramme"); });
  cr();
  type_line("06.03.91");
  headless_check([] {
    EXPECT_EQ(screen_text(5), "Datum kann nicht gesetzt werden");
    EXPECT_EQ(screen_text(25), "Bitte eine Taste drücken");
  });
  headless_type(" ");
  headless_key(keys::esc);
  run_menu();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_STREQ(business_date, "050391");
  EXPECT_EQ(clock_date().day, 5);
}

namespace {
int clock_settings = 0;
bool count_clock_setting(const DosDate&, const DosTime&) {
  ++clock_settings;
  return true;
}
}  // namespace

// The clock is set only when UHR.SYS in the installation directory switches it on (its line
// "1") and the system does not keep its own time; otherwise the entry says that it cannot be
// set. The permission ends with the entry.
TEST_F(UtilityTest, SystemDateSetOnlyWhenTheShopAllowsIt) {
  struct {
    const char* what;
    const char* file;  // nullptr: no UHR.SYS
    bool kept_by_system;
    bool set;
  } cases[] = {
      {"no UHR.SYS", nullptr, false, false},
      {"switched on", "1\r\n", false, true},
      {"on without a line end", " 1", false, true},
      {"switched off", "0\r\n", false, false},
      {"another word", "ja\r\n", false, false},
      {"on, the system keeps its time", "1\r\n", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClockSettingSeam seam(false, c.kept_by_system);
    headless_start();
    ScopedClockSetter setter(count_clock_setting);
    clock_settings = 0;
    ::unlink((root + "/UHR.SYS").c_str());
    if (c.file) write_host_file(root + "/UHR.SYS", c.file);
    headless_type("2");
    cr();
    type_line("06.03.91");
    if (!c.set) {
      headless_check([] {
        EXPECT_EQ(screen_text(5), "Datum kann nicht gesetzt werden");
        EXPECT_EQ(screen_text(25), "Bitte eine Taste drücken");
      });
      headless_type(" ");
    }
    headless_check([] { expect_title("Dienstprogramme"); });
    headless_key(keys::esc);
    run_menu();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(clock_settings, c.set ? 1 : 0);
    EXPECT_EQ(clock_date().day, c.set ? 6 : 5);
    EXPECT_FALSE(clock_set_date(DosDate{1991, 3, 7, 0}));  // not outside the entry
    EXPECT_EQ(clock_settings, c.set ? 1 : 0);
    DosDate date{1991, 3, 5, 2};
    DosTime time{12, 34, 56, 0};
    clock_fix(&date, &time);
  }
}

// ---- The directory view ----

TEST_F(UtilityTest, DirectoryViewStartsFromTheDataDirectory) {
  struct {
    const char* data_directory;
    int drive;  // 1 = A
    const char* initial;
    const char* retyped;  // nullptr: the initial text kept
    const char* command;
  } cases[] = {
      {"D:/ARCHIV/", 4, "ARCHIV\\", nullptr, "DIR D:\\ARCHIV\\"},
      {"C:/DATEN/", 3, "DATEN\\", nullptr, "DIR C:\\DATEN\\"},
      {"d:/archiv/", 1, "archiv\\", nullptr, "DIR A:\\archiv\\"},  // lower case: "A"
      {"H:/ARCHIV/", 1, "ARCHIV\\", nullptr, "DIR A:\\ARCHIV\\"},  // beyond "G": "A"
      {"D:/ARCHIV/", 4, "ARCHIV\\", "", "DIR D:"},                 // the drive alone
      {"D:/ARCHIV/", 4, "ARCHIV\\", "ALT\\2024", "DIR D:\\ALT\\2024\\"},
  };
  ScopedCommandIntercept interpreter(record_command);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    headless_start();
    commands.clear();
    std::strcpy(path_settings.data_directory, c.data_directory);
    headless_check([&c] {
      EXPECT_EQ(screen_text(3), "Laufwerk für Directory:   A  B  C  D  E  F  G");
      for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(headless_attribute(3, 27 + 3 * (k - 1)),
                  k == c.drive ? attribute_selected : attribute_normal)
            << "drive " << k;
      EXPECT_EQ(help_index, 3);  // the choice line's own help
    });
    cr();
    headless_check([&c] {
      EXPECT_EQ(headless_text(4, 1, 24), "Directory für Directory:");
      EXPECT_EQ(headless_text(4, 26, static_cast<int>(std::strlen(c.initial))), c.initial);
      expect_cursor(4, 26);
      EXPECT_EQ(help_index, 5);
    });
    if (c.retyped)
      retype(c.retyped);
    else
      cr();
    headless_check([] {
      for (int row = 1; row <= 24; ++row) EXPECT_EQ(screen_text(row), "") << row;
      EXPECT_EQ(screen_text(25), "Bitte eine Taste drücken");
    });
    headless_type("x");
    show_directory(3, 1);
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(help_index, 0);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].line, c.command);
    EXPECT_EQ(commands[0].row, 3);
    EXPECT_EQ(commands[0].column, 1);
  }
}

// DIR itself on a mapped drive: the chosen directory, and the drive's own directory for an
// empty directory input.
TEST_F(UtilityTest, DirectoryViewListsTheChosenDirectory) {
  ASSERT_TRUE(dos_make_directory("C:/LAUFWD"));
  ASSERT_TRUE(dos_make_directory("C:/LAUFWD/ARCHIV"));
  write_host_file(root + "/LAUFWD/ARCHIV/T_010391.DAT", std::string(56, 'x'));
  ::setenv("DOSDRIVE_D", (root + "/LAUFWD").c_str(), 1);
  std::strcpy(path_settings.data_directory, "D:/ARCHIV/");
  cr(2);
  headless_check([] {
    EXPECT_EQ(screen_text(4), " Datenträger in Laufwerk D hat keine Bezeichnung");
    EXPECT_EQ(screen_text(5), " Verzeichnis von D:\\ARCHIV");
    EXPECT_EQ(headless_text(9, 1, 22), "T_010391 DAT        56");
    EXPECT_EQ(screen_text(25), "Bitte eine Taste drücken");
  });
  headless_type("x");
  show_directory(3, 1);

  headless_start();
  cr();
  retype("");
  headless_check([] {
    EXPECT_EQ(screen_text(5), " Verzeichnis von D:\\");
    EXPECT_EQ(headless_text(7, 1, 22), "ARCHIV       <DIR>    ");
  });
  headless_type("x");
  show_directory(3, 1);
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(UtilityTest, DirectoryViewRefusesBlanksAndEndsWithEsc) {
  ScopedCommandIntercept interpreter(record_command);
  std::strcpy(path_settings.data_directory, "C:/MEIN ARCHIV/");
  cr(2);
  headless_check([] { expect_message("Leerzeichen nicht erlaubt"); });
  cr();
  headless_check([] {
    EXPECT_EQ(headless_text(4, 26, 12), "MEIN ARCHIV\\");  // the initial text again
    expect_cursor(4, 26);
  });
  headless_key(keys::esc);
  show_directory(3, 1);
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(help_index, 0);

  // Without the command interpreter: error text 10, then the key.
  headless_start();
  std::strcpy(path_settings.data_directory, "C:/DATEN/");
  command_result = -1;
  cr(2);
  headless_check([] { expect_message("COMMAND.COM ist nicht vorhanden oder fehlerhaft"); });
  cr();
  headless_check([] { EXPECT_EQ(screen_text(25), "Bitte eine Taste drücken"); });
  headless_type("x");
  show_directory(3, 1);
  EXPECT_EQ(headless_keys_left(), 0u);
}

// ---- Deleting a day file ----

namespace {

void ask_to_delete() {
  const char* title = "Dienstprogramme ... Tages-Datei löschen"_cp;
  clear_with_title(title);
  delete_day_file();
}

// The question on `row`, "Nicht löschen" preselected.
void expect_delete_question(int row) {
  EXPECT_EQ(screen_text(row), " Löschen  Wiederholen  Nicht löschen") << headless_screen_utf8();
  EXPECT_EQ(headless_attribute(row, 24), attribute_selected);
  EXPECT_EQ(headless_attribute(row, 2), attribute_normal);
  EXPECT_EQ(headless_attribute(row, 11), attribute_normal);
}

}  // namespace

TEST_F(UtilityTest, DeletingADayFileWarnsWhenNotAllPositionsAreBooked) {
  struct {
    const char* what;
    long booked;
    const char* warning;  // on row 5 and the question on row 7; "" the question on row 5
    std::vector<KeyCode> answer;
    bool deleted;
  } cases[] = {
      {"all booked, Löschen", 3, "", {char_key('l'), keys::cr}, true},
      {"one of three booked, Löschen",
       1,
       "1 von 3 Sätzen gebucht",
       {char_key('l'), keys::cr},
       true},
      {"none booked, Nicht löschen", 0, "0 von 3 Sätzen gebucht", {keys::cr}, false},
      {"more booked than there are", 4, "4 von 3 Sätzen gebucht", {char_key('l'), keys::cr}, true},
      {"all booked, Esc", 3, "", {char_key('l'), keys::esc, keys::cr}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headless_start();
    write_host_file(data("T_010391.DAT"), fixture_day_file(two_receipts(), c.booked));
    type_line("010391");
    const bool warned = c.warning[0] != 0;
    const int question_row = warned ? 7 : 5;
    headless_check([&c, warned, question_row] {
      EXPECT_EQ(headless_beeps(), warned ? 1 : 0);
      expect_delete_question(question_row);
      EXPECT_EQ(screen_text(warned ? 5 : 7), c.warning) << headless_screen_utf8();
      EXPECT_FALSE(day_file.file.is_open());
    });
    for (KeyCode key : c.answer) headless_key(key);
    ask_to_delete();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(screen_text(question_row), "");  // the question erased
    EXPECT_EQ(host_file_exists(data("T_010391.DAT")), !c.deleted);
    EXPECT_EQ(screen_text(24), "");  // nothing to report
    EXPECT_EQ(help_index, 0);
  }
}

// A damaged day file is taken by the question and deleted after its damage is named (a header
// that could be read also gives the booking warning); the file stays with "Nicht löschen".
TEST_F(UtilityTest, DeletingADamagedDayFileNamesTheDamage) {
  const std::string whole = fixture_day_file(two_receipts(), 0);
  struct {
    const char* what;
    std::string content;
    const char* damage;
    const char* warning;  // "" none
    bool deleted;
  } cases[] = {
      {"cut short", whole.substr(0, whole.size() - 30), "kürzer, als der Kopf angibt"_cp,
       "0 von 3 Sätzen gebucht", true},
      {"header torn", whole.substr(0, 20), "Kopf der Datei unvollständig"_cp, "", true},
      {"another record length", le16(64) + whole.substr(2),
       "andere Satzlänge, keine Tages-Datei dieses Formats"_cp, "", true},
      {"impossible counts, kept", le16(56) + le32(1) + le16(3) + whole.substr(8),
       "unmögliche Anzahlen im Kopf"_cp, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headless_start();
    write_host_file(data("T_010391.DAT"), c.content);
    type_line("010391");
    const bool warned = c.warning[0] != 0;
    const int question_row = warned ? 9 : 7;
    headless_check([&c, warned, question_row] {
      EXPECT_EQ(headless_beeps(), warned ? 2 : 1);
      EXPECT_EQ(screen_text(5),
                cp437_to_utf8(("Tages-Datei beschädigt: "_cp + std::string(c.damage)).c_str()))
          << headless_screen_utf8();
      if (warned) {
        EXPECT_EQ(screen_text(7), c.warning);
      }
      expect_delete_question(question_row);
      EXPECT_FALSE(day_file.file.is_open());
    });
    if (c.deleted)
      headless_keys({char_key('l'), keys::cr});
    else
      cr();
    ask_to_delete();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(host_file_exists(data("T_010391.DAT")), !c.deleted);
    EXPECT_EQ(screen_text(24), "");  // nothing to report
  }
}

// "Wiederholen" asks for the date again, without the warning of the first file; Esc at the
// date leaves.
TEST_F(UtilityTest, DeletingADayFileAgainForAnotherDate) {
  write_host_file(data("T_010391.DAT"), fixture_day_file(two_receipts(), 1));
  write_host_file(data("T_020391.DAT"), fixture_day_file(two_receipts(), 3));
  type_line("010391");
  headless_check([] { expect_delete_question(7); });
  headless_keys({char_key('w'), keys::cr});
  headless_check([] {
    for (int row = 4; row <= 25; ++row) EXPECT_EQ(screen_text(row), "") << row;
    EXPECT_EQ(screen_text(3), "Welches Tages-Datum (TTMMJJ) (?): ·      ·");
    expect_cursor(3, 36);
  });
  type_line("020391");
  headless_check([] {
    expect_delete_question(5);
    EXPECT_EQ(screen_text(7), "");
  });
  headless_keys({char_key('l'), keys::cr});
  ask_to_delete();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_TRUE(host_file_exists(data("T_010391.DAT")));
  EXPECT_FALSE(host_file_exists(data("T_020391.DAT")));

  headless_start();
  headless_key(keys::esc);
  ask_to_delete();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_TRUE(host_file_exists(data("T_010391.DAT")));
  EXPECT_EQ(help_index, 0);
}

// The current business day's file deleted (by the built-in DEL): the next sale begins a new
// day file, as on a new day.
TEST_F(UtilityTest, DeletedDayFileOfTheBusinessDayIsCreatedAgainByTheNextSale) {
  write_host_file(data("T_050391.DAT"), fixture_day_file(two_receipts(), 3));
  type_line("050391");
  headless_keys({char_key('l'), keys::cr});
  ask_to_delete();
  EXPECT_FALSE(host_file_exists(data("T_050391.DAT")));

  headless_start();
  key_article("4711", "1");
  headless_keys({keys::esc, keys::cr});
  cr(3);
  const std::string file = pay_book_and_leave("20");
  ASSERT_EQ(file.size(), 3u * 56u);
  EXPECT_EQ(escaped(file.substr(0, 8)), escaped(le16(56) + le32(2) + le16(1)));
  EXPECT_EQ(file.substr(2 * 56, 5), std::string("4711\0", 5));
}

// A day file that is still there after DEL is reported, and so is a command interpreter that
// cannot run: a file that was not removed is never passed over as deleted.
TEST_F(UtilityTest, DayFileThatCannotBeDeletedIsReported) {
  struct {
    int result;
    const char* message;
  } cases[] = {
      {1, "Fehler bei Zugriff auf C:/DATEN/T_010391.DAT"},
      {0, "Fehler bei Zugriff auf C:/DATEN/T_010391.DAT"},  // said to be done, yet still there
      {-1, "COMMAND.COM ist nicht vorhanden oder fehlerhaft"},
  };
  write_host_file(data("T_010391.DAT"), fixture_day_file(two_receipts(), 3));
  ScopedCommandIntercept interpreter(record_command);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    headless_start();
    commands.clear();
    command_result = c.result;
    type_line("010391");
    headless_keys({char_key('l'), keys::cr});
    headless_check([&c] { expect_message(c.message); });
    cr();
    ask_to_delete();
    EXPECT_EQ(headless_keys_left(), 0u);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].line, "DEL C:\\DATEN\\T_010391.DAT");
    EXPECT_EQ(commands[0].row, 5);
    EXPECT_TRUE(host_file_exists(data("T_010391.DAT")));
  }
}

// A day file that another program has open for update is not deleted under it: the message
// says so, and no DEL is run.
TEST_F(UtilityTest, DayFileInUseByAnotherProgramIsNotDeleted) {
  write_host_file(data("T_010391.DAT"), fixture_day_file(two_receipts(), 3));
  ScopedCommandIntercept interpreter(record_command);
  commands.clear();
  FileLock other;  // another RUMO selling into it
  ASSERT_TRUE(other.acquire("C:/DATEN/T_010391.DAT", 0, error_access).ok());
  headless_start();
  type_line("010391");
  headless_keys({char_key('l'), keys::cr});
  headless_check(
      [] { expect_message("C:/DATEN/T_010391.DAT wird von einem anderen Programm benutzt"); });
  cr();
  ask_to_delete();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(host_file_exists(data("T_010391.DAT")));
  other.release();
}

// ---- The sale sequence ----

namespace {

const char* const sequence_prompts[] = {"Rabatt eingeben      ", "Bar/Scheck auswählen ",
                                        "Text auswählen       ", "Zahlung eingeben     "};

// Line k (0 to 4) of "Ablauf ändern" with entry `selected` in the selection attribute.
void expect_sequence_line(int k, int selected) {
  if (k < 4) {
    int row = 3 + 2 * k;
    EXPECT_EQ(screen_text(row), std::string(sequence_prompts[k]) + " Ja  Nein")
        << headless_screen_utf8();
    EXPECT_EQ(headless_attribute(row, 23), selected == 1 ? attribute_selected : attribute_normal)
        << "row " << row;
    EXPECT_EQ(headless_attribute(row, 27), selected == 2 ? attribute_selected : attribute_normal)
        << "row " << row;
    return;
  }
  EXPECT_EQ(screen_text(11), "Vorbesetzung:  Drucken und speichern  Nur drucken  Speichern");
  const int columns[] = {16, 39, 52};
  for (int entry = 1; entry <= 3; ++entry)
    EXPECT_EQ(headless_attribute(11, columns[entry - 1]),
              entry == selected ? attribute_selected : attribute_normal)
        << "closing entry " << entry;
}

// One line of the dialog: the entry preselected, the keys pressed there (CR last), the answer.
struct SequenceLine {
  int preselected;
  std::vector<KeyCode> keys;
  int answer;
};

void answer_sequence(const std::vector<SequenceLine>& lines) {
  for (int k = 0; k < 5; ++k) {
    const SequenceLine& line = lines[static_cast<std::size_t>(k)];
    headless_check([k, line] { expect_sequence_line(k, line.preselected); });
    for (KeyCode key : line.keys) headless_key(key);
  }
  headless_check([lines] {
    for (int k = 0; k < 5; ++k) expect_sequence_line(k, lines[static_cast<std::size_t>(k)].answer);
    EXPECT_EQ(screen_text(14), " Speichern  Wiederholen  Nicht speichern");
    EXPECT_EQ(headless_attribute(14, 2), attribute_selected);
    EXPECT_EQ(screen_text(12), "");
  });
}

const std::vector<KeyCode> keep = {keys::cr};
const std::vector<const char*> default_presets = {"2", "1", "", "", "", ""};

std::string saved_sequence(const std::string& file) { return lines_from(file, 12).at(0); }

}  // namespace

// The file is read again (the sequence in memory differs); only "1" is offered as "Ja", so a
// text position holding "3" is shown as "Nein" and saved as "0" unless "Ja" is chosen, which
// saves "1"; positions 6 to 10 stay.
TEST_F(UtilityTest, SaleSequenceFromTheFileSavedAsAnswered) {
  struct {
    const char* what;
    const char* stored;
    std::vector<SequenceLine> lines;
    const char* saved;
  } cases[] = {
      {"CR throughout",
       "1131212345",
       {{1, keep, 1}, {1, keep, 1}, {2, keep, 2}, {1, keep, 1}, {2, keep, 2}},
       "1101212345"},
      {"Ja for the text",
       "1131212345",
       {{1, keep, 1}, {1, keep, 1}, {2, {char_key('j'), keys::cr}, 1}, {1, keep, 1}, {2, keep, 2}},
       "1111212345"},
      {"no discount, Speichern",
       "1111100000",
       {{1, {char_key('n'), keys::cr}, 2},
        {1, keep, 1},
        {1, keep, 1},
        {1, keep, 1},
        {1, {char_key('s'), keys::cr}, 3}},
       "0111300000"},
      {"digits that the load takes as the nearest valid ones",
       "2090912345",
       {{1, keep, 1},
        {2, {keys::left, keys::cr}, 1},
        {1, keep, 1},
        {2, keep, 2},
        {1, {char_key('s'), keys::cr}, 3}},
       "1110312345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headless_start();
    write_host_file(data("BELVIN.SYS"), shop_file("0", c.stored, default_presets));
    std::memcpy(shop_settings.sale_sequence, "0000000000", 10);
    answer_sequence(c.lines);
    cr();  // "Speichern"
    clear_screen();
    edit_sale_sequence();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_STREQ(shop_settings.sale_sequence, c.saved);
    EXPECT_EQ(saved_sequence(read_host_file(data("BELVIN.SYS"))), c.saved);
    EXPECT_EQ(headless_row_utf8(14).substr(0, 11), " Speichern ");  // the line stays
  }
}

// Esc in a line only beeps; "Wiederholen" clears rows 3 to 14 and asks again with the answers
// given; "Nicht speichern" leaves the file, and memory holds what it read.
TEST_F(UtilityTest, SaleSequenceRepeatedAndNotSaved) {
  const std::string file = shop_file("0", "1111100000", default_presets);
  write_host_file(data("BELVIN.SYS"), file);
  std::memcpy(shop_settings.sale_sequence, "0000000000", 10);
  headless_key(keys::esc);
  headless_check([] {
    EXPECT_EQ(headless_beeps(), 1);
    expect_sequence_line(0, 1);
  });
  answer_sequence({{1, {char_key('n'), keys::cr}, 2},
                   {1, keep, 1},
                   {1, keep, 1},
                   {1, {char_key('n'), keys::cr}, 2},
                   {1, keep, 1}});
  headless_keys({char_key('w'), keys::cr});
  headless_check([] {
    for (int row = 4; row <= 14; ++row) EXPECT_EQ(screen_text(row), "") << row;
  });
  answer_sequence({{2, keep, 2}, {1, keep, 1}, {1, keep, 1}, {2, keep, 2}, {1, keep, 1}});
  headless_keys({keys::esc, keys::cr});  // "Nicht speichern"
  edit_sale_sequence();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(read_host_file(data("BELVIN.SYS")), file);
  EXPECT_STREQ(shop_settings.sale_sequence, "1111100000");
}

// BELVIN.SYS that cannot be read: the message with the retry question; Esc gives up.
TEST_F(UtilityTest, SaleSequenceWithoutItsFile) {
  static_cast<void>(dos_remove_file("C:/DATEN/BELVIN.SYS"));
  headless_check([] {
    expect_message("Grund-Dateien fehlen. Bitte anlegen");
    EXPECT_EQ(screen_text(25, 3), "CR=wiederholen, ESC=abbrechen");
  });
  headless_key(keys::esc);
  edit_sale_sequence();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_FALSE(host_file_exists(data("BELVIN.SYS")));
}

// ---- The quantity presets ----

TEST_F(UtilityTest, QuantityPresetsInTheFormOfTheQuantityDecimals) {
  struct {
    const char* what;
    const char* decimals;
    std::vector<const char*> stored;
    std::vector<std::string> fields;  // rows 3, 5, 6, 7, 8 as shown at first
    std::vector<const char*> typed;   // general, code 1, preset 1, code 2, preset 2; nullptr: CR
    int beeps;
    std::vector<std::string> saved;
  } cases[] = {
      {"three decimals",
       "3",
       {"2", "1.000", "AB", "2.000", "", ""},
       {"Allgemeine Vorbesetzung: ·1.000     ·", "Kürzel: ·AB ·", "Vorbesetzung: ·2.000     ·",
        "Kürzel: ·   ·", "Vorbesetzung: ·          ·"},
       {"2,5", "xy", "0", "cd", "1,25"},
       0,
       {"2", "2.500", "XY", "", "CD", "1.250"}},
      {"no decimals: the point refused",
       "0",
       {"2", "1", "AB", "5", "", ""},
       {"Allgemeine Vorbesetzung: ·1         ·", "Kürzel: ·AB ·", "Vorbesetzung: ·5         ·",
        "Kürzel: ·   ·", "Vorbesetzung: ·          ·"},
       {"2.5", nullptr, "-3", nullptr, nullptr},
       1,
       {"2", "25", "AB", "-3", "", ""}},
  };
  const int rows[] = {3, 5, 6, 7, 8};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headless_start();
    write_host_file(data("BELVIN.SYS"), shop_file(c.decimals, "1111100000", c.stored));
    ASSERT_EQ(load_shop_settings(), 0);
    for (int k = 0; k < 5; ++k) {
      const std::string field = c.fields[static_cast<std::size_t>(k)];
      const int row = rows[k];
      headless_check(
          [field, row] { EXPECT_EQ(screen_text(row), field) << headless_screen_utf8(); });
      if (const char* text = c.typed[static_cast<std::size_t>(k)])
        retype(text);
      else
        cr();
    }
    headless_check([&c] {
      EXPECT_EQ(screen_text(11), " Speichern  Wiederholen  Nicht speichern");
      EXPECT_EQ(headless_beeps(), c.beeps);
    });
    cr();
    clear_screen();
    edit_quantity_presets();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(lines_from(read_host_file(data("BELVIN.SYS")), 13), c.saved);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(shop_settings.presets[i].code, c.saved[static_cast<std::size_t>(2 * i)]);
      EXPECT_EQ(shop_settings.presets[i].preset, c.saved[static_cast<std::size_t>(2 * i + 1)]);
    }
  }
}

// Without coded presets only the general one is asked, and the save question stands three
// rows below it; "Wiederholen" asks again with the values typed; Esc leaves the file as it was.
TEST_F(UtilityTest, QuantityPresetsRepeatedAndAbandoned) {
  const std::string file = shop_file("0", "1111100000", {"0", "1"});
  write_host_file(data("BELVIN.SYS"), file);
  retype("4");
  headless_check([] {
    EXPECT_EQ(screen_text(6), " Speichern  Wiederholen  Nicht speichern");
    EXPECT_EQ(screen_text(5), "");
  });
  headless_keys({char_key('w'), keys::cr});
  headless_check([] {
    EXPECT_EQ(headless_text(3, 26, 3), "·4 ");
    for (int row = 4; row <= 6; ++row) EXPECT_EQ(screen_text(row), "") << row;
  });
  retype("6");
  headless_keys({keys::esc, keys::cr});  // "Nicht speichern"
  edit_quantity_presets();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(read_host_file(data("BELVIN.SYS")), file);

  headless_start();
  write_host_file(data("BELVIN.SYS"), shop_settings_file());
  retype("4");
  retype("ab");
  headless_key(keys::esc);  // at the first code's preset
  edit_quantity_presets();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(read_host_file(data("BELVIN.SYS")), shop_settings_file());
  EXPECT_STREQ(shop_settings.presets[0].preset, "1");
  EXPECT_STREQ(shop_settings.presets[1].code, "");
}

// ---- The next sale follows the settings ----

// The discount question switched off and a general preset of 3: the next sale proposes 3 and
// goes from the positions straight to the payment kind.
TEST_F(UtilityTest, NextSaleFollowsTheSavedSequenceAndPreset) {
  headless_type("6");
  cr();
  headless_keys({char_key('n'), keys::cr});
  cr(5);  // the other lines, then "Speichern"
  headless_type("7");
  cr();
  retype("3");
  cr(5);  // the codes and presets, then "Speichern"
  headless_key(keys::esc);
  run_menu();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(saved_sequence(read_host_file(data("BELVIN.SYS"))), "0111100000");

  headless_start();
  type_line("1002");
  headless_check([] { EXPECT_EQ(headless_text(4, 18, 3), "·3 "); });
  cr(4);
  headless_keys({keys::esc, keys::cr});  // "Ok"
  headless_check([] {
    EXPECT_EQ(screen_text(16), "");
    EXPECT_EQ(screen_text(18), "Bezahlung:  Bar  Scheck");
  });
  cr(2);  // "Bar", text 1
  const std::string file = pay_book_and_leave("2");
  ASSERT_EQ(file.size(), 3u * 56u);
  EXPECT_EQ(escaped(file.substr(56 + 6, 4)), escaped(le32(0)));       // no discount
  EXPECT_EQ(escaped(file.substr(2 * 56 + 40, 4)), escaped(le32(3)));  // the quantity
}
