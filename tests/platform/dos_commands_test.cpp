/*
 * Runs DIR, DEL, DATE and TIME through run_dos_command on the headless console and compares the
 * screen rows, the result code, the files left on the host and what reached the clock setter. Keys
 * are queued before the command starts, because it reads them within the same call. DATE and TIME
 * work on a fixed clock; record_setting stands in for the setter and leaves what it was given in
 * file-wide variables that the tests read afterwards. The drives are host directories below the
 * fixture's root, so a test can prepare a file with host calls and then name it by drive letter.
 */
#include "platform/dos_commands.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/headless.h"
#include "tests/support/intercepts.h"
#include "tests/support/test_support.h"

using namespace kasse::platform;
using namespace kasse::testing;

namespace {

// The file's modification time as the local wall time given.
void set_modified(const std::string& path, int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so March 1991 is stored as 91 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // A negative value lets mktime work out whether summer time applied on that day; a fixed 0 would
  // move a summer date by an hour where the zone has summer time.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // The first entry is the access time, the second the modification time; both get the same whole
  // second.
  timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Dropping the trailing blanks lets expected lines be written without padding. On a blank row
// find_last_not_of gives npos, which wraps to 0 when 1 is added, so the result is the empty
// string.
std::string trimmed_row(int row) {
  std::string text = headless_row_utf8(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// These two keep the values of the last setting and are not reset between tests or cases, so check
// settings before relying on them.
DosDate set_date;
DosTime set_time;
int settings = 0;
bool clock_accepts = true;
// Records the request even when it then refuses it, so a test can tell a refused setting from one
// that was never asked for.
bool record_setting(const DosDate& date, const DosTime& time) {
  set_date = date;
  set_time = time;
  ++settings;
  return clock_accepts;
}

std::string command_seen;
// Stands in for the command interpreter: it keeps its own copy of the command line and answers -1.
int unavailable(const char* command_line) {
  command_seen = command_line;
  return -1;
}

// Drive C: is the test's directory, drive D: its subdirectory d; E: is not mapped.
class DosCommands : public ShopDirectory {
 protected:
  // The base class must run first: "d" is created relative to the current directory and has to be
  // the same place as root + "/d".
  void SetUp() override {
    ShopDirectory::SetUp();
    headless_start();
    ASSERT_EQ(::mkdir("d", 0777), 0);
    ::setenv("DOSDRIVE_D", (root + "/d").c_str(), 1);
    ::unsetenv("DOSDRIVE_E");
    settings = 0;
    clock_accepts = true;
    // Starts each test with setting permitted and no time service keeping the clock. The optional
    // lets a test put another seam in its place midway.
    clock_seam.emplace(true, false);
  }
  // The environment belongs to the whole process, so the drive mapping is taken back here or it
  // would reach later tests.
  void TearDown() override {
    ::unsetenv("DOSDRIVE_D");
    ShopDirectory::TearDown();
  }
  // Built anew with the fixture object for each test, so a date set by one test does not carry
  // over. Within one test the clock does keep what was set.
  ScopedFixedClock christmas_evening{DosDate{2026, 12, 24, 4}, DosTime{22, 5, 7, 0}};
  ScopedClockSetter setter{record_setting};
  std::optional<ClockSettingSeam> clock_seam;

  // The first 12 columns (name and extension) of the entry rows of a listing that began on row 1.
  static std::vector<std::string> listed_names() {
    // Rows 1 to 4 hold a blank line, the volume line, the directory line and another blank line.
    // Entries start on row 5 and end before the total, or at the bottom of the screen. The names
    // keep their padding, so expected names must be 12 characters long.
    std::vector<std::string> names;
    for (int row = 5; row <= 25 && trimmed_row(row).find("Datei(en)") == std::string::npos; ++row)
      names.push_back(headless_text(row, 1, 12));
    return names;
  }

  // Runs the command on a fresh screen with one typed entry (and CR at the question that follows
  // a refused one). True when the entry reached the clock setter; the complaint, if any, stands
  // on row 3.
  static bool type_entry(const char* command, const char* typed, bool valid,
                         const char* complaint) {
    headless_start();
    // Reset for each entry, so that the count below belongs to this entry alone.
    settings = 0;
    headless_type(typed);
    headless_key(keys::cr);
    // After a refused entry the command asks again; this second CR keeps the clock as it is and
    // lets the command return 0.
    if (!valid) headless_key(keys::cr);
    EXPECT_EQ(run_dos_command(command), 0) << typed;
    EXPECT_EQ(trimmed_row(3), valid ? "" : complaint) << typed;
    EXPECT_EQ(settings, valid ? 1 : 0) << typed;
    // Callers read set_date or set_time only on true; otherwise those still hold the values of an
    // earlier case.
    return settings == 1;
  }
};

TEST_F(DosCommands, DirListsADriveInTheMannerOfDos) {
  write_host_file("d/T_150391.DAT", std::string(56, 'x'));
  // The time is set after the content is written, since writing would move it to the present.
  set_modified("d/T_150391.DAT", 1991, 3, 15, 18, 5);
  write_host_file("d/readme", "hallo");
  set_modified("d/readme", 2026, 2, 1, 9, 7);
  write_host_file("d/notiz.txt", "zwoelf Bytes");
  set_modified("d/notiz.txt", 2026, 11, 30, 0, 0);
  // The file for 2027 is created before the one for 2026, yet is expected as TAGESA~2: the numbers
  // follow the order of the names, not of creation.
  write_host_file("d/Tagesabschluss 2027.text", "");
  set_modified("d/Tagesabschluss 2027.text", 2027, 1, 2, 10, 0);
  write_host_file("d/Tagesabschluss 2026.text", std::string(1234, 'y'));
  set_modified("d/Tagesabschluss 2026.text", 2026, 12, 31, 23, 59);
  write_host_file("d/.versteckt", "not shown");
  ASSERT_EQ(::mkdir("d/ARCHIV", 0777), 0);
  set_modified("d/ARCHIV", 2026, 12, 24, 22, 5);

  // This call counts rows and columns from 0, the headless helpers from 1, so the listing begins
  // on row 3.
  video_set_cursor(2, 0);
  EXPECT_EQ(run_dos_command("DIR D:\\"), 0);
  // The directory counts as one of the 6 entries but adds no bytes: 12 + 5 + 1234 + 0 + 56 = 1307.
  // The dot file appears neither in the list nor in the totals.
  const char* expected[] = {
      "",
      " Datenträger in Laufwerk D hat keine Bezeichnung",
      " Verzeichnis von D:\\",
      "",
      "ARCHIV       <DIR>     24.12.26  22:05",
      "NOTIZ    TXT        12 30.11.26   0:00",
      "README               5 01.02.26   9:07",
      "TAGESA~1 TEX      1234 31.12.26  23:59",
      "TAGESA~2 TEX         0 02.01.27  10:00",
      "T_150391 DAT        56 15.03.91  18:05",
      "        6 Datei(en)       1307 Byte",
  };
  int row = 3;
  for (const char* line : expected) EXPECT_EQ(trimmed_row(row++), line) << headless_screen_utf8();
  // The free space right-aligned under the bytes of the files.
  std::string free = trimmed_row(row);
  // The amount depends on the host's disk, so only the layout is checked: 30 columns ending in the
  // last digit, then the 10 characters of " Byte frei". The byte total above also ends in column
  // 30.
  EXPECT_EQ(free.size(), 40u) << free;
  EXPECT_EQ(free.substr(30), " Byte frei");
  EXPECT_EQ(free.substr(0, 30).find_first_not_of(" 0123456789"), std::string::npos) << free;
  EXPECT_NE(free[29], ' ') << free;
  EXPECT_EQ(headless_cursor_row(), row + 1);
  EXPECT_EQ(headless_cursor_column(), 1);
}

// Patterns on the last part, case-insensitively and in DOS's 8.3 manner; a subdirectory lists
// "." and ".." first.
TEST_F(DosCommands, DirMatchesWildcardsInTheLastPart) {
  ASSERT_EQ(::mkdir("DATEN", 0777), 0);
  // The sizes 1, 2, 3 and 4 make the byte total show which files were counted: 3 is the two DAT
  // files, 5 the two of 16 March, 10 all four.
  write_host_file("DATEN/T_150391.DAT", "1");
  write_host_file("DATEN/t_160391.dat", "22");
  write_host_file("DATEN/T_160391.BAK", "333");
  write_host_file("DATEN/PARAM", "4444");
  // A name without a dot matches any extension, while "*." matches only entries that have none.
  // What follows a star within a part is ignored: "*A*" finds T_150391, which has no A, and "?A?"
  // then picks BAK and DAT. "." and ".." count as entries without bytes.
  struct Case {
    const char* command;
    std::vector<std::string> names;
    const char* count_line;
  } cases[] = {
      {"DIR C:\\DATEN\\T_*.DAT", {"T_150391 DAT", "T_160391 DAT"}, "2 Datei(en)          3 Byte"},
      {"dir c:\\daten",
       {".           ", "..          ", "PARAM       ", "T_150391 DAT", "T_160391 BAK",
        "T_160391 DAT"},
       "6 Datei(en)         10 Byte"},
      {"DIR C:\\DATEN\\",
       {".           ", "..          ", "PARAM       ", "T_150391 DAT", "T_160391 BAK",
        "T_160391 DAT"},
       "6 Datei(en)         10 Byte"},
      {"DIR \\DATEN\\T_1?0391.*",
       {"T_150391 DAT", "T_160391 BAK", "T_160391 DAT"},
       "3 Datei(en)          6 Byte"},
      {"DIR C:\\DATEN\\T_160391", {"T_160391 BAK", "T_160391 DAT"}, "2 Datei(en)          5 Byte"},
      {"DIR C:\\DATEN\\*.",
       {".           ", "..          ", "PARAM       "},
       "3 Datei(en)          4 Byte"},
      {"DIR C:\\DATEN\\..\\DATEN\\.\\*A*.?A?",
       {"T_150391 DAT", "T_160391 BAK", "T_160391 DAT"},
       "3 Datei(en)          6 Byte"},
  };
  for (const Case& c : cases) {
    // A fresh screen for each case makes the listing begin on row 1, which listed_names relies on.
    headless_start();
    EXPECT_EQ(run_dos_command(c.command), 0) << c.command;
    EXPECT_EQ(trimmed_row(3), " Verzeichnis von C:\\DATEN") << c.command;
    EXPECT_EQ(listed_names(), c.names) << c.command << "\n" << headless_screen_utf8();
    // The total stands directly below the last entry, so its row also proves the number of entries
    // printed.
    EXPECT_EQ(trimmed_row(5 + static_cast<int>(c.names.size())),
              "        " + std::string(c.count_line))
        << c.command;
  }
}

TEST_F(DosCommands, DirWithoutAMatchSaysSoAfterTheHead) {
  ASSERT_EQ(::mkdir("DATEN", 0777), 0);
  write_host_file("DATEN/PARAM.SYS", "x");
  // Drive and directory are valid here, so the head is printed before the message and the result
  // is still 1. A bad drive or path puts its message on the first row instead.
  EXPECT_EQ(run_dos_command("DIR C:\\DATEN\\T_*.DAT"), 1);
  EXPECT_EQ(trimmed_row(2), " Datenträger in Laufwerk C hat keine Bezeichnung");
  EXPECT_EQ(trimmed_row(3), " Verzeichnis von C:\\DATEN");
  EXPECT_EQ(trimmed_row(5), "Datei nicht gefunden");
  EXPECT_EQ(trimmed_row(6), "");
  EXPECT_EQ(headless_cursor_row(), 6);
}

TEST_F(DosCommands, DelRemovesTheOneFileNamed) {
  ASSERT_EQ(::mkdir("DATEN", 0777), 0);
  write_host_file("DATEN/T_150391.DAT", "1");
  write_host_file("DATEN/T_160391.DAT", "2");
  // Command word and path are in lower case while the host names are in upper case, so both must
  // be matched without regard to case.
  EXPECT_EQ(run_dos_command("del c:\\daten\\t_150391.dat"), 0);
  EXPECT_FALSE(host_file_exists("DATEN/T_150391.DAT"));
  EXPECT_TRUE(host_file_exists("DATEN/T_160391.DAT"));
  EXPECT_EQ(trimmed_row(1), "");  // DOS says nothing when it worked
  EXPECT_EQ(headless_cursor_row(), 1);
  EXPECT_EQ(headless_cursor_column(), 1);
}

// Each refusal is one line at the cursor, a result that is not 0, and no file or directory gone.
TEST_F(DosCommands, RefusalsSayWhyInDosWords) {
  // DEL refuses wildcards outright: T_15039? would fit exactly one existing file and is still an
  // invalid name. Naming a directory does not empty it either.
  struct Case {
    const char* command;
    const char* message;
  } cases[] = {
      {"DIR E:\\", "Ungültige Laufwerksangabe"},
      {"DIR Q:", "Ungültige Laufwerksangabe"},
      {"DIR D:\\NIRGENDS\\", "Pfad nicht gefunden"},
      {"DIR C:\\..\\", "Pfad nicht gefunden"},
      {"DEL", "Erforderlicher Parameter fehlt"},
      {"DEL C:\\DATEN\\T_*.DAT", "Ungültiger Dateiname"},
      {"DEL C:\\DATEN\\T_15039?.DAT", "Ungültiger Dateiname"},
      {"DEL C:\\DATEN\\T_010101.DAT", "Datei nicht gefunden"},
      {"DEL C:\\DATEN", "Zugriff verweigert"},
      {"DEL C:\\DATEN\\ARCHIV\\", "Zugriff verweigert"},
      {"DEL C:", "Zugriff verweigert"},
      {"DEL C:\\NIRGENDS\\T_150391.DAT", "Pfad nicht gefunden"},
      {"DEL D:\\..\\GEHEIM.DAT", "Pfad nicht gefunden"},  // never out of the drive
      {"DEL E:\\T_150391.DAT", "Ungültige Laufwerksangabe"},
      {"DEL C:\\DATEN\\T_150391.DAT C:\\GEHEIM.DAT", "Zu viele Parameter"},
      {"FORMAT C:", "Befehl oder Dateiname nicht gefunden"},
  };
  ASSERT_EQ(::mkdir("DATEN", 0777), 0);
  ASSERT_EQ(::mkdir("DATEN/ARCHIV", 0777), 0);
  write_host_file("DATEN/T_150391.DAT", "1");
  // This file lies in the host directory above drive D:, exactly where D:\..\GEHEIM.DAT would lead
  // if ".." were followed past the drive's root.
  write_host_file("GEHEIM.DAT", "2");
  for (const Case& c : cases) {
    headless_start();
    EXPECT_EQ(run_dos_command(c.command), 1) << c.command;
    EXPECT_EQ(trimmed_row(1), c.message) << c.command;
    EXPECT_EQ(trimmed_row(2), "") << c.command;
    // Checked after each command rather than once at the end, so a failure names the command that
    // removed something.
    EXPECT_TRUE(host_file_exists("DATEN/T_150391.DAT")) << c.command;
    EXPECT_TRUE(host_file_exists("DATEN/ARCHIV")) << c.command;
    EXPECT_TRUE(host_file_exists("GEHEIM.DAT")) << c.command;
  }
}

// A link in a drive that leads out of it is no way out: DIR neither lists it nor what lies behind
// it, DEL removes nothing through it; a link that stays in the drive works as its target.
TEST_F(DosCommands, LinksOutOfTheDriveLeadNowhere) {
  write_host_file("GEHEIM.DAT", "outside drive D");
  ASSERT_EQ(::mkdir("d/ARCHIV", 0777), 0);
  write_host_file("d/ARCHIV/T_150391.DAT", "1");
  // An absolute and a relative link lead to the same place: ".." is resolved from d and gives the
  // root directory. The third link names a single file outside, the fourth a directory inside the
  // drive.
  ASSERT_EQ(::symlink(root.c_str(), "d/LINK"), 0);
  ASSERT_EQ(::symlink("..", "d/REL"), 0);
  ASSERT_EQ(::symlink((root + "/GEHEIM.DAT").c_str(), "d/G.DAT"), 0);
  ASSERT_EQ(::symlink((root + "/d/ARCHIV").c_str(), "d/IN"), 0);
  struct Case {
    const char* command;
    const char* message;
  } refused[] = {
      {"DIR D:\\LINK\\", "Pfad nicht gefunden"},
      {"DIR D:\\REL\\*.DAT", "Pfad nicht gefunden"},
      {"DEL D:\\LINK\\GEHEIM.DAT", "Pfad nicht gefunden"},
      {"DEL D:\\REL\\GEHEIM.DAT", "Pfad nicht gefunden"},
      {"DEL D:\\G.DAT", "Datei nicht gefunden"},
  };
  // An outside link in the directory part makes the path not found; as the last part it makes the
  // file not found, as if the link did not exist.
  for (const Case& c : refused) {
    headless_start();
    EXPECT_EQ(run_dos_command(c.command), 1) << c.command;
    EXPECT_EQ(trimmed_row(1), c.message) << c.command;
    EXPECT_EQ(read_host_file("GEHEIM.DAT"), "outside drive D") << c.command;
  }
  headless_start();
  EXPECT_EQ(run_dos_command("DIR D:\\"), 0);
  // LINK, REL and G.DAT are left out and IN is listed. "." and ".." are absent because this is the
  // root of the drive.
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"ARCHIV      ", "IN          "}))
      << headless_screen_utf8();
  headless_start();
  EXPECT_EQ(run_dos_command("DEL D:\\IN\\T_150391.DAT"), 0);
  // Looks at the target directory, which shows that the link was followed and the real file
  // removed.
  EXPECT_FALSE(host_file_exists("d/ARCHIV/T_150391.DAT"));
}

TEST_F(DosCommands, DateKeepsTheClockOnCr) {
  video_set_cursor(2, 0);
  headless_key(keys::cr);
  EXPECT_EQ(run_dos_command("date"), 0);
  EXPECT_EQ(trimmed_row(3), "Aktuelles Datum: Do 24.12.2026");
  EXPECT_EQ(trimmed_row(4), "Neues Datum (TT.MM.JJ):");
  EXPECT_EQ(headless_cursor_row(), 5);
  // CR alone does not set the clock to the date it already has; the setter is not called at all.
  EXPECT_EQ(settings, 0);
}

// A character that the code page lacks beeps and is not taken into the entry.
TEST_F(DosCommands, AForeignCharacterInAnEntryBeepsAndIsLeftOut) {
  headless_type("1.1.2");
  headless_key(keys::foreign_character);
  headless_type("7");
  headless_key(keys::cr);
  EXPECT_EQ(run_dos_command("date"), 0);
  EXPECT_EQ(headless_beeps(), 1);
  // The entry reads on as if the key had not been pressed: "1.1.2" and "7" make 1.1.27.
  EXPECT_EQ(trimmed_row(2), "Neues Datum (TT.MM.JJ): 1.1.27");
  ASSERT_EQ(settings, 1);
  EXPECT_EQ(set_date.year, 2027);
}

// A wrong entry says so and asks again; the typed characters echo, Backspace takes one back.
TEST_F(DosCommands, DateAsksAgainAfterAWrongEntryAndSetsTheClock) {
  headless_type("32.12.26");
  headless_key(keys::cr);
  // "25" less its last character is "2", and "4.12.27" completes it to 24.12.27, which row 4 must
  // show without a trace of the 5.
  headless_type("25");
  headless_key(keys::backspace);
  headless_type("4.12.27");
  headless_key(keys::cr);
  EXPECT_EQ(run_dos_command("DATE"), 0);
  EXPECT_EQ(trimmed_row(2), "Neues Datum (TT.MM.JJ): 32.12.26");
  EXPECT_EQ(trimmed_row(3), "Ungültiges Datum");
  EXPECT_EQ(trimmed_row(4), "Neues Datum (TT.MM.JJ): 24.12.27");
  ASSERT_EQ(settings, 1);
  EXPECT_EQ(set_date.day, 24);
  EXPECT_EQ(set_date.month, 12);
  EXPECT_EQ(set_date.year, 2027);
  EXPECT_EQ(set_time.hour, 22);  // the time of day stays
  EXPECT_EQ(set_time.minute, 5);
  EXPECT_EQ(clock_date().year, 2027);
}

TEST_F(DosCommands, DateEntries) {
  // Two-digit years from 80 belong to the 1900s and those up to 79 to the 2000s: 80 gives 1980, 79
  // gives 2079. A year in full must not lie before 1980, and 29.02.27 fails because 2027 is no
  // leap year.
  struct Case {
    const char* typed;
    bool valid;
    DosDate date;
  } cases[] = {
      {"1.2.03", true, {2003, 2, 1, 0}},
      {"01-02-1999", true, {1999, 2, 1, 0}},
      {"29/2/80", true, {1980, 2, 29, 0}},
      {" 31.12.79 ", true, {2079, 12, 31, 0}},
      {"29.02.27", false, {}},
      {"24.12", false, {}},
      {"24.12.123", false, {}},
      {"24.12.2026.1", false, {}},
      {"1.1.1979", false, {}},
      {"124.1.26", false, {}},
      {"24..26", false, {}},
      {"heute", false, {}},
  };
  for (const Case& c : cases) {
    if (type_entry("date", c.typed, c.valid, "Ungültiges Datum")) {
      EXPECT_EQ(set_date.day, c.date.day) << c.typed;
      EXPECT_EQ(set_date.month, c.date.month) << c.typed;
      EXPECT_EQ(set_date.year, c.date.year) << c.typed;
    }
  }
}

TEST_F(DosCommands, ARefusedClockIsReported) {
  // The entry is valid and the setter is asked, but it says no. The command then ends with 1
  // instead of asking again as it does after a wrong entry.
  clock_accepts = false;
  headless_type("1.1.27");
  headless_key(keys::cr);
  EXPECT_EQ(run_dos_command("date"), 1);
  EXPECT_EQ(trimmed_row(3), "Datum kann nicht gesetzt werden");
  EXPECT_EQ(clock_date().year, 2026);

  headless_start();  // its own refusal: no test reaches the host clock
  headless_type("8:00");
  headless_key(keys::cr);
  EXPECT_EQ(run_dos_command("time"), 1);
  EXPECT_EQ(trimmed_row(3), "Uhrzeit kann nicht gesetzt werden");
  EXPECT_EQ(clock_time().hour, 22);
}

// Without the program's permission, or while the system keeps its own time, DATE and TIME say
// that the clock cannot be set, as for a user without the right; the setter is never asked.
TEST_F(DosCommands, AClockThatMayNotBeSetIsReported) {
  for (bool permitted : {false, true}) {
    SCOPED_TRACE(permitted ? "kept by the system" : "not permitted");
    // The pairs are false/false and true/true, so each round has just one reason to refuse.
    // emplace ends the old seam before it builds the new one, so the old guard's clean-up cannot
    // undo the new state.
    clock_seam.emplace(permitted, permitted);
    headless_start();
    headless_type("1.1.27");
    headless_key(keys::cr);
    EXPECT_EQ(run_dos_command("date"), 1);
    EXPECT_EQ(trimmed_row(3), "Datum kann nicht gesetzt werden");
    headless_start();
    headless_type("8:00");
    headless_key(keys::cr);
    EXPECT_EQ(run_dos_command("time"), 1);
    EXPECT_EQ(trimmed_row(3), "Uhrzeit kann nicht gesetzt werden");
    // Tells this case from a refusal by the setter, which would have been counted.
    EXPECT_EQ(settings, 0);
    EXPECT_EQ(clock_date().year, 2026);
    EXPECT_EQ(clock_time().hour, 22);
  }
}

TEST_F(DosCommands, EscLeavesTheDateAsItIs) {
  headless_type("1.1.27");
  // ESC discards an entry that CR would have accepted, and the command still counts as successful.
  headless_key(keys::esc);
  EXPECT_EQ(run_dos_command("date"), 0);
  EXPECT_EQ(settings, 0);
  EXPECT_EQ(headless_cursor_row(), 3);
}

TEST_F(DosCommands, TimeShowsAsksAndSets) {
  headless_key(keys::cr);
  EXPECT_EQ(run_dos_command("TIME"), 0);
  EXPECT_EQ(trimmed_row(1), "Aktuelle Uhrzeit: 22:05:07,00");
  EXPECT_EQ(trimmed_row(2), "Neue Uhrzeit:");
  EXPECT_EQ(settings, 0);

  // Parts left out are zero, so "8" is 8:00:00. Digits after the comma are a decimal fraction:
  // ",9" is 90 hundredths and ",05" is 5. A separator with nothing after it is refused.
  struct Case {
    const char* typed;
    bool valid;
    DosTime time;
  } cases[] = {
      {"8", true, {8, 0, 0, 0}},
      {"8:5", true, {8, 5, 0, 0}},
      {"23.59.59", true, {23, 59, 59, 0}},
      {"23:59:59,9", true, {23, 59, 59, 90}},
      {"0:00:00,05", true, {0, 0, 0, 5}},
      {"24:00", false, {}},
      {"12:60", false, {}},
      {"12:30:61", false, {}},
      {"1:2:3:4:5", false, {}},
      {"12:", false, {}},
      {"123", false, {}},
      {"12 Uhr", false, {}},
  };
  for (const Case& c : cases) {
    if (type_entry("time", c.typed, c.valid, "Ungültige Uhrzeit")) {
      EXPECT_EQ(set_time.hour, c.time.hour) << c.typed;
      EXPECT_EQ(set_time.minute, c.time.minute) << c.typed;
      EXPECT_EQ(set_time.second, c.time.second) << c.typed;
      EXPECT_EQ(set_time.hundredths, c.time.hundredths) << c.typed;
      EXPECT_EQ(set_date.day, 24) << c.typed;  // the date stays
    }
  }
}

TEST_F(DosCommands, AStandInCanReportThatTheInterpreterCannotBeRun) {
  {
    // The guard lasts to the end of the block, so the DIR after it is carried out normally again.
    // The -1 is passed through unchanged and differs from the 1 of a command that ran and failed.
    ScopedCommandIntercept interpreter(unavailable);
    EXPECT_EQ(run_dos_command("DIR C:\\DATEN\\T_*.DAT"), -1);
    EXPECT_EQ(command_seen, "DIR C:\\DATEN\\T_*.DAT");
    EXPECT_EQ(trimmed_row(2), "");
  }
  EXPECT_EQ(run_dos_command("DIR C:\\"), 0);
  EXPECT_EQ(trimmed_row(3), " Verzeichnis von C:\\");
}

}  // namespace
