// The VAT-rate editor of MWST.SYS: keys 1 to 9 on rows 5 to 13, the rate at column 15.
#include <string>
#include <vector>

#include "fiscal/fiscal_settings.h"

#include "setup/vat_rates.h"
#include "tests/fiscal/fiscal_fixture.h"
#include "tests/fiscal/records_fixture.h"
#include "tests/setup/setup_fixture.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;
using namespace kasse::belvinan;

namespace {

// MWST.SYS holds ten 16-bit rates in hundredths, so 1400 is shown as 14.00 and 5 as 0.05. The
// tests queue keys and checks, let edit_vat_rates work through them, and compare the stored
// numbers with the expected ten.
class VatRates : public SetupScreen {
 protected:
  void SetUp() override {
    SetupScreen::SetUp();
    load_paths();
    write_data("MWST.SYS", vat_file({0, 1400, 700, 5, 0, 0, 0, 0, 0, 1600}));
  }
};

TEST_F(VatRates, Screen) {
  headless_check([] {
    EXPECT_EQ(help_index, 4);
    EXPECT_EQ(trimmed_row(3), "Schlüssel     Wert");
    // A rate of 0 is shown as 0.00 for key 0 but left blank for the keys that can be edited.
    EXPECT_EQ(trimmed_row(4), " 0             0.00");
    EXPECT_EQ(trimmed_row(5), " 1           ·14.00·");
    EXPECT_EQ(trimmed_row(6), " 2             7.00");
    EXPECT_EQ(trimmed_row(7), " 3             0.05");
    EXPECT_EQ(trimmed_row(8), " 4");  // no rate: only the key
    EXPECT_EQ(trimmed_row(13), " 9            16.00");
    EXPECT_EQ(trimmed_row(14), "");
    EXPECT_EQ(headless_cursor_row(), 5);
    EXPECT_EQ(headless_cursor_column(), 15);
  });
  headless_keys({keys::esc});
  headless_check([] {
    EXPECT_EQ(trimmed_row(5), " 1            14.00");
    EXPECT_EQ(trimmed_row(17), " Speichern  Wiederholen  Nicht speichern");
  });
  headless_keys({keys::right, keys::right, keys::cr});
  edit_vat_rates();
  EXPECT_EQ(help_index, 0);
  EXPECT_TRUE(headless_cursor_visible());
}

TEST_F(VatRates, EnteredRatesAndKeyZero) {
  // Key 0 is saved as 0 whatever MWST.SYS held there.
  write_data("MWST.SYS", vat_file({250, 1400, 700, 0, 0, 0, 0, 0, 0, 0}));
  headless_key(keys::ctrl_end);
  type("14,5");  // the comma is taken as a point
  headless_check([] { EXPECT_EQ(headless_text(5, 15, 4), "14.5"); });
  // Taking a rate over completes it to two places: 14.5 becomes 14.50 and is stored as 1450.
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(trimmed_row(5), " 1            14.50"); });
  headless_key(keys::ctrl_end);  // key 2 emptied: no rate
  headless_key(keys::down);
  headless_check([] { EXPECT_EQ(trimmed_row(6), " 2"); });
  // The field of key 3 is empty because its rate is 0, so .07 needs no Ctrl-End. Page Down takes
  // it over, to be stored as 7, on the way to key 9.
  type(".07");  // key 3
  headless_key(keys::page_down);
  headless_key(keys::ctrl_end);
  type("99.99");
  // ESC drops the 99.99, so key 9 stays 0 in the file.
  headless_keys({keys::esc, keys::cr});
  edit_vat_rates();
  EXPECT_EQ(read_data("MWST.SYS"), vat_file({0, 1450, 0, 7, 0, 0, 0, 0, 0, 0}));
}

TEST_F(VatRates, HundredIsOutOfRange) {
  headless_key(keys::ctrl_end);
  type("100");
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(headless_text(24, 3, 26), "Eingabe bitte von 0 bis 99"); });
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(trimmed_row(5), " 1           ·14.00·"); });
  // The refused 100 has given way to 14.00, which must be cleared first. Fractions above 99 are
  // still in range: 99.5 is stored as 9950.
  headless_key(keys::ctrl_end);
  type("99.5");
  headless_keys({keys::cr, keys::esc, keys::cr});
  edit_vat_rates();
  EXPECT_EQ(read_data("MWST.SYS"), vat_file({0, 9950, 700, 5, 0, 0, 0, 0, 0, 1600}));
}

TEST_F(VatRates, MovementKeys) {
  struct Step {
    KeyCode key;
    int row;
  };
  const Step steps[] = {{keys::up, 5},    {keys::cr, 6},  {keys::down, 7}, {keys::page_down, 13},
                        {keys::down, 13}, {keys::cr, 13}, {keys::up, 12},  {keys::page_up, 5}};
  for (const Step& s : steps) {
    headless_key(s.key);
    headless_check([s] { EXPECT_EQ(headless_cursor_row(), s.row) << int(s.key.scan); });
  }
  headless_keys({keys::esc, keys::cr});
  edit_vat_rates();
  EXPECT_EQ(headless_beeps(), 0);
  EXPECT_EQ(read_data("MWST.SYS"), vat_file({0, 1400, 700, 5, 0, 0, 0, 0, 0, 1600}));
}

TEST_F(VatRates, NotSavedAndRepeat) {
  const std::string before = read_data("MWST.SYS");
  headless_key(keys::ctrl_end);
  type("16");
  headless_keys({keys::cr, keys::esc, keys::right, keys::cr});  // Wiederholen at key 2
  // Wiederholen goes back to key 2, where ESC was pressed, with the 16.00 of key 1 kept in memory.
  headless_check([] {
    EXPECT_EQ(trimmed_row(17), "");
    EXPECT_EQ(headless_cursor_row(), 6);
    EXPECT_EQ(trimmed_row(5), " 1            16.00");
  });
  headless_keys({keys::esc, keys::esc, keys::cr});  // Nicht speichern
  edit_vat_rates();
  EXPECT_EQ(read_data("MWST.SYS"), before);

  // The rate changed in memory is replaced by the stored one at the next load.
  headless_start();
  start_toolkit();
  headless_check([] { EXPECT_EQ(trimmed_row(5), " 1           ·14.00·"); });
  // CR on Speichern writes back the rates just loaded; a leftover 16.00 would show in the file.
  headless_keys({keys::esc, keys::cr});
  edit_vat_rates();
  EXPECT_EQ(read_data("MWST.SYS"), before);
}

TEST_F(VatRates, ShortFileAsksForRetry) {
  write_data("MWST.SYS", vat_file({0, 1400, 700, 0, 0, 0, 0, 0, 0}) + bytes({0}));
  headless_check(
      [] { EXPECT_EQ(headless_text(24, 3, 39), "Fehler beim Lesen von C:/DATEN/MWST.SYS"); });
  headless_key(keys::cr);
  headless_check([this] { write_data("MWST.SYS", vat_file({0, 1400, 700, 0, 0, 0, 0, 0, 0, 0})); });
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(trimmed_row(6), " 2             7.00"); });
  headless_keys({keys::esc, keys::esc, keys::cr});
  edit_vat_rates();
  EXPECT_EQ(read_data("MWST.SYS"), vat_file({0, 1400, 700, 0, 0, 0, 0, 0, 0, 0}));
}

// A hand-edited rate outside the range, which every program refuses, is mended here: named,
// shown as no rate and entered again.
TEST_F(VatRates, RateOutsideTheRangeIsNamedAndEnteredAgain) {
  write_data("MWST.SYS", vat_file({0, 1400, 700, -10000, 0, 0, 0, 0, 0, 0}));
  headless_check([] {
    EXPECT_EQ(headless_text(24, 3, 66),
              "C:/DATEN/MWST.SYS: Satz -100.00 für Schlüssel 3 außerhalb 0.00 bis");
  });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(trimmed_row(7), " 3");
    EXPECT_EQ(trimmed_row(24), "");
  });
  headless_keys({keys::down, keys::down});
  type("7");
  headless_keys({keys::cr, keys::esc, keys::cr});
  edit_vat_rates();
  EXPECT_EQ(read_data("MWST.SYS"), vat_file({0, 1400, 700, 700, 0, 0, 0, 0, 0, 0}));
}

}  // namespace

// In the legal mode a save with receipts booked since the last closing asks first: "Nein" goes
// back to the form (left here unsaved), "Ja" saves. Without such receipts or with the mode off
// nothing is asked.
TEST_F(VatRates, SaveSinceTheLastClosingIsAskedFirst) {
  FiscalDefaultsAfter defaults_after;
  // Rates that fit the fiscal data's DSFinV-K keys before and after, so that only the closing
  // is asked about.
  const std::string before = vat_file({0, 1900, 700, 5, 550, 0, 0, 0, 0, 1600});
  for (const ClosingWarningCase& c : closing_warning_cases) {
    SCOPED_TRACE(c.name);
    write_data("MWST.SYS", before);
    ASSERT_TRUE(record_one_booked_receipt(c.closed));
    write_data("FISKAL.SYS", shop_fiscal_file(c.mode));
    ASSERT_TRUE(kasse::fiscal::load_fiscal_settings().ok());
    headless_key(keys::ctrl_end);
    type("16");
    headless_keys({keys::cr, keys::esc, keys::cr});  // "Speichern"
    answer_closing_warning(c.answer, 17);
    edit_vat_rates();
    EXPECT_EQ(headless_keys_left(), 0u) << headless_screen_utf8();
    EXPECT_EQ(read_data("MWST.SYS"),
              c.answer == 2 ? before : vat_file({0, 1600, 700, 5, 550, 0, 0, 0, 0, 1600}));
  }
}

// In the legal mode a rate that does not fit its key's DSFinV-K VAT key (the general rate of
// key 1 at 15 %) is named before the save and asked about: "Nein" goes back to the form (left
// here unsaved), "Ja" saves. With the mode off nothing is asked.
TEST_F(VatRates, RateThatDoesNotFitItsDsfinvkKeyIsAskedFirst) {
  FiscalDefaultsAfter defaults_after;
  const std::string before = vat_file({0, 1900, 700, 1070, 550, 0, 0, 0, 0, 1900});
  const std::string after = vat_file({0, 1500, 700, 1070, 550, 0, 0, 0, 0, 1900});
  struct Case {
    const char* name;
    bool mode;
    int answer;  // 0 nothing asked, 1 "Ja", 2 "Nein"
  } cases[] = {{"asked, Nein", true, 2}, {"asked, Ja", true, 1}, {"mode off", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_data("MWST.SYS", before);
    write_data("FISKAL.SYS", shop_fiscal_file(c.mode));
    ASSERT_TRUE(kasse::fiscal::load_fiscal_settings().ok());
    headless_key(keys::ctrl_end);
    type("15");
    headless_keys({keys::cr, keys::esc, keys::cr});  // "Speichern"
    answer_save_warning("MWST-Schlüssel 1 (15,00 %) passt nicht zu DSFinV-K-Schlüssel 1", c.answer,
                        17);
    edit_vat_rates();
    EXPECT_EQ(headless_keys_left(), 0u) << headless_screen_utf8();
    EXPECT_EQ(read_data("MWST.SYS"), c.answer == 2 ? before : after);
  }
}
