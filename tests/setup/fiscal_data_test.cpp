// "Fiskaldaten ändern": FISKAL.SYS in a form of 18 fields (the file's lines), rows 3 to 19, the
// input column 32; the save line on row 21.
#include <unistd.h>

#include <string>
#include <vector>

#include "fiscal/fiscal_settings.h"
#include "setup/fiscal_data.h"
#include "tests/fiscal/fiscal_fixture.h"
#include "tests/fiscal/records_fixture.h"
#include "tests/setup/setup_fixture.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;
using namespace kasse::belvinan;

namespace {

const std::vector<std::string> defaults_file = default_fiscal_lines();
const std::vector<std::string> shop_file = shop_fiscal_lines();

class FiscalData : public SetupScreen {
 protected:
  void SetUp() override {
    SetupScreen::SetUp();
    load_paths();
  }
  void TearDown() override {
    kasse::fiscal::fiscal_settings = kasse::fiscal::default_fiscal_settings();
    SetupScreen::TearDown();
  }
  static std::string label_and_value(const char* label, const char* value) {
    std::string text = kasse::platform::utf8_to_cp437(label);
    std::string out = std::string(label) + std::string(31 - text.size(), ' ') + value;
    return out;
  }
};

TEST_F(FiscalData, WithoutTheFileTheDefaultsAreShownAndSavingMakesIt) {
  headless_check([] {
    EXPECT_EQ(help_index, help_editing);
    EXPECT_EQ(trimmed_row(3),
              std::string("Fiskalmodus") + std::string(19, ' ') + "·0· (1 = ein, 0 = aus)");
    EXPECT_EQ(trimmed_row(5), "Name des Geschäfts");
    EXPECT_EQ(trimmed_row(10), "Steuernummer oder USt-IdNr.");
    EXPECT_EQ(trimmed_row(13),
              label_and_value("MwSt-Schlüssel der Kasse", "0  1  2  3  4  5  6  7  8  9"));
    EXPECT_EQ(trimmed_row(14),
              label_and_value("DSFinV-K-Schlüssel", "5  1  2  7  7  7  7  7  7  7"));
    EXPECT_EQ(trimmed_row(16),
              "DSFinV-K: 1 = 19 %   2 = 7 %   3 = 10,7 %   4 = 5,5 %   5 = nicht steuerbar");
    EXPECT_EQ(trimmed_row(19),
              label_and_value("Belegausgabepflicht befreit", "0  (1 = ja, 0 = nein)"));
    EXPECT_EQ(headless_cursor_row(), 3);
    EXPECT_EQ(headless_cursor_column(), 32);
  });
  type("1");
  headless_key(keys::cr);
  for (const char* text :
       {"Kurz & Gut", "Hauptstraße 12", "24103", "Kiel", "de123456789", "KASSE-0001/A"}) {
    type(text);
    headless_key(keys::cr);
  }
  headless_keys({keys::cr, keys::cr, keys::cr});  // keys 0 to 2 as they are
  headless_check([] {
    EXPECT_EQ(trimmed_row(10), label_and_value("Steuernummer oder USt-IdNr.", "DE123456789"));
    EXPECT_EQ(headless_cursor_row(), 14);
    EXPECT_EQ(headless_cursor_column(), 41);  // key 3
  });
  for (const char* key : {"3", "4", "6", "7", "8", "7", "1"}) {
    type(key);
    headless_key(keys::cr);
  }
  headless_check([] { EXPECT_EQ(headless_cursor_row(), 19); });
  headless_key(keys::esc);
  headless_check([this] {
    EXPECT_EQ(trimmed_row(21), " Speichern  Wiederholen  Nicht speichern");
    EXPECT_FALSE(host_file_exists(data_file("FISKAL.SYS")));
  });
  headless_key(keys::cr);
  edit_fiscal_data();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(read_data("FISKAL.SYS"), fiscal_file_of(shop_file));
  EXPECT_EQ(help_index, 0);
  EXPECT_TRUE(headless_cursor_visible());
}

TEST_F(FiscalData, TheFileIsShownAndNotSavingLeavesIt) {
  write_data("FISKAL.SYS", fiscal_file_of(shop_file));
  headless_check([] {
    EXPECT_EQ(trimmed_row(5), label_and_value("Name des Geschäfts", "Kurz & Gut"));
    EXPECT_EQ(trimmed_row(6), label_and_value("Straße und Hausnummer", "Hauptstraße 12"));
    EXPECT_EQ(trimmed_row(7), label_and_value("Postleitzahl", "24103"));
    EXPECT_EQ(trimmed_row(8), label_and_value("Ort", "Kiel"));
    EXPECT_EQ(trimmed_row(11), label_and_value("Kassen-Seriennummer", "KASSE-0001/A"));
    EXPECT_EQ(trimmed_row(14),
              label_and_value("DSFinV-K-Schlüssel", "5  1  2  3  4  6  7  8  7  1"));
  });
  type("0");  // typed, but the field is left with ESC: not taken
  headless_keys({keys::esc, keys::esc, keys::cr});
  edit_fiscal_data();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(read_data("FISKAL.SYS"), fiscal_file_of(shop_file));
  EXPECT_TRUE(kasse::fiscal::legal_mode_on());  // as loaded
}

TEST_F(FiscalData, TheModeOnWithoutMasterDataNamesWhatIsMissing) {
  type("1");
  headless_keys({keys::cr, keys::esc});
  headless_check([] {
    EXPECT_NE(row(24).find("Im Fiskalmodus fehlt: Name des Geschäfts"), std::string::npos)
        << row(24);
  });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(headless_cursor_row(), 5);  // back at the name
    EXPECT_EQ(headless_cursor_column(), 32);
  });
  type("Kurz & Gut");
  headless_keys({keys::cr, keys::esc});
  headless_check([] {
    EXPECT_NE(row(24).find("Im Fiskalmodus fehlt: Straße und Hausnummer"), std::string::npos)
        << row(24);
  });
  headless_keys({keys::cr, keys::page_up});
  // The mode off again, by emptying its field (taken as 0): the rest may stay empty.
  headless_keys({keys::ctrl_end, keys::cr});
  headless_check([] { EXPECT_EQ(headless_text(3, 32, 1), "0"); });
  headless_keys({keys::esc, keys::cr});
  edit_fiscal_data();
  EXPECT_EQ(headless_keys_left(), 0u);
  std::vector<std::string> saved = defaults_file;
  saved[1] = "Kurz & Gut";
  EXPECT_EQ(read_data("FISKAL.SYS"), fiscal_file_of(saved));
}

TEST_F(FiscalData, ADamagedFileIsNamedAndTheFormStartsFromTheDefaults) {
  std::vector<std::string> damaged = shop_file;
  damaged[0] = "2";
  write_data("FISKAL.SYS", fiscal_file_of(damaged));
  headless_check([] {
    EXPECT_NE(row(24).find("C:/DATEN/FISKAL.SYS, Zeile 1: ist nicht 0 oder 1"), std::string::npos)
        << row(24);
  });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(trimmed_row(5), "Name des Geschäfts");
    EXPECT_EQ(headless_cursor_row(), 3);
  });
  headless_keys({keys::esc, keys::cr});
  edit_fiscal_data();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(read_data("FISKAL.SYS"), fiscal_file_of(defaults_file));
}

TEST_F(FiscalData, AVatKeyOutsideOneToEightIsRefused) {
  headless_keys({keys::page_down, keys::up});  // the field of key 9
  headless_check([] { EXPECT_EQ(headless_cursor_column(), 59); });
  type("9");
  headless_key(keys::cr);
  headless_check(
      [] { EXPECT_NE(row(24).find("Eingabe bitte von 1 bis 8"), std::string::npos) << row(24); });
  headless_key(keys::cr);
  type("6");
  headless_keys({keys::cr, keys::esc, keys::cr});
  edit_fiscal_data();
  EXPECT_EQ(headless_keys_left(), 0u);
  std::vector<std::string> saved = defaults_file;
  saved[16] = "6";
  EXPECT_EQ(read_data("FISKAL.SYS"), fiscal_file_of(saved));
}

}  // namespace

// With the mode on and receipts booked since the last closing, "Speichern" asks first: "Nein"
// goes back to the form (left here unsaved), "Ja" saves. Without such receipts or with the mode
// off in the file as loaded nothing is asked.
TEST_F(FiscalData, SaveSinceTheLastClosingIsAskedFirst) {
  for (const ClosingWarningCase& c : closing_warning_cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(record_one_booked_receipt(c.closed));
    std::vector<std::string> lines = shop_file;
    lines[0] = c.mode ? "1" : "0";
    write_data("FISKAL.SYS", fiscal_file_of(lines));
    headless_key(keys::cr);  // the mode as it is
    headless_key(keys::ctrl_end);
    type("Neu & Gut");
    headless_keys({keys::cr, keys::esc, keys::cr});  // "Speichern"
    answer_closing_warning(c.answer, 21);
    edit_fiscal_data();
    EXPECT_EQ(headless_keys_left(), 0u) << headless_screen_utf8();
    std::vector<std::string> saved = lines;
    if (c.answer != 2) saved[1] = "Neu & Gut";
    EXPECT_EQ(read_data("FISKAL.SYS"), fiscal_file_of(saved));
  }
}

// In the legal mode a DSFinV-K key that does not fit its rate in MWST.SYS (the general rate of
// key 1 at the 14 % of the base files) is named before the save and asked about: "Nein" goes
// back to the form (left here unsaved), "Ja" saves. Without MWST.SYS nothing can be compared and
// nothing is asked.
TEST_F(FiscalData, AKeyThatDoesNotFitItsRateIsAskedFirst) {
  struct Case {
    const char* name;
    bool rates;
    int answer;  // 0 nothing asked, 1 "Ja", 2 "Nein"
  } cases[] = {{"asked, Nein", true, 2}, {"asked, Ja", true, 1}, {"no MWST.SYS", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = shop_file;
    write_data("FISKAL.SYS", fiscal_file_of(lines));
    if (c.rates)
      write_data("MWST.SYS", vat_file({0, 1400, 700, 1070, 550, 0, 0, 0, 0, 1900}));
    else
      ::unlink(data_file("MWST.SYS").c_str());
    headless_key(keys::cr);  // the mode as it is
    headless_key(keys::ctrl_end);
    type("Neu & Gut");
    headless_keys({keys::cr, keys::esc, keys::cr});  // "Speichern"
    answer_save_warning("MWST-Schlüssel 1 (14,00 %) passt nicht zu DSFinV-K-Schlüssel 1", c.answer,
                        21);
    edit_fiscal_data();
    EXPECT_EQ(headless_keys_left(), 0u) << headless_screen_utf8();
    if (c.answer != 2) lines[1] = "Neu & Gut";
    EXPECT_EQ(read_data("FISKAL.SYS"), fiscal_file_of(lines));
  }
}
