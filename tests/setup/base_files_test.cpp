// "Grund-Dateien anlegen": decimal places, directories, and the base files with their defaults.
#include <filesystem>
#include <string>

#include "config/path_settings.h"
#include "setup/base_files.h"
#include "tests/setup/setup_fixture.h"
#include "toolkit/screen.h"

namespace {

const char* const base_files[] = {"DATEN.SCH", "DATEN.DAT", "DRUCK.SYS", "MWST.SYS", "BELVIN.SYS"};

std::string created_index() { return le16(18) + le32(0); }
std::string created_data() { return le16(68) + le32(0) + le32(0); }
std::string created_vat_table() { return vat_file({0, 1400, 700, 0, 0, 0, 0, 0, 0, 0}); }

class BaseFiles : public SetupScreen {
 protected:
  void SetUp() override {
    SetupScreen::SetUp();
    load_paths();
  }
  // The directories confirmed as proposed, then "Speichern".
  static void confirm_directories() {
    headless_keys({keys::cr, keys::cr, keys::cr, keys::cr, keys::cr});
  }
  void expect_no_base_file() const {
    for (const char* name : base_files) EXPECT_FALSE(host_file_exists(data_file(name))) << name;
  }
};

TEST_F(BaseFiles, EmptyDataDirectory) {
  headless_check([] {
    EXPECT_EQ(help_index, 5);
    EXPECT_EQ(trimmed_row(3), "Anzahl der Nachkomma-Stellen bei Menge (0-3): ·0·");
    EXPECT_EQ(headless_cursor_column(), 48);
  });
  headless_key(char_key('2'));
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(trimmed_row(5), "Eingabe richtig:  Ja  Nein");
    EXPECT_EQ(headless_attribute(5, 19), attribute_selected);
  });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(headless_attribute(5, 19), attribute_selected);  // finish code 2: unchanged
    EXPECT_EQ(headless_text(8, 1, 24), "Laufwerk für Programm:  ");
  });
  confirm_directories();
  create_base_files();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(help_index, 0);
  EXPECT_EQ(escaped(read_data("DATEN.SCH")), escaped(created_index()));
  EXPECT_EQ(escaped(read_data("DATEN.DAT")), escaped(created_data()));
  EXPECT_EQ(escaped(read_data("DRUCK.SYS")), escaped(created_device_record()));
  EXPECT_EQ(escaped(read_data("MWST.SYS")), escaped(created_vat_table()));
  EXPECT_EQ(read_data("BELVIN.SYS"), created_shop_settings('2'));
  // The program directory "C:/" is confirmed as the drive alone.
  EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), text_lines({"C:", "C:/DATEN/"}));
  EXPECT_EQ(trimmed_row(24), "");
}

TEST_F(BaseFiles, NewDataDirectoryNamesTheFiles) {
  ASSERT_EQ(::mkdir((root + "/LADEN").c_str(), 0755), 0);
  headless_keys({keys::cr, keys::cr});          // 0 decimals, Ja
  headless_keys({keys::cr, keys::cr});          // program directory
  headless_keys({keys::cr, keys::ctrl_end});    // data directory C:/LADEN/
  type("LADEN");
  headless_keys({keys::cr, keys::cr});
  create_base_files();
  EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), text_lines({"C:", "C:/LADEN/"}));
  EXPECT_STREQ(article_index_path, "C:/LADEN/DATEN.SCH");
  EXPECT_STREQ(article_data_path, "C:/LADEN/DATEN.DAT");
  EXPECT_EQ(read_host_file(root + "/LADEN/BELVIN.SYS"), created_shop_settings('0'));
  EXPECT_EQ(read_host_file(root + "/LADEN/DATEN.SCH"), created_index());
  expect_no_base_file();
}

TEST_F(BaseFiles, DecimalPlacesAskedAgain) {
  headless_key(char_key('4'));
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(headless_text(24, 3, 25), "Eingabe bitte von 0 bis 3"); });
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(trimmed_row(3), "Anzahl der Nachkomma-Stellen bei Menge (0-3): ·0·"); });
  headless_key(char_key('3'));
  headless_keys({keys::cr, keys::right, keys::cr});  // Nein
  headless_check([] {
    EXPECT_EQ(trimmed_row(5), "");
    EXPECT_EQ(trimmed_row(3), "Anzahl der Nachkomma-Stellen bei Menge (0-3): ·0·");
  });
  headless_keys({keys::ctrl_end, keys::cr});  // empty counts as 0
  headless_keys({keys::cr});
  confirm_directories();
  create_base_files();
  EXPECT_EQ(read_data("BELVIN.SYS"), created_shop_settings('0'));
}

TEST_F(BaseFiles, LeftWithoutCreatingAnything) {
  const std::string param = read_host_file(root + "/PARAM.SYS");
  struct Case {
    const char* what;
    std::initializer_list<KeyCode> keys;
  };
  const Case cases[] = {
      {"ESC at the decimal places", {keys::esc}},
      {"ESC in the program directory", {keys::cr, keys::cr, keys::cr, keys::esc}},
      {"Nicht speichern", {keys::cr, keys::cr, keys::cr, keys::cr, keys::cr, keys::cr, keys::esc,
                           keys::cr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headless_start();
    start_toolkit();
    headless_keys(c.keys);
    create_base_files();
    EXPECT_EQ(headless_keys_left(), 0u);
    expect_no_base_file();
    EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), param);
  }
}

TEST_F(BaseFiles, SetUpSystemStopsAtTheIndexFile) {
  const std::string contents[] = {le16(18) + le32(3), le16(68) + le32(3) + le32(1),
                                  created_device_record(), vat_file({0, 1600, 700}),
                                  created_shop_settings('1')};
  for (int k = 0; k < 5; ++k) write_data(base_files[k], contents[k]);
  headless_keys({keys::cr, keys::cr});
  confirm_directories();
  headless_check([] {
    EXPECT_EQ(headless_text(24, 3, 38), "C:/DATEN/DATEN.SCH ist schon vorhanden");
    EXPECT_EQ(headless_text(25, 3, 29), "CR=wiederholen, ESC=abbrechen");
  });
  headless_key(keys::cr);  // the same creation again: still there
  headless_check([] {
    EXPECT_EQ(headless_text(24, 3, 38), "C:/DATEN/DATEN.SCH ist schon vorhanden");
  });
  headless_key(keys::esc);
  create_base_files();
  EXPECT_EQ(headless_keys_left(), 0u);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(read_data(base_files[k]), contents[k]) << base_files[k];
}

TEST_F(BaseFiles, ExistingPrinterFileStopsBeforeTheRest) {
  const std::string printer = created_device_record().substr(0, 64 - 2) + le16(0);
  write_data("DRUCK.SYS", printer);
  headless_keys({keys::cr, keys::cr});
  confirm_directories();
  headless_check([] {
    EXPECT_EQ(headless_text(24, 3, 38), "C:/DATEN/DRUCK.SYS ist schon vorhanden");
  });
  headless_key(keys::esc);
  create_base_files();
  EXPECT_EQ(read_data("DATEN.SCH"), created_index());
  EXPECT_EQ(read_data("DATEN.DAT"), created_data());
  EXPECT_EQ(read_data("DRUCK.SYS"), printer);
  EXPECT_FALSE(host_file_exists(data_file("MWST.SYS")));
  EXPECT_FALSE(host_file_exists(data_file("BELVIN.SYS")));
}

TEST_F(BaseFiles, RetryRepeatsTheFailedCreationAndGoesOn) {
  write_data("MWST.SYS", vat_file({0}));
  headless_keys({keys::cr, keys::cr});
  confirm_directories();
  headless_check([this] {
    EXPECT_EQ(headless_text(24, 3, 37), "C:/DATEN/MWST.SYS ist schon vorhanden");
    std::filesystem::remove(data_file("MWST.SYS"));
  });
  headless_key(keys::cr);
  create_base_files();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(read_data("MWST.SYS"), created_vat_table());
  EXPECT_EQ(read_data("BELVIN.SYS"), created_shop_settings('0'));
  EXPECT_EQ(read_data("DRUCK.SYS"), created_device_record());
}

TEST_F(BaseFiles, MissingDataDirectoryCannotBeCreatedIn) {
  headless_keys({keys::cr, keys::cr, keys::cr, keys::cr, keys::cr, keys::ctrl_end});
  type("FEHLT");
  headless_keys({keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(headless_text(24, 3, 42), "Fehler beim Anlegen von C:/FEHLT/DATEN.SCH");
  });
  headless_key(keys::esc);
  create_base_files();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_FALSE(std::filesystem::exists(root + "/FEHLT"));
  EXPECT_EQ(read_host_file(root + "/PARAM.SYS"), text_lines({"C:", "C:/FEHLT/"}));
}

}  // namespace
