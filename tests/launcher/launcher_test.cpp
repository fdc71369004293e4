// BELVIN on the headless console: the title and information screens, the program menu, the
// hand-over to a program (recorded in-process, and once for real in a child process) and the end.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/belvin.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/process.h"
#include "tests/support/headless.h"
#include "tests/support/intercepts.h"
#include "tests/support/test_support.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;
using namespace kasse::belvin;

namespace {

// The hand-overs the launcher asked for, and what the screen looked like at that moment.
struct ExecRecord {
  std::string host_path;
  std::string argv0;
  bool cursor_visible = false;
  int entry_attributes[launcher_entry_count + 1] = {};  // column 10 of each menu row
};
std::vector<ExecRecord> exec_records;
int exec_answer = 0;  // what the stand-in returns: 0 = the program runs in the launcher's place

int record_exec(const char* host_path, const char* argv0) {
  ExecRecord record;
  record.host_path = host_path;
  record.argv0 = argv0;
  record.cursor_visible = headless_cursor_visible();
  for (int entry = 1; entry <= launcher_entry_count; ++entry)
    record.entry_attributes[entry] = headless_attribute(5 + (entry - 1) * 2, 10);
  exec_records.push_back(record);
  return exec_answer;
}

int menu_row(int entry) { return 5 + (entry - 1) * 2; }

std::string utf8(const char* cp437) { return cp437_to_utf8(cp437); }

// An expected screen, built in CP437 bytes and compared row by row.
struct Screen {
  std::string rows[26];
  Screen() {
    for (auto& row : rows) row.assign(80, ' ');
  }
  void put(int row, int column, const std::string& cp437) {
    rows[row].replace(static_cast<std::size_t>(column - 1), cp437.size(), cp437);
  }
  void box(int top, int left, int bottom, int right) {
    std::string line(static_cast<std::size_t>(right - left - 1), '\xCD');
    put(top, left, "\xC9" + line + "\xBB");
    for (int row = top + 1; row < bottom; ++row) {
      put(row, left, "\xBA");
      put(row, right, "\xBA");
    }
    put(bottom, left, "\xC8" + line + "\xBC");
  }
  // The title line: the text framed by blanks, centred in "═" over columns 2 to 79.
  void title(const char* text) {
    int length = static_cast<int>(std::strlen(text));
    int left = (78 - length - 2) / 2;
    put(1, 2, std::string(78, '\xCD'));
    put(1, 2 + left, std::string(" ") + text + " ");
  }
  void expect_shown() const {
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(headless_row_utf8(row), cp437_to_utf8(rows[row])) << "row " << row << "\n"
                                                                  << headless_screen_utf8();
  }
};

void expect_all_attributes(int attribute) {
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(headless_attribute(row, column), attribute) << row << "," << column;
}

// Splits a paragraph into its screen lines.
std::vector<std::string> lines_of(const char* paragraph) {
  std::vector<std::string> lines;
  std::string text = paragraph;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 2;
  }
}

const std::string prompt = "Bitte eine Taste drücken "_cp;

// An information screen: heading, paragraphs from row 3 with one blank line after each, the
// prompt at the start of the next line and the cursor behind it.
void expect_information_screen(const char* heading, const char* const* paragraphs, int count) {
  Screen expected;
  expected.title(heading);
  int row = 3;
  for (int k = 0; k < count; ++k) {
    for (const std::string& line : lines_of(paragraphs[k])) expected.put(row++, 1, line);
    ++row;
  }
  expected.put(row, 1, prompt);
  expected.expect_shown();
  expect_all_attributes(7);
  EXPECT_EQ(headless_cursor_row(), row);
  EXPECT_EQ(headless_cursor_column(), 1 + static_cast<int>(prompt.size()));
  EXPECT_TRUE(headless_cursor_visible_at_last_wait());
}

// The end: the screen cleared and given back, the closing line written to the terminal after it.
void expect_closing_screen() {
  Screen().expect_shown();
  EXPECT_EQ(headless_cursor_row(), 1);
  EXPECT_EQ(headless_cursor_column(), 1);
  EXPECT_TRUE(platform_ended());
  EXPECT_EQ(headless_after_end(), std::string(launcher_closing_line) + "\r\n");
  EXPECT_TRUE(headless_cursor_visible());
}

class Launcher : public ShopDirectory {
 protected:
  void SetUp() override {
    ShopDirectory::SetUp();
    headless_start();
    exec_records.clear();
    exec_answer = 0;
  }
  ScopedExecIntercept exec{record_exec};
  void program_file(const char* name, const std::string& content = "#!/bin/sh\n",
                    mode_t mode = 0755) {
    std::string path = root + "/" + name;
    write_host_file(path, content);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  // Keys past the title screen and the two information screens.
  static void pass_introduction() { headless_keys({keys::cr, keys::cr, keys::cr}); }
};

TEST_F(Launcher, TitleScreenHasTitleVersionMakerLinesInTwoBoxesAndWaitsAtItsPrompt) {
  headless_check([] {
    Screen expected;
    int title_length = static_cast<int>(std::strlen(launcher_title));
    expected.put(4, (78 - title_length) / 2, launcher_title);
    expected.put(8, 4, "Version 1.04");
    expected.box(2, 2, 9, 79);
    for (int k = 0; k < launcher_maker_line_count; ++k) {
      int length = static_cast<int>(std::strlen(launcher_maker_lines[k]));
      int column = (78 - length) / 2;
      // Every maker line lies inside the lower box, every title inside the upper one.
      EXPECT_GT(column, 20) << k;
      EXPECT_LT(column + length - 1, 59) << k;
      EXPECT_GT(length, 0) << k;
      expected.put(12 + k, column, launcher_maker_lines[k]);
    }
    EXPECT_GT((78 - title_length) / 2, 2);
    EXPECT_LT((78 - title_length) / 2 + title_length - 1, 79);
    expected.box(11, 20, 17, 59);
    expected.put(20, 28, prompt);
    expected.expect_shown();
    expect_all_attributes(7);
    EXPECT_EQ(headless_cursor_row(), 20);
    EXPECT_EQ(headless_cursor_column(), 28 + static_cast<int>(prompt.size()));
    EXPECT_TRUE(headless_cursor_visible_at_last_wait());
  });
  headless_key(char_key('x'));
  headless_check([] { EXPECT_EQ(headless_text(1, 30, 22), " Software-Philosophie "); });
  headless_keys({keys::cr, keys::cr, keys::esc, keys::cr});
  run_belvin();
  expect_closing_screen();
}

TEST_F(Launcher, KeysTypedAheadOfTheTitleScreenAreDiscarded) {
  // Keys typed while the title screen is drawn, CR and ESC among them, however many: the title
  // screen still waits at its prompt for a key of its own.
  for (int count : {15, 16, 40}) {
    SCOPED_TRACE(count);
    headless_start();
    for (int k = 0; k < count - 2; ++k) headless_type_ahead(char_key('a'));
    headless_type_ahead(keys::cr);
    headless_type_ahead(keys::esc);
    headless_check([] {
      EXPECT_EQ(headless_text(20, 28, 25), "Bitte eine Taste drücken ");
      EXPECT_EQ(headless_text(8, 4, 12), "Version 1.04");
    });
    pass_introduction();
    headless_keys({keys::esc, keys::cr});
    run_belvin();
    expect_closing_screen();
  }
}

TEST_F(Launcher, InformationScreensShowTheirParagraphsAndGoOnWithAnyKey) {
  const KeyCode any_keys[] = {char_key('x'), keys::blank, keys::esc, keys::cr, keys::down};
  for (KeyCode first : any_keys) {
    for (KeyCode second : any_keys) {
      SCOPED_TRACE(testing::Message() << int(first.ch) << "/" << int(first.scan) << " then "
                                      << int(second.ch) << "/" << int(second.scan));
      headless_start();
      headless_key(keys::cr);  // title screen
      headless_check([] {
        expect_information_screen(philosophy_heading, philosophy_paragraphs,
                                  philosophy_paragraph_count);
      });
      headless_key(first);
      headless_check([] {
        expect_information_screen(notice_heading, notice_paragraphs, notice_paragraph_count);
      });
      headless_key(second);
      headless_check([] { EXPECT_EQ(headless_text(1, 34, 14), " Programmwahl "); });
      headless_keys({keys::esc, keys::cr});
      run_belvin();
      expect_closing_screen();
      EXPECT_EQ(headless_keys_left(), 0u);
    }
  }
}

TEST_F(Launcher, PhilosophyScreenNamesTheKeysAndTheNeutralEntries) {
  std::string text;
  for (const char* paragraph : philosophy_paragraphs) text += utf8(paragraph) + " ";
  for (const char* phrase : {"ESC", "F1", "\"Abbrechen\"", "\"Nicht speichern\"", "Rahmen",
                             "überlappenden Fenster", "inversen Leerzeichen"})
    EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
}

TEST_F(Launcher, MenuShowsTheFiveEntriesAndSelectsByInitialAndEsc) {
  pass_introduction();
  headless_check([] {
    Screen expected;
    expected.title("Programmwahl");
    for (int entry = 1; entry <= launcher_entry_count; ++entry)
      expected.put(menu_row(entry), 10,
                   std::string(" ") + entry_text(launcher_entries, entry) + " ");
    expected.expect_shown();
    EXPECT_EQ(headless_text(9, 10, 21), " 3  Daten übertragen ");
    EXPECT_EQ(headless_text(11, 10, 30), " 4  Grundwerte anlegen/ändern ");
    for (int entry = 1; entry <= launcher_entry_count; ++entry) {
      int length = static_cast<int>(std::strlen(entry_text(launcher_entries, entry))) + 2;
      int attribute = entry == 1 ? 112 : 7;
      EXPECT_EQ(headless_attribute(menu_row(entry), 10), attribute) << entry;
      EXPECT_EQ(headless_attribute(menu_row(entry), 9 + length), attribute) << entry;
      EXPECT_EQ(headless_attribute(menu_row(entry), 10 + length), 7) << entry;
    }
    EXPECT_EQ(help_index, 1);
    EXPECT_EQ(headless_cursor_row(), 15);
    EXPECT_EQ(headless_cursor_column(), 11);
  });
  struct Step {
    KeyCode key;
    int selected;
  };
  const Step steps[] = {{char_key('3'), 3}, {char_key('e'), 5}, {char_key('2'), 2},
                        {char_key('4'), 4}, {char_key('1'), 1}, {char_key('E'), 5},
                        {char_key('3'), 3}, {keys::esc, 5}};
  for (const Step& step : steps) {
    headless_key(step.key);
    int selected = step.selected;
    headless_check([selected] {
      for (int entry = 1; entry <= launcher_entry_count; ++entry)
        EXPECT_EQ(headless_attribute(menu_row(entry), 10), entry == selected ? 112 : 7)
            << "entry " << entry << ", expected " << selected;
    });
  }
  headless_key(keys::cr);
  run_belvin();
  expect_closing_screen();
  EXPECT_TRUE(exec_records.empty());
  EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(Launcher, EscOnEndeBeepsAndCrLeaves) {
  pass_introduction();
  headless_keys({keys::esc, keys::esc, keys::cr});
  run_belvin();
  expect_closing_screen();
  EXPECT_EQ(headless_beeps(), 1);
}

struct StartCase {
  std::vector<const char*> files;
  char key;
  const char* host_path;
  const char* argv0;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.key << " -> " << c.host_path; }

class LauncherStart : public Launcher, public testing::WithParamInterface<StartCase> {};

TEST_P(LauncherStart, StartsTheProgramFileOfTheCurrentDirectory) {
  const StartCase& c = GetParam();
  for (const char* file : c.files) program_file(file);
  pass_introduction();
  headless_keys({char_key(static_cast<std::uint8_t>(c.key)), keys::cr});
  run_belvin();
  ASSERT_EQ(exec_records.size(), 1u);
  EXPECT_EQ(exec_records[0].host_path, c.host_path);
  EXPECT_EQ(exec_records[0].argv0, c.argv0);
  // The cursor is back in its start-up shape and the chosen entry shows as confirmed.
  EXPECT_TRUE(exec_records[0].cursor_visible);
  int entry = c.key - '0';
  for (int k = 1; k <= launcher_entry_count; ++k)
    EXPECT_EQ(exec_records[0].entry_attributes[k], k == entry ? 240 : 7) << k;
  // The program runs in the launcher's place: no message (only "1" on the preselected entry
  // beeps), no closing line.
  EXPECT_EQ(headless_beeps(), c.key == '1' ? 1 : 0);
  EXPECT_FALSE(platform_ended());
  EXPECT_EQ(headless_after_end(), "");
  EXPECT_EQ(headless_keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LauncherStart,
    testing::Values(
        StartCase{{"BELVIN.EXE", "RUMO.EXE", "BELVINAN.EXE"}, '1', "./RUMO.EXE", "RUMO"},
        StartCase{{"RUMO.EXE", "RUMO.COM"}, '1', "./RUMO.COM", "RUMO"},
        StartCase{{"ZEP.COM"}, '2', "./ZEP.COM", "ZEP"},
        StartCase{{"VONRUMO.EXE", "VONRUMO"}, '3', "./VONRUMO.EXE", "VONRUMO"},
        StartCase{{"BELVINAN.EXE", "RUMO.COM"}, '4', "./BELVINAN.EXE", "BELVINAN"},
        StartCase{{"rumo.exe"}, '1', "./rumo.exe", "RUMO"}));

// The message box for a missing program: the entry's text on row 24, the CR line on row 25.
void expect_missing_message(int entry) {
  std::string text = utf8(entry_text(launcher_entries, entry)) + " ist nicht vorhanden";
  int width = static_cast<int>(std::strlen(entry_text(launcher_entries, entry))) + 20 + 2 + 2;
  EXPECT_EQ(headless_text(24, 1, width + 1), "  " + text + "   ");
  EXPECT_EQ(headless_text(25, 1, 26), "  Bitte CR-Taste drücken  ");
  for (int row : {24, 25}) {
    EXPECT_EQ(headless_attribute(row, 1), 112);
    EXPECT_EQ(headless_attribute(row, width), 112);
    EXPECT_EQ(headless_attribute(row, width + 1), 7);
  }
}

TEST_F(Launcher, MissingProgramsAreReportedAndPreselectedAgain) {
  // The shop has only the suite's own three programs: stock management and data transfer are
  // missing.
  for (const char* file : {"BELVIN.EXE", "RUMO.EXE", "BELVINAN.EXE"}) program_file(file);
  pass_introduction();
  for (int entry : {2, 3}) {
    headless_keys({char_key(static_cast<std::uint8_t>('0' + entry)), keys::cr});
    headless_check([entry] {
      expect_missing_message(entry);
      EXPECT_EQ(headless_beeps(), entry == 2 ? 1 : 3);  // the box beeps, so did the ESC before
    });
    headless_key(keys::esc);  // the box answers only CR
    headless_check([entry] { expect_missing_message(entry); });
    headless_key(keys::cr);
    headless_check([entry] {
      EXPECT_EQ(headless_text(1, 34, 14), " Programmwahl ");
      for (int k = 1; k <= launcher_entry_count; ++k)
        EXPECT_EQ(headless_attribute(menu_row(k), 10), k == entry ? 112 : 7) << k;
      EXPECT_EQ(headless_text(24, 1, 80), std::string(80, ' '));
    });
  }
  headless_keys({char_key('1'), keys::cr});
  run_belvin();
  EXPECT_EQ(headless_beeps(), 4);  // two messages and two refused ESC keys
  ASSERT_EQ(exec_records.size(), 1u);
  EXPECT_EQ(exec_records[0].host_path, "./RUMO.EXE");
}

TEST_F(Launcher, ProgramsOnThePathAreNotStarted) {
  std::string elsewhere = root + "/bin";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
  for (const char* file : {"bin/RUMO.EXE", "bin/ZEP.EXE", "bin/VONRUMO.COM", "bin/BELVINAN.EXE"})
    program_file(file);
  const char* saved = std::getenv("PATH");
  std::string saved_path = saved ? saved : "";
  ::setenv("PATH", elsewhere.c_str(), 1);
  pass_introduction();
  for (int entry = 1; entry <= 4; ++entry) {
    headless_keys({char_key(static_cast<std::uint8_t>('0' + entry)), keys::cr});
    headless_check([entry] { expect_missing_message(entry); });
    headless_key(keys::cr);
  }
  headless_keys({keys::esc, keys::cr});
  run_belvin();
  ::setenv("PATH", saved_path.c_str(), 1);
  EXPECT_TRUE(exec_records.empty());
  expect_closing_screen();
}

TEST_F(Launcher, AStartThatFailsOtherwiseEndsWithTheClosingLine) {
  // The program file is there but cannot be run: not executable, or not a program at all.
  struct Case {
    std::string content;
    mode_t mode;
  };
  const Case cases[] = {{"#!/bin/sh\n", 0644}, {"kein Programm\n", 0755}};
  dos_exec_intercept(nullptr);
  for (const Case& c : cases) {
    headless_start();
    program_file("RUMO.EXE", c.content, c.mode);
    pass_introduction();
    headless_key(keys::cr);  // "1  Computer-Kasse"
    run_belvin();
    expect_closing_screen();
    EXPECT_EQ(headless_beeps(), 0);  // no message about a missing program
  }
}

TEST_F(Launcher, RealExecReplacesTheLauncherProcess) {
  // The stand-in for RUMO writes its process id and its argument count into a marker file.
  program_file("RUMO.EXE", "#!/bin/sh\necho \"$$ $#\" > MARKER\n");
  dos_exec_intercept(nullptr);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    headless_start();
    headless_on_script_end([]() -> KeyCode { ::_exit(3); });
    headless_keys({keys::cr, keys::cr, keys::cr, keys::cr});  // screens, then "1  Computer-Kasse"
    run_belvin();
    ::_exit(2);  // the launcher came back: nothing replaced it
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Same process id: the program took over the launcher's process; no arguments were passed.
  EXPECT_EQ(read_host_file(root + "/MARKER"), std::to_string(child) + " 0\n");
}

}  // namespace
