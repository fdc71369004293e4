// The single-directory dialog and the editor of PARAM.SYS.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "config/path_settings.h"
#include "setup/directories.h"
#include "tests/setup/setup_fixture.h"
#include "tests/support/file_faults.h"
#include "toolkit/edit_directory.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::testing;
using namespace kasse::belvinan;

namespace {

using DirectoryDialog = SetupScreen;

// Runs the dialog for one directory and the editor of both against a scripted screen and a
// PARAM.SYS on the host. Keys and checks are queued first; the call that follows works through
// them in order, so a check sees the screen as the keys before it left it. edit_directory asks for
// a drive, then a text, and returns 0 with the joined path or 1 after ESC. edit_directories asks
// this for program and data, then offers the save line; it returns true after saving and false
// when given up.
struct DirectoryCase {
  // May hold either kind of slash; an empty one or a drive outside A to G opens the choice on A.
  const char* stored;
  char preselected;     // the drive the choice opens on
  const char* initial;  // the directory text the field opens with
  int moves;            // Right (positive) or Left (negative) presses on the drive line
  const char* typed;    // nullptr: keep the initial text; otherwise the field is emptied first
  // Drive and colon, then the text between slashes: "DATEN" on C gives "C:/DATEN/". Without text
  // the drive stands alone, while a lone backslash still gives "E:/".
  const char* result;
};

// Column of the drive letter in the choice line "Laufwerk für Programm:  " (24 characters) at
// column 1: the entries " A ", " B ", ... follow it.
int drive_column(char drive) { return 25 + 3 * (drive - 'A') + 1; }

// The row from "G:/X/" presses Left six times to reach A, empties the field and types A\B, which
// comes back as "A:/A/B/" with the closing slash added.
TEST_F(DirectoryDialog, DrivesAndTexts) {
  const DirectoryCase cases[] = {
      {"C:", 'C', "", 0, nullptr, "C:"},
      {"C:/DATEN/", 'C', "DATEN\\", 0, nullptr, "C:/DATEN/"},
      {"C:", 'C', "", 0, "DATEN", "C:/DATEN/"},
      {"C:/DATEN/", 'C', "DATEN\\", 1, "\\ARCHIV\\", "D:/ARCHIV/"},
      {"C:\\KASSE\\DATEN\\", 'C', "KASSE\\DATEN\\", 0, nullptr, "C:/KASSE/DATEN/"},
      {"G:/X/", 'G', "X\\", -6, "A\\B", "A:/A/B/"},
      {"X:/ALT/", 'A', "ALT\\", 0, nullptr, "A:/ALT/"},  // outside A to G
      {"H:", 'A', "", 0, nullptr, "A:"},
      {"", 'A', "", 2, nullptr, "C:"},
      {"C:/DATEN/", 'C', "DATEN\\", 0, "", "C:"},  // emptied text: the drive alone
      {"E:/", 'E', "", 0, "\\", "E:/"},
  };
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(c.stored);
    // The fixture's SetUp runs once per test, not per row, so each row starts its own screen.
    headless_start();
    start_belvinan();
    headless_check([&] {
      // The 24 counts screen columns, not bytes: "ü" is one column but two bytes in UTF-8.
      EXPECT_EQ(headless_text(5, 1, 24), "Laufwerk für Programm:  ");
      // For 'C' the column is 25 + 3 * 2 + 1 = 32, the letter itself rather than the blank before
      // it.
      EXPECT_EQ(headless_attribute(5, drive_column(c.preselected)), attribute_selected);
      EXPECT_EQ(headless_text(5, drive_column(c.preselected), 1), std::string(1, c.preselected));
    });
    // The sign picks the loop: 1 runs only the first, -6 only the second, and 0 neither.
    for (int k = 0; k < c.moves; ++k) headless_key(keys::right);
    for (int k = 0; k > c.moves; --k) headless_key(keys::left);
    headless_key(keys::cr);
    headless_check([&] {
      EXPECT_EQ(headless_text(6, 1, 24), "Directory für Programm: ");
      EXPECT_EQ(headless_text(6, 25, 1), "·");
      EXPECT_EQ(headless_text(6, 26, static_cast<int>(std::strlen(c.initial))), c.initial);
    });
    // An empty string is not nullptr: it still presses Ctrl-End, which turns "C:/DATEN/" into
    // "C:".
    if (c.typed) {
      headless_key(keys::ctrl_end);
      type(c.typed);
    }
    headless_key(keys::cr);
    char result[directory_width + 1] = "untouched";
    EXPECT_EQ(edit_directory(5, 1, c.stored, "Programm:  ", result), 0);
    EXPECT_STREQ(result, c.result);
    // A key left over would mean that the dialog returned before the script was through.
    EXPECT_EQ(headless_keys_left(), 0u);
  }
}

// Input and output are the same buffer, so the dialog must be done with the stored path before it
// writes the result. Right moves C to D and the text stays.
TEST_F(DirectoryDialog, ResultMayReplaceTheStoredDirectory) {
  char directory[directory_width + 1] = "C:/DATEN/";
  headless_keys({keys::right, keys::cr, keys::cr});
  EXPECT_EQ(edit_directory(5, 1, directory, "Daten:     ", directory), 0);
  EXPECT_STREQ(directory, "D:/DATEN/");
}

TEST_F(DirectoryDialog, LongestTextFillsTheStoredForm) {
  std::string text(directory_text_length, 'A');
  headless_keys({keys::cr});
  type(text.c_str());
  headless_key(char_key('B'));  // one more than the field holds: refused
  headless_key(keys::cr);
  char result[directory_width + 1];
  // ASSERT stops the test here on failure, because the buffer has no initial content to compare.
  ASSERT_EQ(edit_directory(5, 1, "C:", "Programm:  ", result), 0);
  EXPECT_EQ(std::string(result), "C:/" + text + "/");
  // Drive, colon and two slashes add four characters to the longest text, which fills the buffer
  // up to its terminating null.
  EXPECT_EQ(std::strlen(result), static_cast<std::size_t>(directory_width));
  EXPECT_EQ(headless_beeps(), 1);
}

// The stored text itself holds a blank, so merely confirming it brings the message. The next CR
// only dismisses that message, and the field then opens again.
TEST_F(DirectoryDialog, BlankIsRefusedAndTheTextAskedAgain) {
  headless_keys({keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(headless_text(24, 3, 25), "Leerzeichen nicht erlaubt");
    EXPECT_EQ(headless_attribute(24, 3), attribute_selected);
  });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(headless_text(24, 1, 30), std::string(30, ' '));
    EXPECT_EQ(headless_text(6, 26, 12), "MEIN ORDNER\\");  // from the stored text again
  });
  headless_key(keys::ctrl_end);
  type("ORDNER");
  headless_key(keys::cr);
  char result[directory_width + 1];
  ASSERT_EQ(edit_directory(5, 1, "C:/MEIN ORDNER/", "Programm:  ", result), 0);
  EXPECT_STREQ(result, "C:/ORDNER/");
}

// The drive line has no way out by ESC: it beeps and stays, so the following CR still confirms the
// drive. ESC in the text field ends the dialog and drops "NEU".
TEST_F(DirectoryDialog, EscOnTheDriveBeepsAndEscOnTheTextReturns) {
  headless_keys({keys::esc, keys::cr});
  type("NEU");
  headless_key(keys::esc);
  char result[directory_width + 1] = "untouched";
  EXPECT_EQ(edit_directory(5, 1, "C:/DATEN/", "Programm:  ", result), 1);
  // The filler text survives, which shows that the buffer is not written on this way out.
  EXPECT_STREQ(result, "untouched");
  EXPECT_EQ(key_char, 27);
  EXPECT_EQ(headless_beeps(), 1);
}

// The editor of PARAM.SYS: program directory on rows 5 and 6, data directory on rows 8 and 9,
// the save line on row 11.
using DirectoryEditor = SetupScreen;

TEST_F(DirectoryEditor, SaveWritesBothDirectories) {
  headless_keys({keys::cr, keys::cr});        // program: C:, text empty
  headless_keys({keys::cr, keys::ctrl_end});  // data: drive C
  type("KASSE\\DATEN");
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(help_index, 3);  // the choice line's help
    EXPECT_EQ(trimmed_row(11), " Speichern  Wiederholen  Nicht speichern");
    EXPECT_EQ(headless_attribute(11, 2), attribute_selected);
  });
  headless_key(keys::cr);
  EXPECT_TRUE(edit_directories(5, 1));
  EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), text_lines({"C:", "C:/KASSE/DATEN/"}));
  // Saving changes the settings in memory as well as the file.
  EXPECT_STREQ(path_settings.data_directory, "C:/KASSE/DATEN/");
  EXPECT_EQ(help_index, 0);
  EXPECT_EQ(headless_keys_left(), 0u);
}

// Directories confirmed as PARAM.SYS names them (a drive alone is its top directory, "\\" is
// "/") are saved without a write: PARAM.SYS stays the same file with the same bytes.
TEST_F(DirectoryEditor, TheDirectoriesPARAMSYSNamesAreNotWrittenAgain) {
  // The five CRs at the end of each script confirm program drive and text, data drive and text,
  // and then "Speichern".
  struct Case {
    const char* program;
    const char* data;
    std::initializer_list<KeyCode> keys;
  } cases[] = {
      {"C:/", "C:/DATEN/", {keys::cr, keys::cr, keys::cr, keys::cr, keys::cr}},
      {"C:", "C:\\DATEN\\", {keys::cr, keys::cr, keys::cr, keys::cr, keys::cr}},
      // Changed and changed back before "Speichern".
      {"C:/",
       "C:/DATEN/",
       {keys::right, keys::left, keys::cr, keys::cr, keys::cr, keys::cr, keys::cr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    headless_start();
    start_belvinan();
    const std::string param = root + "/PARAM.SYS";
    write_host_file(param, text_lines({c.program, c.data}));
    struct stat before {};
    ASSERT_EQ(::stat(param.c_str(), &before), 0);
    headless_keys(c.keys);
    ScopedFileFaults faults;
    fail_file_change(0);  // counts the changes from here
    // Saving counts as successful even though there was nothing to write.
    EXPECT_TRUE(edit_directories(5, 1));
    EXPECT_EQ(file_changes_counted(), 0);
    struct stat after {};
    ASSERT_EQ(::stat(param.c_str(), &after), 0);
    // Equal bytes alone would not prove this: a new file renamed over the old one has another
    // inode.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read_host_file(param), text_lines({c.program, c.data}));
    EXPECT_EQ(headless_keys_left(), 0u);
  }
}

TEST_F(DirectoryEditor, ScreenOfBothDirectories) {
  // Queued ahead of any key, so it sees the editor as it opens.
  headless_check([] {
    EXPECT_EQ(help_index, 3);
    EXPECT_EQ(trimmed_row(5), "Laufwerk für Programm:   A  B  C  D  E  F  G");
  });
  headless_keys({keys::cr});
  headless_check([] {
    EXPECT_EQ(help_index, 5);
    EXPECT_EQ(trimmed_row(6), "Directory für Programm: ·" + std::string(47, ' ') + "·");
  });
  headless_keys({keys::cr});
  headless_check([] {
    // Leaving the field removes its two marks, and an empty text leaves only the label.
    EXPECT_EQ(trimmed_row(6), "Directory für Programm:");
    EXPECT_EQ(trimmed_row(8), "Laufwerk für Daten:      A  B  C  D  E  F  G");
    EXPECT_EQ(headless_attribute(8, drive_column('C')), attribute_selected);
  });
  headless_keys({keys::cr});
  // Label 24 columns, mark 1 and "DATEN\" 6 make the 31 columns read.
  headless_check([] { EXPECT_EQ(headless_text(9, 1, 31), "Directory für Daten:    ·DATEN\\"); });
  headless_keys({keys::esc});
  EXPECT_FALSE(edit_directories(5, 1));
}

TEST_F(DirectoryEditor, NotSavingLeavesParamSysAlone) {
  const std::string before = read_host_file(root + "/PARAM.SYS");
  struct Ending {
    const char* what;
    std::initializer_list<KeyCode> keys;
  };
  // Each script first moves the program drive from C to D, so a write by mistake would show in the
  // file. On the save line ESC moves to "Nicht speichern", which CR then confirms.
  const Ending endings[] = {
      {"Nicht speichern",
       {keys::right, keys::cr, keys::ctrl_end, keys::cr, keys::cr, keys::cr, keys::esc, keys::cr}},
      {"ESC in the data text",
       {keys::right, keys::cr, keys::ctrl_end, keys::cr, keys::cr, keys::esc}},
      {"ESC in the program text", {keys::right, keys::cr, keys::esc}},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    headless_start();
    start_belvinan();
    headless_keys(e.keys);
    EXPECT_FALSE(edit_directories(5, 1));
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), before);
  }
}

// "Wiederholen" drops what was entered: the drive chosen in the first pass is back at C, and the
// lower rows are blank until they are reached again.
TEST_F(DirectoryEditor, RepeatAsksAgainFromTheStoredDirectories) {
  headless_keys({keys::right, keys::cr, keys::cr, keys::cr, keys::cr});  // program D:
  headless_keys({keys::right, keys::cr});                                // Wiederholen
  headless_check([] {
    EXPECT_EQ(trimmed_row(8), "");
    EXPECT_EQ(trimmed_row(11), "");
    EXPECT_EQ(headless_attribute(5, drive_column('C')), attribute_selected);
  });
  headless_keys({keys::cr, keys::cr, keys::cr, keys::cr, keys::cr});
  EXPECT_TRUE(edit_directories(5, 1));
  // The first line stays "C:/" and does not become "C:", since both name the same directory and
  // nothing is written.
  EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), text_lines({"C:/", "C:/DATEN/"}));
}

TEST_F(DirectoryEditor, MissingParamSysAsksForRetry) {
  // Removed before the call, because the editor reads the file before it shows its first choice.
  std::filesystem::remove(root + "/PARAM.SYS");
  headless_check([] {
    EXPECT_EQ(headless_text(24, 3, 29), "PARAM.SYS ist nicht vorhanden");
    EXPECT_EQ(headless_text(25, 2, 31), " CR=wiederholen, ESC=abbrechen ");
  });
  // CR reads again and brings the same message, so ESC is needed to give up. Giving up does not
  // create the file.
  headless_key(keys::cr);  // again, still missing
  headless_key(keys::esc);
  EXPECT_FALSE(edit_directories(5, 1));
  EXPECT_FALSE(host_file_exists(root + "/PARAM.SYS"));
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(DirectoryEditor, FailedSaveGivenUpKeepsTheStoredDirectories) {
  headless_keys({keys::right, keys::cr, keys::cr, keys::right, keys::cr, keys::cr});
  // The check serves as a hook: it runs on the save line, after PARAM.SYS was read and before it
  // is written.
  headless_check([this] {
    // PARAM.SYS cannot be replaced while a directory stands in its place.
    std::filesystem::remove(root + "/PARAM.SYS");
    // Inside the lambda ASSERT leaves only the lambda; the dialog goes on with the next key.
    ASSERT_EQ(::mkdir((root + "/PARAM.SYS").c_str(), 0755), 0);
  });
  headless_key(keys::cr);  // Speichern
  headless_check(
      [] { EXPECT_EQ(headless_text(24, 3, 35), "Fehler beim Schreiben auf PARAM.SYS"); });
  headless_key(keys::esc);
  EXPECT_FALSE(edit_directories(5, 1));
  // Drive D was entered for both directories, yet the settings in memory change only with a
  // successful save.
  EXPECT_STREQ(path_settings.program_directory, "C:/");
  EXPECT_STREQ(path_settings.data_directory, "C:/DATEN/");
}

TEST_F(DirectoryEditor, FailedSaveRetriedWithCr) {
  headless_keys({keys::cr, keys::cr, keys::right, keys::cr, keys::cr});
  headless_check([this] {
    std::filesystem::remove(root + "/PARAM.SYS");
    ASSERT_EQ(::mkdir((root + "/PARAM.SYS").c_str(), 0755), 0);
  });
  headless_key(keys::cr);
  // Runs while the error message waits for a key, so the retry finds the place free. remove() also
  // deletes an empty directory.
  headless_check([this] { std::filesystem::remove(root + "/PARAM.SYS"); });
  headless_key(keys::cr);  // wiederholen
  EXPECT_TRUE(edit_directories(5, 1));
  // With the data drive changed the file is written anew, and the program directory now gets the
  // short form "C:" for its empty text.
  EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), text_lines({"C:", "D:/DATEN/"}));
}

}  // namespace
