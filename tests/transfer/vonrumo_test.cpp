// VONRUMO on the headless console: the main menu with its help line, the hand-over to the
// launcher, "Übertragen" of all day files and of one, "Auswerten" of a day on the screen and
// "Exportieren" of its CSV file, each Esc going back one step; in the legal mode the signing
// device's entry, the DSFinV-K from "Exportieren" and the batch forms /T, /Q and /D.
#include "transfer/vonrumo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/device_record.h"
#include "config/path_settings.h"
#include "daybook/day_file.h"
#include "fiscal/fiscal_records.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/dos_commands.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/video.h"
#include "tests/daybook/day_file_fixture.h"
#include "tests/fiscal/fiscal_fixture.h"
#include "tests/fiscal/records_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/headless.h"
#include "tests/support/intercepts.h"
#include "tests/support/permissions_bind.h"
#include "tests/support/test_support.h"
#include "toolkit/screen.h"
#include "transfer/batch.h"
#include "transfer/day_transfer.h"
#include "transfer/transfer_settings.h"
#include "tse/process_data.h"
#include "tse/qr_code_text.h"
#include "tse/simulator.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::journal;
using namespace kasse::testing;
using namespace kasse::vonrumo;

namespace {

struct ExecRequest {
  std::string path, argv0;
};
std::vector<ExecRequest> exec_requests;

// Takes the place of the real program start, so the test process survives the hand-over. The
// arguments are copied into strings and can be compared after run_vonrumo has returned.
int record_exec(const char* host_path, const char* argv0) {
  exec_requests.push_back({host_path, argv0});
  return 0;
}

std::string crlf(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\r\n";
  return out;
}

const FixturePosition scent = {"4711", "Kölnisch Wasser"_cp, 1295, 1, 1295, 0, '1'};
const FixturePosition bread = {"1002", "Brötchen"_cp, 35, 3, 105, 0, '2'};

class Vonrumo : public ShopDirectory {
 protected:
  void SetUp() override {
    ShopDirectory::SetUp();
    headless_start();
    exec_requests.clear();
    ASSERT_TRUE(dos_make_directory("DATEN"));
    write_host_file("PARAM.SYS", crlf({"C:/", "C:/DATEN/"}));
    write_host_file("DATEN/BELVIN.SYS", crlf({"DM", "0", "36", "Adresse 1", "Adresse 2",
                                              "Adresse 3", "Text 1", "Text 2", "Text 3", "Text 4",
                                              "Text 5", "1111100000", "2", "1", "", "", "", ""}));
    write_host_file("DATEN/MWST.SYS", le16(0) + le16(1400) + le16(700) + std::string(14, '\0'));
    write_host_file("DATEN/DRUCK.SYS", le16(72) + le16(2) + le16(72) + std::string(5, '\0') +
                                           bytes({13, 10, 0, 0, 0}) + std::string(40, '\0') +
                                           le16(1) + le16(1) + le16(2) + le16(1));
    write_host_file("DATEN/T_050391.DAT",
                    fixture_day_file({{"0930", 1, 0, {scent, bread}}, {"1015", 2, 0, {bread}}}));
  }
  ScopedExecIntercept exec{record_exec};
  ScopedFixedClock fixed_clock{DosDate{1991, 3, 5, 2}, DosTime{12, 34, 0, 0}};
};

// The text of a row without its trailing blanks.
std::string head_of_shop_0() {
  Journal journal;
  std::vector<JournalChainHead> heads;
  kasse::Status read = open_transfer_journal(journal, JournalUse::read);
  if (read.ok()) read = journal_chain_heads(journal, 0, heads);
  if (!read.ok() || heads.size() != 1) return std::string("no head: ") + read.text();
  char text[journal_head_text_size];
  journal_head_text(heads[0], text, sizeof text);
  return text;
}

// The text of a row without its trailing blanks.
std::string row_text(int row) {
  // Trimming lets a blank row compare equal to "" and spares the expected texts their padding to
  // 80 columns.
  std::string text = headless_text(row, 1, 80);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

const char* const entries[] = {"1  Übertragen", "2  Auswerten", "3  Exportieren",
                               "4  Journal prüfen", "E  Ende"};

// Screen cells of a UTF-8 text.
int cells(const std::string& utf8) {
  int n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the two bytes of "Ü"
  // give one cell.
  for (unsigned char ch : utf8) n += (ch & 0xC0) != 0x80;
  return n;
}

void expect_menu(int selected) {
  EXPECT_NE(row_text(1).find(" Daten übertragen "), std::string::npos) << headless_screen_utf8();
  EXPECT_EQ(row_text(1).rfind(" ═", 0), 0u);
  for (int i = 0; i < 5; ++i) {
    int row = 5 + 2 * i;
    std::string want = std::string(" ") + entries[i] + " ";
    EXPECT_EQ(headless_text(row, 10, cells(want)), want);
    int look = i + 1 == selected ? attribute_selected : attribute_normal;
    EXPECT_EQ(headless_attribute(row, 11), look) << "row " << row;
  }
}

}  // namespace

TEST_F(Vonrumo, MainMenuItsHelpAndTheHandOverToTheLauncher) {
  headless_check([] { expect_menu(1); });
  headless_key(keys::f1);
  headless_check([] {
    EXPECT_NE(row_text(25).find("ESC=Ende. Auswählen mit: Anfangszeichen, Pfeil-/Leertaste. "
                                "CR=Bestätigen."),
              std::string::npos)
        << headless_screen_utf8();
  });
  // The next key removes the help line and still does its own work, moving the bar to entry 2.
  headless_key(keys::down);
  headless_check([] {
    EXPECT_EQ(row_text(25), "");
    expect_menu(2);
  });
  // Esc in the main menu does not leave at once: it moves the bar to "Ende", and the CR queued
  // after the check confirms it.
  headless_key(keys::esc);
  headless_check([] {
    expect_menu(5);
    EXPECT_TRUE(exec_requests.empty());
  });
  headless_key(keys::cr);
  run_vonrumo();
  // Keys left over would mean that the program ended before the queued dialogue was through.
  EXPECT_EQ(headless_keys_left(), 0u);
  ASSERT_EQ(exec_requests.size(), 1u);
  EXPECT_EQ(exec_requests[0].path, "./BELVIN.EXE");
  EXPECT_EQ(exec_requests[0].argv0, "BELVIN");
  // The launcher must take over an empty screen with a visible cursor.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(row_text(row), "");
  EXPECT_TRUE(headless_cursor_visible());
}

TEST_F(Vonrumo, TransferOfAllDayFilesShowsItsSummary) {
  // Esc in the choice goes to "Abbrechen", and CR there back to the menu.
  headless_keys({keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(3), "Tages-Dateien:  Alle  Eine  Abbrechen");
    // The 14 characters of the question and two blanks put "Alle" at column 17. "Abbrechen" fills
    // columns 29 to 37, so column 31 below lies inside it.
    EXPECT_EQ(headless_attribute(3, 17), attribute_selected);
  });
  headless_key(keys::esc);
  headless_check([] { EXPECT_EQ(headless_attribute(3, 31), attribute_selected); });
  headless_keys({keys::cr});
  headless_check([] { expect_menu(1); });
  // The first CR takes "Übertragen", the second the preselected "Alle".
  headless_keys({keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(7), "Datei: T_050391.DAT   Bon 2 von 2   Positionen: 3");
    EXPECT_EQ(row_text(21), "Übertragen: 2 Bons mit 3 Positionen aus 1 Tages-Datei(en)");
    EXPECT_NE(row_text(23).find("Bitte eine Taste drücken"), std::string::npos);
  });
  // One CR answers the key prompt under the summary; Esc and CR then leave through "Ende".
  headless_keys({keys::cr, keys::esc, keys::cr});
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  std::string day = read_host_file(root + "/DATEN/T_050391.DAT");
  // The four bytes at offset 24 of the day file must agree with the three positions transferred.
  EXPECT_EQ(day.substr(24, 4), le32(3));
  EXPECT_TRUE(host_file_exists(root + "/DATEN/JOURNAL.DB"));
}

TEST_F(Vonrumo, OneDayFileByItsDateThenItsTotalsAndItsCsvFile) {
  // "Eine": the day prompt; a date without a day file is refused with the retry box.
  headless_keys({keys::cr, keys::right, keys::cr});
  headless_type("010191");
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_NE(row_text(24).find("T_010191.DAT ist nicht vorhanden"), std::string::npos)
        << headless_screen_utf8();
  });
  headless_key(keys::cr);
  headless_type("050391");
  headless_key(keys::cr);
  headless_check(
      [] { EXPECT_EQ(row_text(21), "Übertragen: 2 Bons mit 3 Positionen aus 1 Tages-Datei(en)"); });
  headless_key(keys::cr);
  // "Auswerten": the range preset to today, all shops, on the screen.
  headless_keys({char_key('2'), keys::cr});
  headless_check([] { EXPECT_EQ(row_text(3), "Von Tages-Datum (TTMMJJ):        ·050391·"); });
  headless_keys({keys::cr, keys::cr, keys::cr, keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(1), "Datei: T_050391.DAT   Datum: 05.03.91   Zeit: 12:34")
        << headless_screen_utf8();
    EXPECT_EQ(row_text(3), "Anzahl Bons:                          2");
    EXPECT_EQ(row_text(4), "Anzahl Positionen:                    3");
    EXPECT_EQ(row_text(5), "Gebuchte Positionen:                  3");
    EXPECT_EQ(row_text(8), "Summe (14% MwSt)                  12.95         1.59        11.36");
    EXPECT_EQ(row_text(9), "Summe ( 7% MwSt)                   2.10         0.14         1.96");
  });
  headless_key(keys::cr);
  // "Exportieren" of the same range.
  headless_keys({char_key('3'), keys::cr, keys::cr, keys::cr, keys::cr});
  headless_check(
      [] { EXPECT_EQ(row_text(9), "3 Positionen in C:/DATEN/E_050391.CSV geschrieben"); });
  headless_keys({keys::cr, keys::esc, keys::cr});
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  std::string csv = read_host_file(root + "/DATEN/E_050391.CSV");
  EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
}

namespace {

// A stand-in for DIR that lists more day files than the screen holds, so that the listing
// scrolls everything that stood before it off the screen.
std::string command_seen;
int long_listing(const char* command_line) {
  command_seen = command_line;
  for (int k = 1; k <= 30; ++k) {
    char line[32];
    std::snprintf(line, sizeof line, "T_%02d0391 DAT       728\r\n", k);
    console_write_text(line);
  }
  return 0;
}

// Every row of the screen with its attributes, and the cursor.
struct ScreenShot {
  std::vector<std::string> rows;
  std::vector<std::vector<int>> attributes;
  int cursor_row = 0, cursor_column = 0;
};

// Copies the screen cell by cell, so that a later state can be compared with it after the program
// has drawn over it.
ScreenShot screen_shot() {
  ScreenShot shot;
  for (int row = 1; row <= 25; ++row) {
    shot.rows.push_back(headless_row_utf8(row));
    std::vector<int> looks;
    for (int column = 1; column <= 80; ++column) looks.push_back(headless_attribute(row, column));
    shot.attributes.push_back(looks);
  }
  shot.cursor_row = headless_cursor_row();
  shot.cursor_column = headless_cursor_column();
  return shot;
}

}  // namespace

// "Eine", "?": after the listing the screen stands as it stood at the question, the choice of
// "Eine" on row 3 included, and the date chosen then goes over.
TEST_F(Vonrumo, OneDayFileScreenStandsAgainAfterTheListing) {
  ScopedCommandIntercept interpreter(long_listing);
  ScreenShot at_question;
  headless_keys({keys::cr, keys::right, keys::cr});
  headless_check([&at_question] {
    at_question = screen_shot();
    EXPECT_EQ(row_text(3), "Tages-Dateien:  Alle  Eine  Abbrechen") << headless_screen_utf8();
    EXPECT_EQ(row_text(5).rfind("Welches Tages-Datum (TTMMJJ) (?):", 0), 0u);
  });
  headless_type("?");
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(command_seen, "DIR C:\\DATEN\\T_*.DAT");
    EXPECT_EQ(row_text(24), "T_300391 DAT       728") << headless_screen_utf8();
    EXPECT_EQ(row_text(1), "T_070391 DAT       728");
    EXPECT_NE(row_text(25).find("Bitte eine Taste drücken"), std::string::npos);
  });
  headless_type(" ");
  headless_check([&at_question] {
    ScreenShot now = screen_shot();
    for (int row = 0; row < 25; ++row) {
      EXPECT_EQ(now.rows[row], at_question.rows[row]) << "row " << row + 1 << "\n"
                                                      << headless_screen_utf8();
      EXPECT_EQ(now.attributes[row], at_question.attributes[row]) << "row " << row + 1;
    }
    EXPECT_EQ(now.cursor_row, at_question.cursor_row);
    EXPECT_EQ(now.cursor_column, at_question.cursor_column);
  });
  headless_type("050391");
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(row_text(3), "Tages-Dateien:  Alle  Eine  Abbrechen");
    EXPECT_EQ(row_text(21), "Übertragen: 2 Bons mit 3 Positionen aus 1 Tages-Datei(en)");
  });
  headless_keys({keys::cr, keys::esc, keys::cr});
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(read_host_file(root + "/DATEN/T_050391.DAT").substr(24, 4), le32(3));
}

// A plain TEST without the fixture: the argument is refused without a shop directory or a queued
// dialogue.
TEST(VonrumoArguments, AnythingButSlashAOrSlashPIsRefused) {
  const char* argv[] = {"VONRUMO.EXE", "/X"};
  EXPECT_EQ(vonrumo_main(2, argv), exit_usage);
}

TEST(VonrumoArguments, HelpPrintsTheUsageAndEndsWell) {
  for (const char* option : {"--help", "/?"}) {
    SCOPED_TRACE(option);
    const char* argv[] = {"VONRUMO.EXE", option, nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(vonrumo_main(2, argv), exit_done);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(out.rfind("Aufruf: VONRUMO.EXE [/A [/N] | /P [KETTE ...] | /S | --help]\n", 0), 0u)
        << out;
    for (const char* call : {"  /A           alle Tages-Dateien in das Journal übertragen\n",
                             "  /P KETTE ... dazu, ob die Kette noch durch jeden notierten Kopf "
                             "läuft\n",
                             "  /S           das Journal einrichten (PostgreSQL: einmal, als sein "
                             "Eigentümer)\n"})
      EXPECT_NE(out.find(call), std::string::npos) << call << out;
  }
}

// Under a file-size limit that the journal runs into, /A reports the failure and ends with its
// status instead of being killed by the signal of the limit, as a fresh process would be.
TEST_F(Vonrumo, BatchRunUnderAFileSizeLimitReportsTheFailure) {
  {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FileSizeLimit limit(1000);
      std::signal(SIGXFSZ, SIG_DFL);  // as the program starts
      const char* argv[] = {"VONRUMO.EXE", "/A", nullptr};
      int status = vonrumo_main(2, argv);
      ::_exit(limit.ok() ? status : 99);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), exit_setup);
  }
}

TEST_F(Vonrumo, EscGoesBackOneQuestionOfTheRange) {
  headless_keys({char_key('2'), keys::cr});
  headless_type("060391");  // "Von"
  headless_key(keys::cr);
  // The cursor row tells which question is open: "Von" stands on row 3, "Bis" on row 4.
  headless_check([] { EXPECT_EQ(headless_cursor_row(), 4); });
  headless_key(keys::esc);  // at "Bis": back to "Von", which keeps the date typed
  headless_check([] {
    EXPECT_EQ(headless_cursor_row(), 3);
    EXPECT_EQ(row_text(3), "Von Tages-Datum (TTMMJJ):        ·060391·");
  });
  headless_key(keys::cr);
  // The 5th lies one day before the 6th kept in "Von". The program must refuse the pair and, once
  // the box is closed, ask "Bis" again rather than start over.
  headless_type("050391");  // "Bis" before "Von"
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_NE(row_text(24).find("Bis-Datum liegt vor dem Von-Datum"), std::string::npos)
        << headless_screen_utf8();
  });
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(headless_cursor_row(), 4); });
  headless_key(keys::esc);
  headless_check([] { EXPECT_EQ(headless_cursor_row(), 3); });
  headless_type("320391");  // no such day
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_NE(row_text(24).find("Kein gültiges Datum"), std::string::npos)
        << headless_screen_utf8();
  });
  headless_keys({keys::cr, keys::esc});  // "Von" again, Esc: back to the menu
  // The menu comes back with the bar on the entry that was left, not on the first one.
  headless_check([] { expect_menu(2); });
  headless_keys({keys::esc, keys::cr});
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(Vonrumo, CheckOfTheJournalOnTheScreen) {
  headless_keys({keys::cr, keys::cr, keys::cr});  // transfer all
  headless_keys({char_key('4'), keys::cr, keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(1), "Journal unversehrt: 2 Bons in 1 Filiale(n) geprüft")
        << headless_screen_utf8();
    EXPECT_EQ(row_text(2), head_of_shop_0());
    EXPECT_EQ(row_text(2).substr(0, 12), "Kette 0/2/2/");
    EXPECT_EQ(row_text(3), "Summen: 1 Tages-Datei(en) stimmen mit dem Journal überein");
  });
  headless_keys({keys::cr, keys::esc, keys::cr});
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
}

// "Auswerten" of a day over every VAT key runs past the screen: it waits at the full page with
// the head still on top, and the next page follows from the top.
TEST_F(Vonrumo, LongTotalsOnTheScreenWaitAtTheFullPage) {
  std::string rates;
  for (int k = 0; k < 10; ++k) rates += le16(100 * (k + 1));
  write_host_file("DATEN/MWST.SYS", rates);
  std::vector<FixturePosition> positions;
  static const char* const keys_text = "0123456789";
  for (int k = 0; k < 10; ++k) positions.push_back({"", "Ware", 1000, 1, 1000, -100, keys_text[k]});
  write_host_file("DATEN/T_050391.DAT",
                  fixture_day_file({{"0905", 1, -1000, positions},
                                    {"0906", 2, 0, {{"", "Ware", 500, 1, 500, 0, '3'}}}}));
  headless_keys({keys::cr, keys::cr, keys::cr});  // transfer all
  headless_keys({char_key('2'), keys::cr, keys::cr, keys::cr, keys::cr, keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(1), "Datei: T_050391.DAT   Datum: 05.03.91   Zeit: 12:34")
        << headless_screen_utf8();
    EXPECT_EQ(row_text(25), "Weiter mit beliebiger Taste, Abbruch mit ESC");
  });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_NE(row_text(1), "") << headless_screen_utf8();
    EXPECT_EQ(row_text(1).rfind("Datei:", 0), std::string::npos);
    bool end_asked = false;
    for (int row = 2; row <= 25; ++row)
      end_asked = end_asked || row_text(row) == "Weiter: Bitte eine Taste drücken";
    EXPECT_TRUE(end_asked) << headless_screen_utf8();
  });
  headless_keys({keys::cr, keys::esc, keys::cr});
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(Vonrumo, ExportAsksBeforeItReplacesAFile) {
  write_host_file(root + "/DATEN/E_050391.CSV", "alt");
  headless_keys({keys::cr, keys::cr, keys::cr});  // transfer all
  headless_keys({char_key('3'), keys::cr, keys::cr, keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(7), "E_050391.CSV ersetzen?  Ja  Nein") << headless_screen_utf8();
    EXPECT_EQ(headless_attribute(7, 29), attribute_selected);  // "Nein" preselected
  });
  headless_key(keys::cr);  // "Nein": the old file stays
  headless_check([] { expect_menu(3); });
  headless_keys({keys::cr, keys::cr, keys::cr, keys::cr, keys::left, keys::cr});
  headless_check(
      [] { EXPECT_EQ(row_text(9), "3 Positionen in C:/DATEN/E_050391.CSV geschrieben"); });
  headless_keys({keys::cr, keys::esc, keys::cr});
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(read_host_file(root + "/DATEN/E_050391.CSV").substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(Vonrumo, TotalsOnThePrinter) {
  std::string printer = root + "/PRN.OUT";
  ::setenv("DOSPRN", printer.c_str(), 1);
  headless_keys({keys::cr, keys::cr, keys::cr});  // transfer all
  // "Auswerten": the range of today, all shops, "Drucker", "Bis Blattende" Nein, "Ja".
  headless_keys({char_key('2'), keys::cr, keys::cr, keys::cr, keys::cr, keys::right, keys::cr,
                 keys::cr, keys::cr});
  headless_keys({keys::esc, keys::cr});
  run_vonrumo();
  ::unsetenv("DOSPRN");
  EXPECT_EQ(headless_keys_left(), 0u);
  std::string printed = host_file_exists(printer) ? read_host_file(printer) : "";
  EXPECT_EQ(printed.substr(0, 55), "  Datei: T_050391.DAT   Datum: 05.03.91   Zeit: 12:34\r\n")
      << escaped(printed);
  EXPECT_NE(printed.find("  Summe (14% MwSt)                  12.95         1.59        11.36\r\n"),
            std::string::npos)
      << escaped(printed);
  // The head of the chain below the totals, to be noted and checked with /P later.
  EXPECT_NE(printed.find("\r\n  " + head_of_shop_0() + "\r\n"), std::string::npos)
      << escaped(printed);
}

// A printer destination that cannot be opened loses the totals and the check, never without a
// word: back from either a message says so.
TEST_F(Vonrumo, ReportThatCannotBePrintedIsReported) {
  std::string missing = root + "/FEHLT/PRN.OUT";
  ::setenv("DOSPRN", missing.c_str(), 1);
  headless_keys({keys::cr, keys::cr, keys::cr});  // transfer all
  // "Auswerten" of today on the printer; then "Journal prüfen" on the printer.
  const std::vector<std::vector<KeyCode>> reports = {
      {char_key('2'), keys::cr, keys::cr, keys::cr, keys::cr, keys::right, keys::cr, keys::cr,
       keys::cr},
      {char_key('4'), keys::cr, keys::right, keys::cr, keys::cr, keys::cr},
  };
  for (const auto& keys_of_report : reports) {
    for (KeyCode key : keys_of_report) headless_key(key);
    headless_check([] {
      EXPECT_EQ(headless_text(24, 3, 32), "Bericht nicht gedruckt (Drucker)")
          << headless_screen_utf8();
      EXPECT_EQ(kasse::config::current_stream, kasse::config::OutputStream::screen);
    });
    headless_keys({keys::cr});
  }
  headless_keys({keys::esc, keys::cr});
  run_vonrumo();
  ::unsetenv("DOSPRN");
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_FALSE(host_file_exists(missing));
}

// The shop of a range starts empty (all shops) every time, also after one was typed.
TEST_F(Vonrumo, ShopOfTheRangeStartsEmpty) {
  headless_keys({keys::cr, keys::cr, keys::cr});  // transfer all
  headless_keys({char_key('2'), keys::cr, keys::cr, keys::cr});
  headless_type("7");
  headless_keys({keys::cr, keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(3), "Anzahl Bons:                          0") << headless_screen_utf8();
  });
  headless_keys({keys::cr, char_key('2'), keys::cr, keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(5), "Filiale (leer=alle):             ·      ·") << headless_screen_utf8();
  });
  headless_keys({keys::esc, keys::esc, keys::esc, keys::esc, keys::cr});
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
}

// VONRUMO.EXE /A and /P in the process: the summary on standard output, a failure with its
// reason on standard error and exit status 2, a repeat that completes, and the check after it.
TEST_F(Vonrumo, BatchTransferAndCheck) {
  transfer_fault = [](TransferStep step) { return step == TransferStep::journal_commit; };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_batch_transfer(), exit_failed);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  transfer_fault = nullptr;
  EXPECT_EQ(out, "VONRUMO: 0 Tages-Datei(en), 0 Bons mit 0 Positionen übertragen, "
                 "Kette 0/0/0/0000000000000000\n");
  EXPECT_EQ(err, "VONRUMO: T_050391.DAT: Übertragung in das Journal fehlgeschlagen\n");

  testing::internal::CaptureStdout();
  EXPECT_EQ(run_batch_transfer(), exit_done);
  std::string head = cp437_to_utf8(head_of_shop_0());
  EXPECT_EQ(head.substr(0, 12), "Kette 0/2/2/");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "VONRUMO: 1 Tages-Datei(en), 2 Bons mit 3 Positionen übertragen, " + head + "\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_batch_check(), exit_done);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Journal unversehrt: 2 Bons in 1 Filiale(n) geprüft\n" + head +
                "\nSummen: 1 Tages-Datei(en) stimmen mit dem Journal überein\n");
}

// With FISKAL.DAT, /A says on a second line what went over of the legal records; a record whose
// receipt the journal does not hold (its day file gone) waits, said on standard error, and the
// transfer ends as one done in part (exit status 1); /P checks what went over.
TEST_F(Vonrumo, BatchTransferOfLegalRecords) {
  std::strcpy(kasse::config::path_settings.data_directory, "C:/DATEN/");
  kasse::daybook::day_file_name("060391");
  ASSERT_TRUE(kasse::daybook::create_day_file().ok());
  {
    kasse::fiscal::FiscalRecords records;
    ASSERT_TRUE(records.open("C:/DATEN/").ok());
    ASSERT_TRUE(
        records.record_cash_movement(kasse::fiscal::Kind::anfangsbestand, fiscal_start, 5000, "")
            .ok());
    ASSERT_EQ(book_with_record(records, TestReceipt()), 2);
  }
  ASSERT_TRUE(kasse::daybook::close_day_file().ok());
  ASSERT_TRUE(dos_remove_file("C:/DATEN/T_060391.DAT"));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_batch_transfer(), exit_refused);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "VONRUMO: FISKAL.DAT: Nr. 2 wartet, Bon T_060391.DAT Platz 1 nicht im Journal\n");
  EXPECT_NE(out.find("\nVONRUMO: Fiskalsätze: 1 und 0 Abschlüsse übertragen, 1 warten\n"),
            std::string::npos)
      << out;
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_batch_check(), exit_done);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Fiskalsätze unversehrt: 1 Satz und 0 Abschlüsse geprüft\n"),
            std::string::npos)
      << out;
}

namespace {

// The legal mode on and a day of two closings: Z 1 of receipt 1, Z 2 of receipts 3 and 4.
void record_two_closings() {
  write_host_file("DATEN/FISKAL.SYS", fiscal_file_of(shop_fiscal_lines()));
  std::strcpy(kasse::config::path_settings.data_directory, "C:/DATEN/");
  kasse::daybook::day_file_name("060391");
  ASSERT_TRUE(kasse::daybook::create_day_file().ok());
  {
    kasse::fiscal::FiscalRecords records;
    ASSERT_TRUE(records.open("C:/DATEN/").ok());
    std::int32_t pieces[kasse::fiscal::denomination_count] = {};
    ASSERT_EQ(book_with_record(records, TestReceipt()), 1);
    ASSERT_TRUE(records.record_closing(fiscal_end, pieces).ok());
    ASSERT_EQ(book_with_record(records, TestReceipt()), 3);
    ASSERT_EQ(book_with_record(records, TestReceipt(kasse::daybook::payment_cheque)), 4);
    ASSERT_TRUE(records.record_closing(fiscal_end, pieces).ok());
  }
  ASSERT_TRUE(kasse::daybook::close_day_file().ok());
}

}  // namespace

// In the legal mode "Auswerten" asks whether by date or by Z numbers; by Z numbers its totals
// are those of the receipts the closings closed.
TEST_F(Vonrumo, EvaluationOfClosings) {
  ASSERT_NO_FATAL_FAILURE(record_two_closings());
  headless_keys({keys::cr, keys::cr});  // transfer all
  headless_check([] {
    EXPECT_EQ(row_text(9), "Fiskalsätze: 5 und 2 Abschlüsse übertragen, 0 warten")
        << headless_screen_utf8();
  });
  headless_keys({keys::cr, char_key('2'), keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(3), "Auswerten nach:  Datum  Z-Nummern  Abbrechen")
        << headless_screen_utf8();
  });
  headless_keys({keys::right, keys::cr});
  headless_type("2");
  headless_keys({keys::cr});
  headless_type("2");
  headless_keys({keys::cr, keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(3), "Anzahl Bons:                          2") << headless_screen_utf8();
    EXPECT_NE(headless_screen_utf8().find("Z 2"), std::string::npos) << headless_screen_utf8();
  });
  headless_keys({keys::cr, keys::esc, keys::cr});
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
}

// In the legal mode "Exportieren" asks for the CSV file or the DSFinV-K; the DSFinV-K of a range
// of closings that the journal does not hold is refused with its text, that of the two closings
// is written into the directory named and its outcome shown. With the mode off nothing is asked.
TEST_F(Vonrumo, DsfinvkExportOfClosings) {
  write_host_file("DATEN/FISKAL.SYS", shop_fiscal_file(false));
  headless_keys({keys::cr, keys::cr});  // transfer all
  headless_keys({keys::cr, char_key('3'), keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(3), "Von Tages-Datum (TTMMJJ):        ·050391·") << headless_screen_utf8();
  });
  headless_keys({keys::esc, keys::esc, keys::cr});
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  headless_start();
  ASSERT_NO_FATAL_FAILURE(record_two_closings());
  ASSERT_TRUE(dos_make_directory("PRUEF"));
  headless_keys({keys::cr, keys::cr, keys::cr});  // transfer all
  headless_keys({char_key('3'), keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(3), "Exportieren:  CSV-Datei  DSFinV-K  Abbrechen")
        << headless_screen_utf8();
  });
  const char* const ranges[][2] = {{"3", "4"}, {"1", "2"}};
  for (int k = 0; k < 2; ++k) {
    if (k > 0) headless_keys({char_key('3'), keys::cr});
    headless_keys({keys::right, keys::cr});
    headless_type(ranges[k][0]);
    headless_key(keys::cr);
    headless_type(ranges[k][1]);
    headless_keys({keys::cr, keys::cr, keys::ctrl_end});  // drive C:, the data directory cleared
    headless_type("PRUEF");
    headless_key(keys::cr);
    headless_check([k] {
      const char* want = k == 0 ? "Z 3 bis 4 nicht alle im Journal"
                                : "DSFinV-K Z 1 bis 2: 5 Vorgänge, 20 Dateien und index.xml in "
                                  "C:/PRUEF/";
      EXPECT_NE(headless_screen_utf8().find(want), std::string::npos) << headless_screen_utf8();
      EXPECT_EQ(host_file_exists("PRUEF/index.xml"), k == 1);
    });
    headless_key(keys::cr);
  }
  headless_keys({keys::esc, keys::cr});
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(dos_file_names("PRUEF").size(), 21u);
  EXPECT_NE(read_host_file(root + "/PRUEF/cashpointclosing.csv").find("\r\n"), std::string::npos);
}

// Standard output on a full device for the length of a scope: every line written to it is
// refused, as when the scheduler's log lies on a full disk.
class FullStandardOutput {
 public:
  FullStandardOutput() : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ok_ = saved_ >= 0 && full >= 0 && ::dup2(full, STDOUT_FILENO) >= 0;
    if (full >= 0) ::close(full);
  }
  ~FullStandardOutput() {
    std::fflush(stdout);
    if (saved_ < 0) return;
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  FullStandardOutput(const FullStandardOutput&) = delete;
  FullStandardOutput& operator=(const FullStandardOutput&) = delete;
  bool ok() const { return ok_; }

 private:
  int saved_;
  bool ok_ = false;
};

// VONRUMO.EXE /A, /P and /S whose standard output refuses their lines: what they did stands
// (the transfer went over), but each says so on standard error and ends with exit status 2, so
// that a scheduler does not take a run whose record is lost for one that was done.
TEST_F(Vonrumo, BatchOutputRefusedIsAFailedWrite) {
  int transfer = -1, check = -1, schema = -1;
  testing::internal::CaptureStderr();
  {
    FullStandardOutput full;
    if (full.ok()) {
      transfer = run_batch_transfer();
      check = run_batch_check();
      schema = run_batch_schema();
    }
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(transfer, exit_failed);
  EXPECT_EQ(check, exit_failed);
  EXPECT_EQ(schema, exit_failed);
  const std::string refused = "VONRUMO: Fehler beim Schreiben auf die Standardausgabe\n";
  EXPECT_EQ(err, refused + refused + refused);

  testing::internal::CaptureStdout();
  EXPECT_EQ(run_batch_transfer(), exit_done);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "VONRUMO: 1 Tages-Datei(en), 0 Bons mit 0 Positionen übertragen, " +
                cp437_to_utf8(head_of_shop_0()) + "\n");
  EXPECT_EQ(cp437_to_utf8(head_of_shop_0()).substr(0, 12), "Kette 0/2/2/");
}

namespace {

// TSE.SYS naming the simulator in DATEN/TSE/, and `count` sales signed by it (transaction
// numbers 1 to count, two signatures each); the QR text of the last one.
std::string signed_sales(int count) {
  write_host_file("DATEN/TSE.SYS", crlf({"SIM", "C:/DATEN/TSE/"}));
  auto opened = kasse::tse::Simulator::open("C:/DATEN/TSE/");
  EXPECT_TRUE(opened.ok()) << opened.status().text();
  if (!opened.ok()) return {};
  const kasse::tse::TransactionData data{"KASSE-0001", kasse::tse::process_type_receipt,
                                         "Beleg^11.90_0.00_0.00_0.00_0.00^11.90:Bar"};
  std::string qr;
  for (int i = 0; i < count; ++i) {
    auto started = opened.value()->start_transaction(data, 2000);
    EXPECT_TRUE(started.ok()) << started.status().text();
    if (!started.ok()) return {};
    auto finished = opened.value()->finish_transaction(started.value().transaction_number, data,
                                                       2000);
    EXPECT_TRUE(finished.ok()) << finished.status().text();
    if (!finished.ok()) return {};
    qr = kasse::tse::qr_code_text(finished.value());
  }
  return qr;
}

// The device's serial number as the screens show it.
std::string simulator_serial() {
  auto opened = kasse::tse::Simulator::open("C:/DATEN/TSE/");
  if (!opened.ok()) return "not opened";
  auto status = opened.value()->status(2000);
  return status.ok() ? kasse::tse::hex_digits(status.value().serial_number) : "no status";
}

// The QR text with its character at `at` (an 'A' there becomes 'B', anything else 'A').
std::string one_changed(std::string text, std::size_t at) {
  text[at] = text[at] == 'A' ? 'B' : 'A';
  return text;
}

// VONRUMO's legal-mode menu, "5  TSE" chosen, then the entry `entry` of its menu.
void choose_tse_entry(char entry) {
  headless_keys({char_key('5'), keys::cr, char_key(entry), keys::cr});
}

// Back from the TSE menu and out of VONRUMO.
void leave_tse_menu() { headless_keys({keys::esc, keys::esc, keys::cr}); }

}  // namespace

// FISKAL.SYS with the mode on puts "5  TSE" before "E  Ende"; with the mode off (or without the
// file, the tests above) the menu is as it always was.
TEST_F(Vonrumo, TheTseEntryStandsInTheLegalModeOnly) {
  for (bool mode : {false, true}) {
    SCOPED_TRACE(mode);
    write_host_file("DATEN/FISKAL.SYS", shop_fiscal_file(mode));
    headless_start();
    headless_check([mode] {
      if (!mode) {
        expect_menu(1);
        EXPECT_EQ(row_text(15), "");
        return;
      }
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(headless_text(5 + 2 * i, 11, cells(entries[i])), entries[i]);
      EXPECT_EQ(headless_text(13, 10, 8), " 5  TSE ") << headless_screen_utf8();
      EXPECT_EQ(headless_text(15, 10, 9), " E  Ende ");
    });
    // ESC selects "E  Ende", the last entry, in both menus.
    headless_keys({keys::esc, keys::cr});
    run_vonrumo();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(exec_requests.size(), mode ? 2u : 1u);
  }
}

TEST_F(Vonrumo, TseStatusAndSelfTest) {
  write_host_file("DATEN/FISKAL.SYS", shop_fiscal_file(true));
  ASSERT_FALSE(signed_sales(2).empty());
  const std::string serial = simulator_serial();
  choose_tse_entry('3');
  headless_check([&serial] {
    EXPECT_NE(row_text(1).find("TSE ... Status und Selbsttest"), std::string::npos)
        << headless_screen_utf8();
    EXPECT_EQ(row_text(3), "Seriennummer: " + serial);
    EXPECT_EQ(row_text(4), "Letzte Transaktion: 2   Signaturzähler: 4");
    EXPECT_EQ(row_text(5), "Offene Transaktionen: keine");
    EXPECT_EQ(row_text(6), "Zeit: gesetzt");
    EXPECT_EQ(row_text(7), "Betrieb: TESTBETRIEB - keine zertifizierte TSE");
    EXPECT_EQ(row_text(9), "Selbsttest: bestanden");
  });
  // A device that does not answer: its failure in the message box.
  headless_key(keys::cr);
  headless_check([this] { write_host_file(root + "/DATEN/TSE/STOERUNG.SYS", "UNERREICHBAR\r\n"); });
  headless_key(char_key('3'));
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_NE(headless_screen_utf8().find("TSE nicht erreichbar"), std::string::npos)
        << headless_screen_utf8();
  });
  headless_key(keys::cr);
  leave_tse_menu();
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
}

// "TSE-Export": the range, then the directory; one that is not there, or that cannot be written,
// is refused with its message; into one that can, the TAR is written and its path shown.
TEST_F(Vonrumo, TseExportIntoTheDirectoryNamed) {
  write_host_file("DATEN/FISKAL.SYS", shop_fiscal_file(true));
  ASSERT_FALSE(signed_sales(3).empty());
  ASSERT_TRUE(dos_make_directory("PRUEF"));
  ASSERT_TRUE(dos_make_directory("GESPERRT"));
  ASSERT_EQ(::chmod((root + "/GESPERRT").c_str(), 0555), 0);
  PermissionsBind bind;
  ASSERT_TRUE(bind.ok());
  const char* const directories[] = {"FEHLT", "GESPERRT", "PRUEF"};
  const char* const expected[] = {"FEHLT/ ist nicht vorhanden", "Export nicht geschrieben",
                                  "Geschrieben: C:/PRUEF/TSE_2-3.TAR"};
  choose_tse_entry('1');
  for (int k = 0; k < 3; ++k) {
    if (k > 0) headless_keys({char_key('1'), keys::cr});
    // A range whose start lies after its end is refused, then asked again.
    if (k == 0) {
      headless_type("3");
      headless_key(keys::cr);
      headless_type("2");
      headless_key(keys::cr);
      headless_check([] {
        EXPECT_NE(row_text(24).find("Anfang nach dem Ende"), std::string::npos)
            << headless_screen_utf8();
      });
      headless_key(keys::cr);
    }
    headless_type("2");
    headless_key(keys::cr);
    headless_type("3");
    headless_keys({keys::cr, keys::cr, keys::ctrl_end});  // drive C:, the data directory cleared
    headless_type(directories[k]);
    headless_key(keys::cr);
    const char* want = expected[k];
    headless_check([want, k] {
      EXPECT_NE(headless_screen_utf8().find(want), std::string::npos) << headless_screen_utf8();
      if (k == 2) {
        EXPECT_NE(row_text(23).find("Bitte eine Taste drücken"), std::string::npos);
      }
    });
    headless_key(keys::cr);
  }
  leave_tse_menu();
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
  const std::string archive = read_host_file(root + "/PRUEF/TSE_2-3.TAR");
  // Four log messages and the public key, each a header and its content, and the end blocks.
  EXPECT_GE(archive.size(), 5u * 1024u + 1024u);
  EXPECT_EQ(archive.size() % 512, 0u);
  EXPECT_EQ(archive.substr(0, 6), "Unixt_");
  EXPECT_EQ(dos_file_names("GESPERRT").size(), 0u);
}

// "Beleg prüfen": the QR text typed over the rows, its fields and the verdict; the same text
// with one character changed is refused; from a file the same.
TEST_F(Vonrumo, ReceiptCheckOfAQrText) {
  write_host_file("DATEN/FISKAL.SYS", shop_fiscal_file(true));
  const std::string qr = signed_sales(2);
  ASSERT_GT(qr.size(), 160u);
  const std::string serial = simulator_serial();
  const std::size_t signature_at = qr.rfind(';', qr.rfind(';') - 1) + 5;
  write_host_file("BELEG.TXT", one_changed(qr, signature_at) + "\r\n");
  struct Case {
    const char* how;
    std::string text;  // typed, or the file's name
    bool valid;
  };
  const Case cases[] = {
      {"typed", qr, true},
      {"typed, one changed", one_changed(qr, signature_at), false},
      {"from a file", "BELEG.TXT", false},
  };
  choose_tse_entry('2');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    headless_check([] {
      EXPECT_EQ(row_text(3), "QR-Text:  Eingeben  Aus Datei  Abbrechen") << headless_screen_utf8();
    });
    const bool file = std::string(c.how) == "from a file";
    if (file) headless_key(keys::right);
    headless_key(keys::cr);
    headless_type(c.text.c_str());
    if (!file) {
      // Over several rows of 78 characters between the markers.
      headless_check([&c] {
        EXPECT_EQ(headless_text(5, 2, 78), c.text.substr(0, 78)) << headless_screen_utf8();
        EXPECT_EQ(headless_text(6, 2, 78), c.text.substr(78, 78));
      });
    }
    headless_key(keys::cr);
    const bool valid = c.valid;
    headless_check([valid, &serial] {
      EXPECT_EQ(row_text(13), "Transaktion: 2   Signaturzähler: 4") << headless_screen_utf8();
      EXPECT_EQ(row_text(14).substr(0, 14), "Beginn (UTC): ");
      EXPECT_EQ(row_text(14).substr(row_text(14).size() - 5), ".000Z");
      EXPECT_EQ(row_text(16), "Kasse: KASSE-0001");
      EXPECT_EQ(row_text(17), "Vorgang: Kassenbeleg-V1 Beleg^11.90_0.00_0.00_0.00_0.00^11.90:Bar");
      EXPECT_EQ(row_text(18), "TSE: " + serial);
      EXPECT_EQ(row_text(19), valid ? "Signatur gültig" : "Signatur UNGÜLTIG");
      EXPECT_EQ(row_text(20), valid ? "" : "Grund: Signatur ungültig: passt nicht zu den Daten");
    });
    headless_keys({keys::cr, char_key('2'), keys::cr});
  }
  headless_keys({keys::esc, keys::cr});  // "Abbrechen", back to the TSE menu
  leave_tse_menu();
  run_vonrumo();
  EXPECT_EQ(headless_keys_left(), 0u);
}

// VONRUMO.EXE /T FROM TO DIR and /Q FILE, with their exit statuses and what they say.
TEST_F(Vonrumo, BatchTseExportAndReceiptCheck) {
  const std::string qr = signed_sales(2);
  ASSERT_FALSE(qr.empty());
  ASSERT_TRUE(dos_make_directory("PRUEF"));
  write_host_file("GUELTIG.TXT", qr + "\r\n");
  write_host_file("GEAENDERT.TXT", one_changed(qr, qr.size() - 3));
  write_host_file("KEINER.TXT", "V0;KASSE\r\n");
  struct Case {
    std::vector<const char*> arguments;
    int status;
    const char* out;  // a line of standard output, or ""
    const char* err;  // a part of standard error, or ""
  };
  const Case cases[] = {
      {{"/T", "1", "2", "C:/PRUEF/"},
       exit_done,
       "VONRUMO: TSE-Export C:/PRUEF/TSE_1-2.TAR geschrieben\n",
       ""},
      {{"/t", "01.01.1970", "31.12.2999", "PRUEF"},
       exit_done,
       "VONRUMO: TSE-Export PRUEF/TSE_T0-",
       ""},
      {{"/T", "1", "2", "C:/FEHLT/"}, exit_failed, "", "FEHLT/ ist nicht vorhanden"},
      {{"/T", "1", "2", "C:/PRUEF/"}, exit_failed, "", "Export nicht geschrieben"},
      {{"/T", "2", "1", "C:/PRUEF/"}, exit_usage, "", "Anfang nach dem Ende"},
      {{"/T", "1", "31.02.2027", "C:/PRUEF/"}, exit_usage, "", "TT.MM.JJJJ"},
      {{"/T", "1", "2"}, exit_usage, "", "Aufruf:"},
      {{"/Q", "GUELTIG.TXT"}, exit_done, "Signatur gültig\n", ""},
      {{"/Q", "GEAENDERT.TXT"}, exit_invalid, "Signatur UNGÜLTIG\n", ""},
      {{"/Q", "KEINER.TXT"}, exit_invalid, "Grund: QR-Code: nicht 12 Felder\n", ""},
      {{"/Q", "FEHLT.TXT"}, exit_failed, "", "FEHLT.TXT"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"VONRUMO.EXE"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(std::string(argv[1]) + " " + argv[argv.size() - 1]);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(vonrumo_main(static_cast<int>(argv.size()), argv.data()), c.status);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // What a case does not name stays empty.
    EXPECT_TRUE(*c.out ? out.find(c.out) != std::string::npos : out.empty()) << out;
    EXPECT_TRUE(*c.err ? err.find(c.err) != std::string::npos : err.empty()) << err;
  }
  EXPECT_EQ(read_host_file(root + "/PRUEF/TSE_1-2.TAR").size() % 512, 0u);
  // Without TSE.SYS the export has no device: the setting's failure.
  ASSERT_TRUE(dos_remove_file("DATEN/TSE.SYS"));
  const char* argv[] = {"VONRUMO.EXE", "/T", "1", "2", "C:/PRUEF/"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(vonrumo_main(5, argv), exit_setup);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("TSE.SYS"), std::string::npos);
}

namespace {

// VONRUMO.EXE /D FROM TO DIR: its exit statuses without closings to export (the export itself:
// dsfinvk_export_test.cpp).
TEST_F(Vonrumo, BatchDsfinvkExportStatuses) {
  struct Case {
    std::vector<const char*> arguments;
    int status;
    const char* err;  // a part of standard error
  };
  const Case before_journal[] = {
      {{"/D", "2", "1", "C:/PRUEF/"}, exit_usage, "Aufruf:"},
      {{"/D", "0", "1", "C:/PRUEF/"}, exit_usage, "Aufruf:"},
      {{"/D", "1", "Z2", "C:/PRUEF/"}, exit_usage, "Aufruf:"},
      {{"/D", "1", "1234567890", "C:/PRUEF/"}, exit_usage, "Aufruf:"},
      {{"/D", "1", "1", "C:/PRUEF/"}, exit_setup, "JOURNAL"},
  };
  const Case after_journal[] = {
      {{"/d", "1", "1", "C:/PRUEF/"}, exit_refused, "Z 1 bis 1 nicht alle im Journal"},
  };
  auto run = [](const Case& c) {
    std::vector<const char*> argv{"VONRUMO.EXE"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(std::string(argv[2]) + " " + argv[3]);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(vonrumo_main(static_cast<int>(argv.size()), argv.data()), c.status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
  };
  for (const Case& c : before_journal) run(c);
  const char* transfer[] = {"VONRUMO.EXE", "/A"};
  testing::internal::CaptureStdout();
  EXPECT_EQ(vonrumo_main(2, transfer), exit_done);
  testing::internal::GetCapturedStdout();
  for (const Case& c : after_journal) run(c);
  EXPECT_FALSE(host_file_exists("PRUEF/index.xml"));
  // --help names the call.
  const char* help[] = {"VONRUMO.EXE", "--help"};
  testing::internal::CaptureStdout();
  EXPECT_EQ(vonrumo_main(2, help), exit_done);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("/D VON BIS VERZ"), std::string::npos);
}

}  // namespace
