// "Grund-Dateien anlegen": decimal places, directories, and the base files with their defaults.
#include <filesystem>
#include <string>

#include "config/path_settings.h"
#include "setup/base_files.h"
#include "tests/setup/setup_fixture.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::testing;
using namespace kasse::belvinan;

namespace {

// The order is relied on twice: MissingFilesAreCreatedAndExistingOnesKept matches letter k of its
// case strings with entry k, and the messages list the created files in this order. The retry test
// also needs MWST.SYS in fourth place, so that three files exist before it fails and one is still
// to come.
const char* const base_files[] = {"DATEN.SCH", "DATEN.DAT", "DRUCK.SYS", "MWST.SYS", "BELVIN.SYS"};

// Six bytes: 18 in 16 bits, then a 32-bit zero. The test with existing files writes 3 in place of
// the zero, so a file that was wrongly created anew would show.
std::string created_index() { return le16(18) + le32(0); }
std::string created_data() { return le16(68) + le32(0) + le32(0); }
// Entries 1 and 2 are the only ones not zero. The test with existing files uses 1600 for entry 1
// to tell a kept table from a new one.
std::string created_vat_table() { return vat_file({0, 1400, 700, 0, 0, 0, 0, 0, 0, 0}); }

class BaseFiles : public SetupScreen {
 protected:
  // The tests call create_base_files directly, without the program frame that reads PARAM.SYS at
  // its start, so the paths are loaded here.
  void SetUp() override {
    SetupScreen::SetUp();
    load_paths();
  }
  // The directories confirmed as proposed, then "Speichern".
  static void confirm_directories() {
    // One CR each for drive and path of the program directory, drive and path of the data
    // directory, and the question whether to save.
    headless_keys({keys::cr, keys::cr, keys::cr, keys::cr, keys::cr});
  }
  // Also used after a run that put its files into another directory: there it shows that the data
  // directory set up by the fixture got none of them.
  void expect_no_base_file() const {
    for (const char* name : base_files) EXPECT_FALSE(host_file_exists(data_file(name))) << name;
  }
};

// The whole dialog is queued before create_base_files is called. A queued check runs when the keys
// before it have been taken, so it sees the screen at that point of the dialog; its place among
// the keys matters.
TEST_F(BaseFiles, EmptyDataDirectory) {
  struct stat param_before {};
  ASSERT_EQ(::stat((root + "/PARAM.SYS").c_str(), &param_before), 0);
  headless_check([] {
    EXPECT_EQ(help_index, 5);
    EXPECT_EQ(trimmed_row(3), "Anzahl der Nachkomma-Stellen bei Menge (0-3): ·0·");
    // The label with its blank takes columns 1 to 46 and the dot that marks the field column 47,
    // so the cursor stands on the proposed 0 itself.
    EXPECT_EQ(headless_cursor_column(), 48);
  });
  headless_key(char_key('2'));
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(trimmed_row(5), "Eingabe richtig:  Ja  Nein");
    // Column 19 is the J of "Ja": yes is preselected and a plain CR confirms.
    EXPECT_EQ(headless_attribute(5, 19), attribute_selected);
  });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(headless_attribute(5, 19), attribute_selected);  // finish_keep: unchanged
    EXPECT_EQ(headless_text(8, 1, 24), "Laufwerk für Programm:  ");
  });
  confirm_directories();
  headless_check([] {
    EXPECT_EQ(trimmed_row(24), "  Angelegt: DATEN.SCH, DATEN.DAT, DRUCK.SYS, MWST.SYS, BELVIN.SYS");
    EXPECT_EQ(trimmed_row(25), "  Bitte CR-Taste drücken");
  });
  // The list of files waits for this CR; afterwards row 24 is empty again, as checked at the end.
  headless_key(keys::cr);
  create_base_files();
  EXPECT_EQ(headless_keys_left(), 0u);
  // The help index is 5 while the entry is open and 0 once it has returned.
  EXPECT_EQ(help_index, 0);
  EXPECT_EQ(escaped(read_data("DATEN.SCH")), escaped(created_index()));
  EXPECT_EQ(escaped(read_data("DATEN.DAT")), escaped(created_data()));
  EXPECT_EQ(escaped(read_data("DRUCK.SYS")), escaped(created_device_record()));
  EXPECT_EQ(escaped(read_data("MWST.SYS")), escaped(created_vat_table()));
  EXPECT_EQ(read_data("BELVIN.SYS"), created_shop_settings('2'));
  // The directories confirmed as PARAM.SYS names them: it is not written again.
  EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), text_lines({"C:/", "C:/DATEN/"}));
  struct stat param {};
  ASSERT_EQ(::stat((root + "/PARAM.SYS").c_str(), &param), 0);
  // The same inode shows that the file was not replaced by a new one with equal contents.
  EXPECT_EQ(param.st_ino, param_before.st_ino);
  EXPECT_EQ(trimmed_row(24), "");
}

TEST_F(BaseFiles, NewDataDirectoryNamesTheFiles) {
  // The directory exists beforehand, so this run covers only the change of path;
  // MissingDataDirectoryIsMade covers its creation.
  ASSERT_EQ(::mkdir((root + "/LADEN").c_str(), 0755), 0);
  headless_keys({keys::cr, keys::cr});        // 0 decimals, Ja
  headless_keys({keys::cr, keys::cr});        // program directory
  // The first CR keeps the proposed drive. Ctrl-End then empties the path field, so that the name
  // typed next is the whole path and is not mixed with the proposed one.
  headless_keys({keys::cr, keys::ctrl_end});  // data directory C:/LADEN/
  type("LADEN");
  headless_keys({keys::cr, keys::cr});
  headless_key(keys::cr);  // the files made
  create_base_files();
  // The program directory was only confirmed, yet its line changes from "C:/" to "C:": a save
  // writes both lines in the program's own form. The data directory gets its closing slash
  // although none was typed.
  EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), text_lines({"C:", "C:/LADEN/"}));
  // The article paths in memory follow the new directory at once, not only the line in PARAM.SYS.
  EXPECT_STREQ(article_index_path, "C:/LADEN/DATEN.SCH");
  EXPECT_STREQ(article_data_path, "C:/LADEN/DATEN.DAT");
  EXPECT_EQ(read_host_file(root + "/LADEN/BELVIN.SYS"), created_shop_settings('0'));
  EXPECT_EQ(read_host_file(root + "/LADEN/DATEN.SCH"), created_index());
  expect_no_base_file();
}

// Three ways back to the proposed 0: a digit out of range, a "Nein" at the confirmation, and an
// emptied field. The file created at the end must hold 0, so neither the 4 nor the 3 may survive.
TEST_F(BaseFiles, DecimalPlacesAskedAgain) {
  headless_key(char_key('4'));
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(headless_text(24, 3, 25), "Eingabe bitte von 0 bis 3"); });
  // This CR only closes the message; the field then shows 0 again, not the refused 4.
  headless_key(keys::cr);
  headless_check(
      [] { EXPECT_EQ(trimmed_row(3), "Anzahl der Nachkomma-Stellen bei Menge (0-3): ·0·"); });
  headless_key(char_key('3'));
  headless_keys({keys::cr, keys::right, keys::cr});  // Nein
  // "Nein" erases the question on row 5 and drops the 3: the entry starts over.
  headless_check([] {
    EXPECT_EQ(trimmed_row(5), "");
    EXPECT_EQ(trimmed_row(3), "Anzahl der Nachkomma-Stellen bei Menge (0-3): ·0·");
  });
  headless_keys({keys::ctrl_end, keys::cr});  // empty counts as 0
  headless_keys({keys::cr});
  confirm_directories();
  headless_key(keys::cr);  // the files made
  create_base_files();
  EXPECT_EQ(read_data("BELVIN.SYS"), created_shop_settings('0'));
}

TEST_F(BaseFiles, LeftWithoutCreatingAnything) {
  const std::string param = read_host_file(root + "/PARAM.SYS");
  struct Case {
    const char* what;
    // The list only refers to its elements. They live as long as the array below because its
    // braces initialise the member directly; a Case copied from a temporary one would not keep
    // them.
    std::initializer_list<KeyCode> keys;
  };
  // In each list the first two CRs would answer the decimal places and their confirmation. In the
  // last case four more pass the directory fields, ESC moves to "Nicht speichern" and CR takes it.
  const Case cases[] = {
      {"ESC at the decimal places", {keys::esc}},
      {"ESC in the program directory", {keys::cr, keys::cr, keys::cr, keys::esc}},
      {"Nicht speichern",
       {keys::cr, keys::cr, keys::cr, keys::cr, keys::cr, keys::cr, keys::esc, keys::cr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with a fresh console, so that neither screen nor keys of the case before
    // can influence it.
    headless_start();
    start_toolkit();
    headless_keys(c.keys);
    create_base_files();
    EXPECT_EQ(headless_keys_left(), 0u);
    expect_no_base_file();
    // PARAM.SYS stays as it was even in the last case, where all directories had been confirmed
    // before saving was declined.
    EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), param);
  }
}

// Existing files are left as they are and only the missing ones are created, so that a shop
// that lost one of them gets it back; the message lists the files made.
TEST_F(BaseFiles, MissingFilesAreCreatedAndExistingOnesKept) {
  // Contents that a shop could have in use: other counts, rates and decimal places than the
  // defaults, so that overwriting them would be noticed.
  const std::string contents[] = {le16(18) + le32(3), le16(68) + le32(3) + le32(1),
                                  created_device_record().substr(0, 62) + le16(0),
                                  vat_file({0, 1600, 700, 0, 0, 0, 0, 0, 0, 0}),
                                  created_shop_settings('1')};
  // The decimal places are asked in every case and answered with 0, but the answer reaches
  // BELVIN.SYS only when that file is created; an existing one keeps its 1.
  const std::string created[] = {created_index(), created_data(), created_device_record(),
                                 created_vat_table(), created_shop_settings('0')};
  struct Case {
    // For example "-x-x-" lacks files 1, 3 and 5, hence the message DATEN.SCH, DRUCK.SYS,
    // BELVIN.SYS. Each file is decided by itself: here a new index is made beside the kept
    // DATEN.DAT.
    const char* present;  // one letter per base file in their order: x there, - missing
    const char* message;
  } cases[] = {
      {"xxxxx", "Alle Grund-Dateien sind schon vorhanden"},
      {"xxxx-", "Angelegt: BELVIN.SYS"},
      {"--x--", "Angelegt: DATEN.SCH, DATEN.DAT, MWST.SYS, BELVIN.SYS"},
      {"-x-x-", "Angelegt: DATEN.SCH, DRUCK.SYS, BELVIN.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present);
    headless_start();
    start_toolkit();
    for (int k = 0; k < 5; ++k) {
      // Removed first, because the case before has left all five files; removing one that does not
      // exist is no error.
      std::filesystem::remove(data_file(base_files[k]));
      if (c.present[k] == 'x') write_data(base_files[k], contents[k]);
    }
    headless_keys({keys::cr, keys::cr});
    confirm_directories();
    headless_check([&c] {
      EXPECT_EQ(trimmed_row(24), std::string("  ") + c.message);
      EXPECT_EQ(trimmed_row(25), "  Bitte CR-Taste drücken");
    });
    headless_key(keys::cr);
    create_base_files();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(trimmed_row(24), "");
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(escaped(read_data(base_files[k])),
                escaped(c.present[k] == 'x' ? contents[k] : created[k]))
          << base_files[k];
  }
}

// A creation that fails is offered again: CR repeats it and goes on, ESC ends the entry with the
// files made so far listed.
TEST_F(BaseFiles, RetryRepeatsTheFailedCreationAndGoesOn) {
  // The ESC round must come second: it leaves the directory named MWST.SYS behind, which is
  // removed after the loop.
  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry);
    headless_start();
    start_toolkit();
    for (const char* name : base_files) std::filesystem::remove(data_file(name));
    // MWST.SYS cannot be created while a directory has its name.
    std::filesystem::create_directory(data_file("MWST.SYS"));
    headless_keys({keys::cr, keys::cr});
    confirm_directories();
    headless_check([this, retry] {
      EXPECT_EQ(trimmed_row(24), "  Fehler bei Zugriff auf C:/DATEN/MWST.SYS");
      EXPECT_EQ(trimmed_row(25), "  CR=wiederholen, ESC=abbrechen");
      // The obstacle goes away while the question is still open, so the CR queued next repeats the
      // creation with the name free. In the ESC round it stays.
      if (retry) std::filesystem::remove(data_file("MWST.SYS"));
    });
    headless_key(retry ? keys::cr : keys::esc);
    headless_check([retry] {
      EXPECT_EQ(trimmed_row(24), retry ? "  Angelegt: DATEN.SCH, DATEN.DAT, DRUCK.SYS, MWST.SYS, "
                                         "BELVIN.SYS"
                                       : "  Angelegt: DATEN.SCH, DATEN.DAT, DRUCK.SYS");
    });
    headless_key(keys::cr);
    create_base_files();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(read_data("DRUCK.SYS"), created_device_record());
    if (retry) {
      EXPECT_EQ(read_data("MWST.SYS"), created_vat_table());
      EXPECT_EQ(read_data("BELVIN.SYS"), created_shop_settings('0'));
    } else {
      // ESC ends the whole sequence: BELVIN.SYS, which comes after the failed file, is not tried
      // any more.
      EXPECT_FALSE(host_file_exists(data_file("BELVIN.SYS")));
    }
  }
  std::filesystem::remove(data_file("MWST.SYS"));
}

// A data directory that is not there yet is made (one level) and the files go into it.
TEST_F(BaseFiles, MissingDataDirectoryIsMade) {
  // Two CRs for the decimal places, two for the program directory, one for the data drive; then
  // the proposed path is emptied for the new name.
  headless_keys({keys::cr, keys::cr, keys::cr, keys::cr, keys::cr, keys::ctrl_end});
  type("NEU");
  headless_keys({keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(trimmed_row(24), "  Angelegt: DATEN.SCH, DATEN.DAT, DRUCK.SYS, MWST.SYS, BELVIN.SYS");
  });
  headless_key(keys::cr);
  create_base_files();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), text_lines({"C:", "C:/NEU/"}));
  EXPECT_EQ(read_host_file(root + "/NEU/DATEN.SCH"), created_index());
  EXPECT_EQ(read_host_file(root + "/NEU/BELVIN.SYS"), created_shop_settings('0'));
  expect_no_base_file();
}

// Two levels are not made: the directory is named, CR tries again, ESC creates nothing.
TEST_F(BaseFiles, DataDirectoryInAMissingDirectoryIsReported) {
  headless_keys({keys::cr, keys::cr, keys::cr, keys::cr, keys::cr, keys::ctrl_end});
  // The backslash is typed on purpose: message and PARAM.SYS show the path with slashes.
  type("FEHLT\\TIEF");
  headless_keys({keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(trimmed_row(24), "  Fehler beim Anlegen von C:/FEHLT/TIEF/");
    EXPECT_EQ(trimmed_row(25), "  CR=wiederholen, ESC=abbrechen");
  });
  // Nothing has changed on the disk, so the repeated attempt must end in the same message.
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(trimmed_row(24), "  Fehler beim Anlegen von C:/FEHLT/TIEF/"); });
  headless_key(keys::esc);
  create_base_files();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(trimmed_row(24), "");
  // Not even the upper level is left behind by the two attempts.
  EXPECT_FALSE(std::filesystem::exists(root + "/FEHLT"));
  // The paths are saved before the directory is made, so ESC at the error does not take the new
  // path back.
  EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), text_lines({"C:", "C:/FEHLT/TIEF/"}));
}

}  // namespace
