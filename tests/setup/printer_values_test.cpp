// The receipt format of BELVIN.SYS and the printer-values editor of DRUCK.SYS.
#include <string>
#include <vector>

#include "setup/printer_values.h"
#include "tests/setup/setup_fixture.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;
using namespace kasse::belvinan;

namespace {

// Scripts the receipt format editor and the printer values editor with queued keys and checks,
// calls the editor, and compares the data file with the expected bytes. The receipt format is one
// line of BELVIN.SYS: a positive number means lines per page, a negative one blank lines after a
// variable receipt, so this helper varies that line alone. DRUCK.SYS is a binary record; its tests
// start from the created record and patch a copy at the offsets they expect to change. Checks run
// inside the editor call, after the keys queued ahead of them.
std::string shop_file(const char* receipt_format) {
  return text_lines({"DM", "0", receipt_format, "Adresse 1", "Adresse 2", "Adresse 3", "Text 1",
                     "Text 2", "Text 3", "Text 4", "Text 5", "1111100000", "2", "1", "K", "0", "",
                     ""});
}

class ReceiptFormat : public SetupScreen {
 protected:
  void SetUp() override {
    SetupScreen::SetUp();
    load_paths();
  }
};

// The choice line "Bonformat: " on row 5: " Festes Format " from column 12, " Variables Format "
// from column 27.
inline constexpr int fixed_column = 13, variable_column = 28;

TEST_F(ReceiptFormat, OpensOnTheStoredFormat) {
  struct Case {
    const char* stored;
    int selected_column;
    const char* label_row;  // row 7 while the number is edited
  };
  // The sign is shown by the choice, not in the field: -5 opens on the variable format with a
  // plain 5.
  const Case cases[] = {
      {"36", fixed_column, "Anzahl der Zeilen pro Seite (1-72): ·36·"},
      {"-5", variable_column, "Anzahl der Leerzeilen am Ende des Bons (1-72): ·5 ·"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each row needs a fresh start, not least for the beep count, which is expected to be 1 in
    // both rows.
    headless_start();
    start_toolkit();
    write_data("BELVIN.SYS", shop_file(c.stored));
    headless_check([&] {
      EXPECT_EQ(help_index, 3);
      EXPECT_EQ(trimmed_row(5), "Bonformat:  Festes Format  Variables Format");
      EXPECT_EQ(headless_attribute(5, c.selected_column), attribute_selected);
    });
    headless_key(keys::esc);  // no ESC entry: a beep
    headless_key(keys::cr);
    headless_check([&] {
      EXPECT_EQ(help_index, 5);
      EXPECT_EQ(trimmed_row(7), c.label_row);
    });
    // CR takes the number, then two presses of Right pass "Wiederholen" and reach the last entry
    // of the save line.
    headless_keys({keys::cr, keys::right, keys::right, keys::cr});  // Nicht speichern
    edit_receipt_format(5, 1);
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(read_data("BELVIN.SYS"), shop_file(c.stored));
    EXPECT_EQ(help_index, 0);
  }
}

TEST_F(ReceiptFormat, SavedAsFixedOrVariable) {
  struct Case {
    const char* stored;
    std::vector<KeyCode> keys;
    const char* saved;
  };
  // In the first row Left picks the fixed format and the number is kept, so -5 becomes 5. In the
  // second, Right and a typed 72 give -72. The last row confirms everything and keeps its sign.
  const Case cases[] = {
      {"-5", {keys::left, keys::cr, keys::cr, keys::cr}, "5"},
      {"36",
       {keys::right, keys::cr, keys::ctrl_end, char_key('7'), char_key('2'), keys::cr, keys::cr},
       "-72"},
      {"36", {keys::cr, keys::ctrl_end, char_key('1'), keys::cr, keys::cr}, "1"},
      {"-72", {keys::cr, keys::cr, keys::cr}, "-72"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    headless_start();
    start_toolkit();
    write_data("BELVIN.SYS", shop_file(c.stored));
    for (KeyCode k : c.keys) headless_key(k);
    edit_receipt_format(5, 1);
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(read_data("BELVIN.SYS"), shop_file(c.saved));
  }
}

TEST_F(ReceiptFormat, NumbersOutsideOneToSeventyTwoAreRefused) {
  write_data("BELVIN.SYS", shop_file("36"));
  headless_key(keys::cr);
  // One below the range, one above it, and an emptied field, which is refused too.
  for (const char* wrong : {"0", "73", ""}) {
    headless_key(keys::ctrl_end);
    type(wrong);
    headless_key(keys::cr);
    headless_check([] { EXPECT_EQ(headless_text(24, 3, 26), "Eingabe bitte von 1 bis 72"); });
    // Dismisses the message; the field then opens with 36 and not with the refused input, so each
    // round empties it again.
    headless_key(keys::cr);
    headless_check([] { EXPECT_EQ(headless_text(7, 38, 2), "36"); });  // from the stored number
  }
  // A valid number after three refusals shows that the editor is still in the same field.
  headless_keys({keys::ctrl_end, char_key('9'), keys::cr, keys::cr});
  edit_receipt_format(5, 1);
  EXPECT_EQ(read_data("BELVIN.SYS"), shop_file("9"));
}

// The variable format stays selected after "Wiederholen" although the file still holds a positive
// number. ESC in the number field then ends the editor without reaching the save line.
TEST_F(ReceiptFormat, RepeatKeepsTheChoiceAndEscEnds) {
  write_data("BELVIN.SYS", shop_file("36"));
  headless_keys({keys::right, keys::cr, keys::cr, keys::right, keys::cr});  // Wiederholen
  headless_check([] {
    EXPECT_EQ(trimmed_row(7), "");
    EXPECT_EQ(trimmed_row(10), "");
    EXPECT_EQ(headless_attribute(5, variable_column), attribute_selected);
  });
  headless_keys({keys::cr, keys::esc});
  edit_receipt_format(5, 1);
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(read_data("BELVIN.SYS"), shop_file("36"));
}

// The printer values: table row t on screen row t + 2, value j at column 30 + 4j.
class PrinterValues : public SetupScreen {
 protected:
  // Every test starts from the same record, so one that saves no change can compare the file with
  // created_device_record() again.
  void SetUp() override {
    SetupScreen::SetUp();
    load_paths();
    write_data("DRUCK.SYS", created_device_record());
  }
};

// The label blank-padded to `width` columns, then the rest of the row.
std::string padded(const char* label, std::size_t width, const char* rest) {
  std::string row = label;
  // resize counts bytes, which equal columns for these ASCII labels; a label longer than the width
  // would be cut.
  row.resize(width, ' ');
  return row + rest;
}

std::string value_row(const char* label, const char* values) {
  // Label and "(ASCII)" fill 32 columns. Each value then takes four, a blank or field mark and
  // three right-aligned digits, so the first value's digits stand in columns 34 to 36.
  return padded(label, 25, "(ASCII)") + values;
}

TEST_F(PrinterValues, ScreenOfTheCreateValues) {
  headless_check([] {
    EXPECT_EQ(help_index, 4);
    // While edited, the number stands left-aligned between two marks; once the field is left it is
    // right-aligned without them, as the check after ESC shows.
    EXPECT_EQ(trimmed_row(3), padded("Zeilen pro Seite", 32, "·72 ·"));
    EXPECT_EQ(trimmed_row(4), padded("Linker Rand", 33, "  2"));
    EXPECT_EQ(trimmed_row(5), padded("Zeichen pro Zeile", 33, " 72"));
    EXPECT_EQ(trimmed_row(6), value_row("Neue Zeile", "  13  10   0   0"));
    EXPECT_EQ(trimmed_row(7), value_row("Fettdruck Anfang", "  27  69   0   0"));
    EXPECT_EQ(trimmed_row(8), value_row("Fettdruck Ende", "  27  70   0   0"));
    EXPECT_EQ(trimmed_row(9), value_row("Breite Schrift Anfang", "  14   0   0   0"));
    EXPECT_EQ(trimmed_row(10), value_row("Breite Schrift Ende", "  20   0   0   0"));
    EXPECT_EQ(trimmed_row(11), value_row("Schmale Schrift Anfang", "  15   0   0   0"));
    EXPECT_EQ(trimmed_row(12), value_row("Schmale Schrift Ende", "  18   0   0   0"));
    EXPECT_EQ(trimmed_row(13), value_row("Sonderzeichen Anfang", "   0   0   0   0"));
    EXPECT_EQ(trimmed_row(14), value_row("Sonderzeichen Ende", "   0   0   0   0"));
    EXPECT_EQ(trimmed_row(15), std::string(79, '.'));
    EXPECT_EQ(headless_cursor_row(), 3);
    EXPECT_EQ(headless_cursor_column(), 34);
  });
  // ESC leaves the whole table, not just one field, and goes on to the character set on row 16.
  headless_key(keys::esc);
  headless_check([] {
    EXPECT_EQ(trimmed_row(3), padded("Zeilen pro Seite", 33, " 72"));
    EXPECT_EQ(trimmed_row(16), "Zeichensatz:  IBM  Epson");
    EXPECT_EQ(headless_attribute(16, 15), attribute_selected);
  });
  headless_keys({keys::cr});
  headless_check([] { EXPECT_EQ(trimmed_row(20), " Speichern  Wiederholen  Nicht speichern"); });
  headless_keys({keys::cr});
  edit_printer_values();
  // Saving unchanged values must reproduce the record byte for byte.
  EXPECT_EQ(read_data("DRUCK.SYS"), created_device_record());
  EXPECT_EQ(help_index, 0);
  EXPECT_TRUE(headless_cursor_visible());
}

TEST_F(PrinterValues, MovementKeys) {
  struct Step {
    KeyCode key;
    int row, column;  // where the next field stands
  };
  // One continuous walk: each step starts where the one before ended. CR goes through the values
  // of a row and then to the next row, but from the last value of row 14 back to its first. Down
  // from the second value of row 7 lands on the first of row 8.
  const Step steps[] = {
      {keys::up, 3, 34},  {keys::cr, 4, 34},      {keys::down, 5, 34},       {keys::cr, 6, 34},
      {keys::cr, 6, 38},  {keys::cr, 6, 42},      {keys::cr, 6, 46},         {keys::cr, 7, 34},
      {keys::cr, 7, 38},  {keys::down, 8, 34},    {keys::page_down, 14, 34}, {keys::down, 14, 34},
      {keys::cr, 14, 38}, {keys::cr, 14, 42},     {keys::cr, 14, 46},        {keys::cr, 14, 34},
      {keys::up, 13, 34}, {keys::page_up, 3, 34},
  };
  for (const Step& s : steps) {
    headless_key(s.key);
    // Captured by value, since the checks run only in edit_printer_values, after this loop has
    // ended.
    headless_check([s] {
      EXPECT_EQ(headless_cursor_row(), s.row) << int(s.key.scan);
      EXPECT_EQ(headless_cursor_column(), s.column) << int(s.key.scan);
    });
  }
  headless_keys({keys::esc, keys::cr, keys::cr});
  edit_printer_values();
  // Up on the first row and Down on the last stay put without a beep.
  EXPECT_EQ(headless_beeps(), 0);
  EXPECT_EQ(read_data("DRUCK.SYS"), created_device_record());
}

TEST_F(PrinterValues, EditedValuesAndASequenceWithAZero) {
  // Lines 66, margin 0, then "Neue Zeile" as 27, 0, 69, 0; Epson.
  headless_key(keys::ctrl_end);
  type("66");
  headless_key(keys::cr);
  headless_key(keys::ctrl_end);
  type("0");
  // The first CR takes the margin, the second passes "Zeichen pro Zeile" unchanged and reaches row
  // 6.
  headless_keys({keys::cr, keys::cr});
  for (const char* code : {"27", "0", "69", "0"}) {
    headless_key(keys::ctrl_end);
    type(code);
    headless_key(keys::cr);
  }
  headless_keys({keys::esc, keys::right, keys::cr, keys::cr});
  edit_printer_values();
  std::string expected = created_device_record();
  expected.replace(0, 2, le16(66));
  expected.replace(2, 2, le16(0));
  // Sequences start at offset 6 with 5 bytes each, so index 1 covers bytes 11 to 15: the four
  // typed values and a closing 0.
  expected.replace(6 + 5 * 1, 5, bytes({27, 0, 69, 0, 0}));
  // The second entry of the character set choice is stored as 2 in the two bytes at offset 56.
  expected.replace(56, 2, le16(2));
  EXPECT_EQ(escaped(read_data("DRUCK.SYS")), escaped(expected));

  // Opened again, the sequence ends at its first 0 byte.
  headless_start();
  start_toolkit();
  headless_check([] {
    EXPECT_EQ(trimmed_row(3), padded("Zeilen pro Seite", 32, "·66 ·"));
    EXPECT_EQ(trimmed_row(6), value_row("Neue Zeile", "  27   0   0   0"));
    EXPECT_EQ(trimmed_row(16), "");
  });
  headless_keys({keys::esc});
  headless_check([] { EXPECT_EQ(headless_attribute(16, 20), attribute_selected); });  // Epson
  // CR takes the character set; on the save line ESC moves to "Nicht speichern" and CR confirms
  // it.
  headless_keys({keys::cr, keys::esc, keys::cr});
  edit_printer_values();
  // The file still holds the 69 behind the 0, although the form showed 0 there, because this pass
  // did not save.
  EXPECT_EQ(read_data("DRUCK.SYS"), expected);
}

TEST_F(PrinterValues, RangesOfTheValues) {
  struct Case {
    // 0 is the page length itself, 1 the left margin and 3 the first value of "Neue Zeile".
    int downs;  // rows below "Zeilen pro Seite"
    const char* typed;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {0, "0", "Eingabe bitte von 1 bis 255"},  // a page has at least one line
      {0, "256", "Eingabe bitte von 1 bis 255"}, {0, "255", nullptr},
      {1, "256", "Eingabe bitte von 0 bis 255"}, {1, "0", nullptr},
      {3, "999", "Eingabe bitte von 0 bis 255"}, {3, "255", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.downs) + " " + c.typed);
    headless_start();
    start_toolkit();
    for (int k = 0; k < c.downs; ++k) headless_key(keys::down);
    headless_key(keys::ctrl_end);
    type(c.typed);
    headless_key(keys::cr);
    // Only a refused value brings a message, and that needs one more CR before the table can be
    // left.
    if (c.message) {
      headless_check([&] { EXPECT_EQ(headless_text(24, 3, 27), c.message); });
      headless_key(keys::cr);
    }
    // Ends without saving, so the record stays unchanged even for the accepted values.
    headless_keys({keys::esc, keys::cr, keys::right, keys::right, keys::cr});
    edit_printer_values();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(read_data("DRUCK.SYS"), created_device_record());
  }
}

TEST_F(PrinterValues, EscDiscardsTheFieldAndNotSavingLeavesTheFile) {
  // The typed 50 is never confirmed with CR, so ESC brings back 72.
  headless_key(keys::ctrl_end);
  type("50");
  headless_key(keys::esc);
  headless_check([] { EXPECT_EQ(trimmed_row(3), padded("Zeilen pro Seite", 33, " 72")); });
  headless_keys({keys::right, keys::cr});  // Epson, in memory
  headless_keys({keys::right, keys::right, keys::cr});
  edit_printer_values();
  EXPECT_EQ(read_data("DRUCK.SYS"), created_device_record());
}

TEST_F(PrinterValues, RepeatContinuesAtTheSameValueWithTheChangesKept) {
  // Three Downs lead from row 3 to row 6, and CR moves on from its first value to the second.
  headless_keys({keys::down, keys::down, keys::down, keys::cr});  // row 6, value 2
  headless_key(keys::ctrl_end);
  type("12");
  headless_keys({keys::cr, keys::esc, keys::cr, keys::right, keys::cr});  // Wiederholen
  // The cursor returns to the third value, where ESC left the table, and the 12 already confirmed
  // is still there. The character set and save line wait until the table is left again.
  headless_check([] {
    EXPECT_EQ(headless_cursor_row(), 6);
    EXPECT_EQ(headless_cursor_column(), 42);
    EXPECT_EQ(trimmed_row(20), "");
    EXPECT_EQ(trimmed_row(6), value_row("Neue Zeile", "  13  12·0  ·  0"));
  });
  headless_keys({keys::esc, keys::cr, keys::cr});
  edit_printer_values();
  std::string expected = created_device_record();
  // Offset 6 + 5 + 1 = 12 is the second byte of the "Neue Zeile" sequence.
  expected[6 + 5 + 1] = 12;
  EXPECT_EQ(escaped(read_data("DRUCK.SYS")), escaped(expected));
}

TEST_F(PrinterValues, ShortFileAsksForRetry) {
  // A record cut to 63 bytes is reported as a read error rather than shown in part.
  write_data("DRUCK.SYS", created_device_record().substr(0, 63));
  headless_check(
      [] { EXPECT_EQ(headless_text(24, 3, 40), "Fehler beim Lesen von C:/DATEN/DRUCK.SYS"); });
  headless_key(keys::esc);
  edit_printer_values();
  // Giving up leaves no form on the screen and the short file as it was.
  EXPECT_EQ(trimmed_row(3), "");
  EXPECT_EQ(read_data("DRUCK.SYS"), created_device_record().substr(0, 63));
  EXPECT_TRUE(headless_cursor_visible());
  EXPECT_EQ(help_index, 0);
}

}  // namespace
