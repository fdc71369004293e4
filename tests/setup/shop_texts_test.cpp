// The address, receipt-text and currency editors of BELVIN.SYS.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "setup/shop_texts.h"
#include "tests/setup/setup_fixture.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;
using namespace kasse::belvinan;

namespace {

// A BELVIN.SYS with a sale sequence and coded presets of its own, so that a save that lost
// any of them would show.
std::vector<std::string> shop_lines() {
  // Tests patch single entries of this list by index: 0 is the currency, 3 to 5 are the address
  // lines and 6 to 10 the receipt texts. The entries from 11 on belong to no form here and must
  // come back unchanged.
  return {"DM",    "1",        "-4",     "Laden Meier", "Hauptstr. 1", "12345 Stadt",
          "Danke", "Bis bald", "Text 3", "Text 4",      "Gute Fahrt",  "1031200000",
          "2",     "1.0",      "K",      "0.5",         "ST",          "2.0"};
}

std::string shop_file(const std::vector<std::string>& lines) {
  std::string out;
  // Unlike text_lines, this converts to code page 437, so expected contents can be written
  // readably and still match the file byte for byte.
  for (const std::string& line : lines) out += utf8_to_cp437(line) + "\r\n";
  return out;
}

class ShopTexts : public SetupScreen {
 protected:
  // The base fixture has to run first: it writes the PARAM.SYS that load_paths reads.
  void SetUp() override {
    SetupScreen::SetUp();
    load_paths();
    write_data("BELVIN.SYS", shop_file(shop_lines()));
  }
  std::string stored() const { return read_data("BELVIN.SYS"); }
};

TEST_F(ShopTexts, AddressScreen) {
  // Keys and checks are queued here and run in order once the editor called further down asks for
  // input. A check therefore sees the screen as the keys queued before it left it.
  headless_check([] {
    EXPECT_EQ(help_index, 4);
    EXPECT_EQ(trimmed_row(3), "Adresse 1:");
    // The dots mark the field being edited, 63 characters wide: 11 for the name plus 52 blanks.
    // The other fields show their text without dots.
    EXPECT_EQ(trimmed_row(4), "·Laden Meier" + std::string(52, ' ') + "·");
    EXPECT_EQ(trimmed_row(5), "Adresse 2:");
    EXPECT_EQ(trimmed_row(6), " Hauptstr. 1");
    EXPECT_EQ(trimmed_row(7), "Adresse 3:");
    EXPECT_EQ(trimmed_row(8), " 12345 Stadt");
    EXPECT_EQ(trimmed_row(9), "");
    EXPECT_EQ(headless_cursor_row(), 4);
    EXPECT_EQ(headless_cursor_column(), 2);
  });
  // The first ESC leaves the form for the save line, the second moves to "Nicht speichern", and CR
  // confirms it.
  headless_keys({keys::esc, keys::esc, keys::cr});
  edit_address_lines(3, 1);
  EXPECT_EQ(help_index, 0);
  EXPECT_EQ(stored(), shop_file(shop_lines()));
}

TEST_F(ShopTexts, ChangedAddressSavedOrNot) {
  struct Case {
    const char* what;
    int moves;  // Right presses on the save line
    bool saved;
  };
  for (const Case& c : {Case{"Speichern", 0, true}, Case{"Nicht speichern", 2, false}}) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh console and file, because the "Speichern" case has already changed
    // BELVIN.SYS.
    headless_start();
    start_toolkit();
    write_data("BELVIN.SYS", shop_file(shop_lines()));
    headless_key(keys::down);  // line 2
    // The cursor stands at the start of a newly entered field, so deleting to the end empties it.
    headless_key(keys::ctrl_end);
    type("Marktplatz 7");
    headless_key(keys::cr);  // line 3, changed and then left with ESC: not taken over
    headless_key(keys::ctrl_end);
    type("verworfen");
    headless_key(keys::esc);
    headless_check([] {
      EXPECT_EQ(trimmed_row(11), " Speichern  Wiederholen  Nicht speichern");
      EXPECT_EQ(headless_attribute(11, 2), attribute_selected);
    });
    for (int k = 0; k < c.moves; ++k) headless_key(keys::right);
    headless_key(keys::cr);
    edit_address_lines(3, 1);
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(trimmed_row(11), "");  // the save line is erased after the answer
    std::vector<std::string> expected = shop_lines();
    if (c.saved) expected[4] = "Marktplatz 7";
    EXPECT_EQ(stored(), shop_file(expected));
  }
}

TEST_F(ShopTexts, RepeatEditsTheSameLineAgainFromItsValue) {
  headless_keys({keys::cr});  // line 2
  type("XY");
  // ESC drops "XY", and "Wiederholen" returns to the field that was left, row 6, not to the first
  // one.
  headless_keys({keys::esc, keys::right, keys::cr});  // Wiederholen
  headless_check([] {
    EXPECT_EQ(headless_cursor_row(), 6);
    EXPECT_EQ(trimmed_row(6), "·Hauptstr. 1" + std::string(52, ' ') + "·");
    EXPECT_EQ(trimmed_row(11), "");
  });
  headless_key(keys::ctrl_end);
  type("Gasse 2");
  // Moving up takes the changed text over just as CR does, so "Gasse 2" is in the saved file.
  headless_keys({keys::up});
  headless_check([] { EXPECT_EQ(headless_cursor_row(), 4); });
  headless_keys({keys::esc, keys::cr});
  edit_address_lines(3, 1);
  std::vector<std::string> expected = shop_lines();
  expected[4] = "Gasse 2";
  EXPECT_EQ(stored(), shop_file(expected));
}

TEST_F(ShopTexts, TextMovementKeys) {
  struct Step {
    KeyCode key;
    int row;  // field row after the key
  };
  // Text k stands on row 2 + 2k.
  const Step steps[] = {
      {keys::page_down, 12}, {keys::down, 12}, {keys::cr, 12},  {keys::up, 10},
      {keys::page_up, 4},    {keys::up, 4},    {keys::down, 6}, {keys::cr, 8},
  };
  headless_check([] {
    EXPECT_EQ(trimmed_row(3), "Text 1:");
    EXPECT_EQ(trimmed_row(11), "Text 5:");
    EXPECT_EQ(trimmed_row(12), " Gute Fahrt");
    EXPECT_EQ(headless_cursor_row(), 4);
  });
  // A check after each key pins down its single move. At the first and last field the keys stay
  // put without a beep: row 12 is text 5 (2 + 2 * 5), and both Down and CR remain there.
  for (const Step& s : steps) {
    headless_key(s.key);
    headless_check([s] { EXPECT_EQ(headless_cursor_row(), s.row) << int(s.key.scan); });
  }
  headless_keys({keys::esc});
  // The save line stands three rows below the last field: 12 + 3 here, 8 + 3 for the address
  // lines.
  headless_check([] { EXPECT_EQ(trimmed_row(15), " Speichern  Wiederholen  Nicht speichern"); });
  headless_keys({keys::cr});
  edit_receipt_texts(3, 1);
  EXPECT_EQ(headless_beeps(), 0);
  EXPECT_EQ(stored(), shop_file(shop_lines()));
}

TEST_F(ShopTexts, TextsSavedAndLongLinesCut) {
  headless_key(keys::page_down);
  headless_key(keys::ctrl_end);
  type(std::string(64, 'x').c_str());  // the 64th is refused
  // Up takes over the 63 characters and goes to text 4, which is emptied and taken over by CR. ESC
  // then leaves text 5 without losing its earlier change.
  headless_keys({keys::up, keys::ctrl_end, keys::cr, keys::esc, keys::cr});
  edit_receipt_texts(3, 1);
  std::vector<std::string> expected = shop_lines();
  expected[10] = std::string(63, 'x');
  // An emptied text stays in the file as an empty line, so the entries after it keep their
  // positions.
  expected[9] = "";
  EXPECT_EQ(stored(), shop_file(expected));
  EXPECT_EQ(headless_beeps(), 1);
}

TEST_F(ShopTexts, MissingFileAsksForRetryAndEscEnds) {
  std::filesystem::remove(data_file("BELVIN.SYS"));
  headless_check([] {
    EXPECT_EQ(headless_text(24, 3, 35), "Grund-Dateien fehlen. Bitte anlegen");
    EXPECT_EQ(headless_text(25, 3, 29), "CR=wiederholen, ESC=abbrechen");
  });
  headless_key(keys::cr);
  // This check is used as an action: the first CR retries while the file is still missing, and the
  // file appears just before the second.
  headless_check([this] { write_data("BELVIN.SYS", shop_file(shop_lines())); });
  headless_key(keys::cr);  // loads now
  headless_check([] { EXPECT_EQ(trimmed_row(4), "·Laden Meier" + std::string(52, ' ') + "·"); });
  headless_keys({keys::esc, keys::right, keys::right, keys::cr});
  edit_address_lines(3, 1);
  EXPECT_EQ(headless_keys_left(), 0u);

  headless_start();
  start_toolkit();
  std::filesystem::remove(data_file("BELVIN.SYS"));
  // ESC at the message ends the editor before it draws a form, and no file is created.
  headless_key(keys::esc);
  edit_address_lines(3, 1);
  EXPECT_EQ(trimmed_row(3), "");
  EXPECT_FALSE(host_file_exists(data_file("BELVIN.SYS")));
  EXPECT_EQ(help_index, 0);
}

TEST_F(ShopTexts, FailedSaveRetried) {
  headless_keys({keys::ctrl_end});
  type("Neu");
  headless_keys({keys::esc});
  // Runs after the form has loaded. A directory in the file's place makes the write fail.
  headless_check([this] {
    std::filesystem::remove(data_file("BELVIN.SYS"));
    ASSERT_EQ(::mkdir(data_file("BELVIN.SYS").c_str(), 0755), 0);
  });
  headless_key(keys::cr);  // Speichern fails
  headless_check([this] {
    EXPECT_EQ(headless_text(24, 3, 45), "Fehler beim Schreiben auf C:/DATEN/BELVIN.SYS");
    // Removes the empty directory so that the next try can create the file, whose whole content
    // must then come from memory.
    std::filesystem::remove(data_file("BELVIN.SYS"));
  });
  headless_key(keys::cr);  // again
  edit_address_lines(3, 1);
  // The text of the field left with ESC was not taken over; everything else is as loaded.
  EXPECT_EQ(stored(), shop_file(shop_lines()));
}

// The currency: row 5, input column 12.
TEST_F(ShopTexts, CurrencyScreenAndSave) {
  headless_check([] {
    EXPECT_EQ(help_index, 5);
    EXPECT_EQ(trimmed_row(5), "Währung:  ·DM  ·");
  });
  headless_key(keys::ctrl_end);
  type("EUROS");  // the fifth letter is refused
  // With a single field, CR goes straight to the save line.
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(trimmed_row(5), "Währung:   EURO");
    EXPECT_EQ(trimmed_row(8), " Speichern  Wiederholen  Nicht speichern");
  });
  headless_key(keys::cr);
  edit_currency(5, 1);
  EXPECT_EQ(headless_beeps(), 1);
  // The answer keeps its confirmed attribute after the editor returns, whereas the address editor
  // erases its save line.
  EXPECT_EQ(headless_attribute(8, 2), attribute_confirmed);
  std::vector<std::string> expected = shop_lines();
  expected[0] = "EURO";
  EXPECT_EQ(stored(), shop_file(expected));
  EXPECT_EQ(help_index, 0);
}

TEST_F(ShopTexts, EmptyCurrencyRefused) {
  headless_keys({keys::ctrl_end, keys::cr});
  headless_check([] { EXPECT_EQ(headless_text(24, 3, 19), "Bitte Text eingeben"); });
  // Acknowledges the message; the field then shows the stored currency again instead of staying
  // empty.
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(trimmed_row(5), "Währung:  ·DM  ·"); });
  headless_keys({keys::ctrl_end});
  type("F");
  headless_keys({keys::cr, keys::cr});
  edit_currency(5, 1);
  std::vector<std::string> expected = shop_lines();
  expected[0] = "F";
  EXPECT_EQ(stored(), shop_file(expected));
}

TEST_F(ShopTexts, CurrencyRepeatNotSavedAndEsc) {
  type("X");
  headless_keys({keys::cr, keys::right, keys::cr});  // Wiederholen
  headless_check([] {
    EXPECT_EQ(trimmed_row(8), "");
    EXPECT_EQ(trimmed_row(5), "Währung:  ·DM  ·");  // from the stored currency again
  });
  type("Y");
  headless_keys({keys::cr, keys::esc, keys::cr});  // Nicht speichern
  edit_currency(5, 1);
  EXPECT_EQ(stored(), shop_file(shop_lines()));

  // ESC in the currency field ends the editor at once with no save line, unlike in the address
  // form. A further question would find no key left in the queue.
  type("Z");
  headless_key(keys::esc);
  edit_currency(5, 1);
  EXPECT_EQ(stored(), shop_file(shop_lines()));
  EXPECT_EQ(headless_keys_left(), 0u);
}

}  // namespace
