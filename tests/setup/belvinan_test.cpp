// The program frame of BELVINAN: PARAM.SYS at the start, the menu, and the hand-over to the
// launcher.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/process.h"
#include "tests/fiscal/fiscal_fixture.h"
#include "tests/setup/setup_fixture.h"
#include "tests/support/intercepts.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;
using namespace kasse::belvinan;

namespace {

// Holds copies of the two strings, so a request can be examined after run_belvinan has returned
// and its pointers are no longer valid.
struct ExecRequest {
  std::string path, argv0;
};
// At namespace scope because record_exec is a plain function without access to the fixture. SetUp
// clears it, since expect_handed_over wants exactly one request.
std::vector<ExecRequest> exec_requests;
// A successful exec does not return. With -1 the program sees a failed replacement, comes back
// from run_belvinan and can be checked.
int exec_result = -1;

int record_exec(const char* host_path, const char* argv0) {
  exec_requests.push_back({host_path, argv0});
  return exec_result;
}

class Belvinan : public SetupScreen {
 protected:
  void SetUp() override {
    SetupScreen::SetUp();
    exec_requests.clear();
    exec_result = -1;
    headless_start();  // the program starts on a fresh console
  }
  // A member, so the intercept is in place before SetUp and until the fixture is destroyed: the
  // hand-over is recorded and the test process is not replaced.
  ScopedExecIntercept exec{record_exec};
  // The hand-over to the launcher with an empty screen and the start-up cursor.
  void expect_handed_over() {
    // ASSERT leaves this function when there is no request, before the lines below would read
    // element 0 of an empty vector.
    ASSERT_EQ(exec_requests.size(), 1u);
    EXPECT_EQ(exec_requests[0].path, "./BELVIN.EXE");
    EXPECT_EQ(exec_requests[0].argv0, "BELVIN");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(trimmed_row(r), "") << r;
    EXPECT_TRUE(headless_cursor_visible());
    EXPECT_TRUE(platform_ended());  // the replacement failed here: the program simply ends
  }
};

// Entry i stands on row 2 + 2i from column 10 (its text from column 11).
const char* const entry_texts[] = {
    "1  Grund-Dateien anlegen",
    "2  Adresse ändern",
    "3  Text ändern",
    "4  Druckerwerte ändern",
    "5  Laufwerke/Pfadnamen ändern",
    "6  MwSt-Sätze ändern",
    "7  Währung ändern",
    "8  Bonformat ändern",
    "E  Ende",
};

// ESC in the menu does not leave the program: it moves the selection to "E  Ende", and only CR
// there hands over to the launcher.
TEST_F(Belvinan, MenuEscSelectsEndAndCrLeaves) {
  headless_check([] {
    EXPECT_EQ(headless_text(1, 27, 28), " Grundwerte eingeben/ändern ");
    EXPECT_EQ(headless_text(1, 2, 1), "═");
    EXPECT_EQ(help_index, 1);
    for (int i = 1; i <= 9; ++i) {
      // Nine entries stand on rows 4, 6 and so on to 20; "E  Ende" as the ninth is therefore
      // looked for on row 20 below.
      EXPECT_EQ(trimmed_row(2 + 2 * i), std::string(10, ' ') + entry_texts[i - 1]) << i;
      EXPECT_EQ(headless_attribute(2 + 2 * i, 11), i == 1 ? attribute_selected : attribute_normal);
    }
  });
  headless_key(keys::esc);
  headless_check([] {
    EXPECT_EQ(headless_attribute(20, 11), attribute_selected);
    EXPECT_EQ(headless_attribute(4, 11), attribute_normal);
  });
  headless_key(keys::esc);  // already there: a beep
  // Neither ESC may have started the hand-over yet.
  headless_check([] { EXPECT_TRUE(exec_requests.empty()); });
  headless_key(keys::cr);
  run_belvinan();
  EXPECT_EQ(headless_beeps(), 1);
  expect_handed_over();
}

// The legal mode's entry stands before "E  Ende" when the program is asked for it (/F), when
// FISKAL.SYS switches the mode on, or when FISKAL.SYS cannot be read; a file with the mode off
// leaves the menu as it always was (the test above: no file).
TEST_F(Belvinan, TheLegalModesEntryStandsWhereItIsWanted) {
  std::vector<std::string> off = default_fiscal_lines();
  struct Case {
    const char* what;
    bool asked;
    std::string file;  // empty: none
    bool shown;
    // A damaged file takes one CR more, ahead of the three keys that suffice for the other two
    // cases.
    std::vector<KeyCode> leave;  // the keys that leave the entry without saving
  } cases[] = {
      {"asked for", true, "", true, {keys::esc, keys::esc, keys::cr}},
      {"mode on",
       false,
       fiscal_file_of(shop_fiscal_lines()),
       true,
       {keys::esc, keys::esc, keys::cr}},
      {"damaged", false, "1\r\nx\r\n", true, {keys::cr, keys::esc, keys::esc, keys::cr}},
      {"mode off", false, fiscal_file_of(off), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file of the case before would otherwise still decide whether the entry is shown.
    std::filesystem::remove(data_file("FISKAL.SYS"));
    if (!c.file.empty()) write_data("FISKAL.SYS", c.file);
    // SetUp clears the requests only once per test, but each round ends with a hand-over of its
    // own.
    exec_requests.clear();
    headless_start();
    const bool shown = c.shown;
    headless_check([shown] {
      // The additional entry takes row 20 and pushes "E  Ende" down to row 22; without it row 22
      // stays empty.
      EXPECT_EQ(trimmed_row(20),
                std::string(10, ' ') + (shown ? "9  Fiskaldaten ändern" : "E  Ende"));
      EXPECT_EQ(trimmed_row(22), shown ? std::string(10, ' ') + "E  Ende" : "");
    });
    if (shown) {
      headless_keys({char_key('9'), keys::cr});
      headless_check(
          [] { EXPECT_NE(row(1).find(" Fiskaldaten ändern "), std::string::npos) << row(1); });
      for (KeyCode key : c.leave) headless_key(key);
    }
    // Whether or not the entry was opened, ESC selects the end from any place in the menu and CR
    // leaves.
    headless_keys({keys::esc, keys::cr});
    run_belvinan(c.asked);
    EXPECT_EQ(headless_keys_left(), 0u);
    expect_handed_over();
    EXPECT_EQ(c.file.empty() ? "" : read_data("FISKAL.SYS"), c.file);  // nothing saved
  }
}

// The CR finds the file still absent and the same question comes back. ESC then gives up without
// showing a menu, but the launcher is started all the same.
TEST_F(Belvinan, MissingParamSysRetriedOrLeftWithoutMenu) {
  std::filesystem::remove(root + "/PARAM.SYS");
  headless_check([] {
    EXPECT_EQ(headless_text(24, 3, 29), "PARAM.SYS ist nicht vorhanden");
    EXPECT_EQ(headless_text(25, 3, 29), "CR=wiederholen, ESC=abbrechen");
  });
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(headless_text(24, 3, 29), "PARAM.SYS ist nicht vorhanden"); });
  headless_key(keys::esc);
  run_belvinan();
  EXPECT_EQ(headless_keys_left(), 0u);
  expect_handed_over();
}

TEST_F(Belvinan, UnreadableParamSysRetriedUntilItLoads) {
  // Both paths are there, but a last line without its line end counts as a read error, with
  // another message than an absent file.
  write_host_file(root + "/PARAM.SYS", "C:/\r\nC:/DATEN/");  // the last line has no line end
  headless_check([] { EXPECT_EQ(headless_text(24, 3, 31), "Fehler beim Lesen von PARAM.SYS"); });
  headless_key(keys::cr);
  // The first CR has met the unchanged file, so the message stands again. The file is put right
  // while it waits, and the next CR loads it and goes on to the menu.
  headless_check([this] {
    EXPECT_EQ(headless_text(24, 3, 31), "Fehler beim Lesen von PARAM.SYS");
    write_host_file(root + "/PARAM.SYS", text_lines({"C:/", "C:/DATEN/"}));
  });
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(headless_text(4, 11, 24), "1  Grund-Dateien anlegen"); });
  // The small letter selects the entry shown with a capital E.
  headless_key(char_key('e'));
  headless_key(keys::cr);
  run_belvinan();
  expect_handed_over();
}

// One single run of the program walks through all eight entries: letter and CR open an entry, its
// own keys leave it, and the next letter is typed in the menu that has come back.
TEST_F(Belvinan, EachEntryShowsItsTitleAndTheMenuComesBackOnIt) {
  // The shop settings, rates and device record are written beforehand, so that the editors have
  // files to show and the comparison at the end can tell whether one was changed.
  write_data("BELVIN.SYS", created_shop_settings('0'));
  write_data("MWST.SYS", vat_file({0, 1400, 700, 0, 0, 0, 0, 0, 0, 0}));
  write_data("DRUCK.SYS", created_device_record());
  struct Entry {
    char key;
    const char* title;
    std::vector<KeyCode> leave;  // keys that leave the entry without a change
  };
  const Entry entries[] = {
      {'1', " Grund-Dateien anlegen ", {keys::esc}},
      {'2', " Adresse ändern ", {keys::esc, keys::esc, keys::cr}},
      {'3', " Text ändern ", {keys::esc, keys::esc, keys::cr}},
      {'4', " Druckerwerte ändern ", {keys::esc, keys::cr, keys::esc, keys::cr}},
      {'5', " Laufwerke/Pfadnamen ändern ", {keys::cr, keys::esc}},
      {'6', " MwSt-Sätze ändern ", {keys::esc, keys::esc, keys::cr}},
      {'7', " Währung ändern ", {keys::esc}},
      {'8', " Bonformat ändern ", {keys::cr, keys::esc}},
  };
  for (const Entry& e : entries) {
    headless_key(char_key(static_cast<std::uint8_t>(e.key)));
    headless_key(keys::cr);
    // The checks run inside run_belvinan, after this loop has ended. Capturing by reference works
    // because e names an element of entries, which lives to the end of the test; a loop over
    // copies would leave the checks with dead objects.
    headless_check([&] {
      std::string title = e.title;
      std::string row1 = row(1);
      EXPECT_NE(row1.find(title), std::string::npos) << row1;
      EXPECT_EQ(headless_text(1, 1, 2), " ═");
    });
    for (KeyCode k : e.leave) headless_key(k);
    // The selection is expected where it was before: key '4', for instance, gives row 2 + 2 * 4 =
    // 10.
    headless_check([&] {
      int i = e.key - '0';
      EXPECT_EQ(headless_attribute(2 + 2 * i, 11), attribute_selected) << e.key;
    });
  }
  headless_keys({keys::esc, keys::cr});
  run_belvinan();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(read_data("BELVIN.SYS"), created_shop_settings('0'));
  EXPECT_EQ(read_data("DRUCK.SYS"), created_device_record());
  EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), text_lines({"C:/", "C:/DATEN/"}));
  expect_handed_over();
}

// Creating and editing happen in one run, so the editors must find the files just made without a
// restart of the program.
TEST_F(Belvinan, BaseFilesThenTheEditorsShowTheDefaults) {
  // The first entry is selected when the menu opens, so CR alone is enough.
  headless_keys({keys::cr});                                          // 1  Grund-Dateien anlegen
  headless_keys({keys::cr, keys::cr});                                // 0 decimals, Ja
  headless_keys({keys::cr, keys::cr, keys::cr, keys::cr, keys::cr});  // directories, Speichern
  headless_keys({keys::cr});                                          // the files made
  headless_check([] { EXPECT_EQ(headless_attribute(4, 11), attribute_selected); });
  headless_keys({char_key('2'), keys::cr});
  headless_check([] {
    // Dots mark the field being edited, the others have a blank in that place. Between the dots
    // lie 63 columns: 9 of text and 54 blanks here, 6 and 57 for "Text 1" below.
    EXPECT_EQ(trimmed_row(4), "·Adresse 1" + std::string(54, ' ') + "·");
    EXPECT_EQ(trimmed_row(6), " Adresse 2");
    EXPECT_EQ(trimmed_row(8), " Adresse 3");
  });
  headless_keys({keys::esc, keys::esc, keys::cr});
  headless_keys({char_key('3'), keys::cr});
  headless_check([] {
    EXPECT_EQ(trimmed_row(4), "·Text 1" + std::string(57, ' ') + "·");
    EXPECT_EQ(trimmed_row(12), " Text 5");
  });
  headless_keys({keys::esc, keys::esc, keys::cr});
  headless_keys({char_key('e'), keys::cr});
  run_belvinan();
  // Both editors were left without saving, so the files still hold exactly what the first entry
  // created.
  EXPECT_EQ(read_data("BELVIN.SYS"), created_shop_settings('0'));
  EXPECT_EQ(read_data("DRUCK.SYS"), created_device_record());
  expect_handed_over();
}

}  // namespace
