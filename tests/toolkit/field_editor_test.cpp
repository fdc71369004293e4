#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;

namespace {

using FieldEditor = ToolkitScreen;

// "Menge " at row 10, column 5: the field starts in column 13, its markers stand in 12 and 13 + length.
field_descriptor make_field(int type, int length, const char* initial) {
  field_descriptor field{};
  std::strcpy(field.label, "Menge ");
  std::strcpy(field.initial, initial);
  field.row = 10;
  field.label_column = 5;
  field.input_column = -1;
  field.type = type;
  field.length = length;
  return field;
}

TEST_F(FieldEditor, ShowsTheFieldBetweenMarkersAndOverwrites) {
  field_descriptor field = make_field(20, 5, "12");
  headless_check([] {
    EXPECT_EQ(headless_text(10, 5, 14), "Menge  ·12   ·");
    EXPECT_EQ(headless_cursor_row(), 10);
    EXPECT_EQ(headless_cursor_column(), 13);
    EXPECT_TRUE(headless_cursor_visible());
  });
  headless_key(keys::end);
  headless_check([] { EXPECT_EQ(headless_cursor_column(), 15); });  // behind the 2
  headless_key(keys::left);
  headless_key(keys::left);
  headless_type("3");
  headless_check([] {
    EXPECT_EQ(headless_text(10, 13, 5), "32   ");
    EXPECT_EQ(headless_cursor_column(), 14);
  });
  headless_key(keys::cr);
  EXPECT_EQ(edit_field(field), 0);
  EXPECT_EQ(std::string(field.text), "32");
  EXPECT_EQ(field.input_column, 13);  // computed and stored back
  EXPECT_EQ(key_char, 13);
  EXPECT_EQ(headless_text(10, 5, 14), "Menge   32    ");  // markers gone, the text stays
  EXPECT_EQ(headless_beeps(), 0);
  EXPECT_FALSE(headless_cursor_visible());
}

TEST_F(FieldEditor, EscapeKeepsTheEditedTextAndTheInitialTextIsCut) {
  field_descriptor field = make_field(1, 4, "123456789");
  field.input_column = 30;  // given: kept as it is
  headless_check([] { EXPECT_EQ(headless_text(10, 29, 6), "·1234·"); });
  headless_key(keys::right);
  headless_type("x");
  headless_key(keys::esc);
  edit_field(field);
  EXPECT_EQ(key_char, 27);
  EXPECT_EQ(std::string(field.text), "1x34");
  EXPECT_EQ(field.input_column, 30);
  EXPECT_EQ(std::string(field.initial), "123456789");  // the initial text is not touched
}

TEST_F(FieldEditor, CharactersAcceptedByType) {
  struct Case {
    int type;
    const char* before;  // typed first, accepted
    int ch;
    int stored;  // 0: refused with a beep
  } cases[] = {
      {20, "", '5', '5'},     {20, "", '-', 0},       {20, "", '.', 0},     {20, "", 'a', 0},
      {-20, "1", '9', '9'},   {21, "1", '-', '-'},    {21, "", '.', 0},
      {50, "", '-', '-'},     {50, "1", '-', 0},      {50, "", '.', 0},
      {51, "1", '.', '.'},    {51, "", '-', '-'},     {51, "1", '-', 0},    {51, "1", ',', 0},
      {52, "1", ',', '.'},    {-52, "", '-', '-'},    {-52, "12", ',', '.'},
      {31, "1", '.', '.'},    {31, "", '.', '.'},     {31, "1", ',', 0},    {31, "", '-', 0},
      {32, "1", ',', '.'},    {-32, "1", '.', '.'},   {32, "", '?', 0},
      {-132, "", '=', '='},   {-132, "1", '=', 0},    {-132, "1", ',', '.'},
      {-120, "", '=', '='},   {-120, "1", '=', 0},    {-120, "", '5', '5'},
      {40, "", '?', '?'},     {40, "1", '?', 0},      {40, "", '.', 0},
      {41, "", '?', '?'},     {41, "1", '.', '.'},    {41, "1", ',', 0},    {41, "1", '?', 0},
      {42, "1", ',', '.'},    {42, "", '?', '?'},     {42, "", '-', 0},
      {10, "", '\\', '\\'},   {10, "", ' ', 0},       {10, "", 225, 225},   {10, "", 132, 0},
      {10, "", '-', '-'},     {10, "", ':', 0},       {10, "", '+', 0},     {10, "", '.', 0},
      {10, "", 'Z', 'Z'},     {10, "", '7', '7'},     {10, "", '_', '_'},
      {11, "", '\\', 0},      {11, "", '+', '+'},     {11, "", '?', '?'},   {11, "a", '+', 0},
      {11, "a", '?', 0},      {11, "a", '$', '$'},
      {1, "", 132, 132},      {1, "", ' ', ' '},      {1, "", '\\', 0},     {1, "", '~', 0},
      {1, "", '?', '?'},      {1, "", '"', '"'},      {1, "", 130, 0},      {1, "", '=', '='},
      {-1, "a", 154, 154},    {-101, "", '=', '='},   {-101, "a", '=', '='},  // '=' is class 5
      {-101, "", '^', 0},
      {2, "", 148, 148},      {2, "", '1', '1'},      {2, "", ' ', 0},      {2, "", '-', 0},
      {3, "", '1', 0},        {3, "", 225, 225},      {3, "", 'q', 'q'},
      {4, "", 132, 0},        {4, "", 'Z', 'Z'},      {4, "", 225, 0},
      {9, "", '~', '~'},      {9, "", 250, 250},      {9, "", 254, 254},    {9, "", 255, 0},
      {9, "", 9, 0},          {9, "", ' ', ' '},
      {0, "", 'a', 0},        {5, "", 'a', 0},        {12, "", 'a', 0},     {22, "", '1', 0},
      {60, "", '1', 0},       {100, "", '1', 0},      {-100, "", '=', 0},
      // Ctrl+C, Ctrl+\ and Ctrl+Z are the characters 3, 28 and 26, which no field takes.
      {1, "a", 3, 0},         {9, "", 3, 0},          {10, "", 28, 0},      {20, "1", 3, 0},
      {2, "", 26, 0},         {-52, "1", 28, 0},      {42, "", 3, 0},
  };
  for (const Case& c : cases) {
    headless_start();
    start_toolkit();
    field_descriptor field = make_field(c.type, 5, "");
    headless_type(c.before);
    headless_key(KeyCode{static_cast<std::uint8_t>(c.ch), scan_code_of_char(static_cast<std::uint8_t>(c.ch))});
    headless_key(keys::cr);
    edit_field(field);
    std::string want = c.before;
    if (c.stored) want += static_cast<char>(c.stored);
    std::string name = "type " + std::to_string(c.type) + " after \"" + c.before + "\" code " +
                       std::to_string(c.ch);
    EXPECT_EQ(headless_row(10).substr(12, want.size()), want) << name;  // shown as stored
    while (!want.empty() && want.back() == ' ') want.pop_back();
    EXPECT_EQ(std::string(field.text), want) << name;
    EXPECT_EQ(headless_beeps(), c.stored ? 0 : 1) << name;
  }
}

// A character that the code page lacks (the terminal's "€") is refused with a beep in every
// field, whatever it accepts, and the field keeps what was typed.
TEST_F(FieldEditor, AForeignCharacterIsRefusedInEveryField) {
  for (int type : {1, -1, 2, 3, 4, 9, 10, 11, 20, 21, 31, 32, 40, 41, 42, 50, 51, -52, -132}) {
    headless_start();
    start_toolkit();
    field_descriptor field = make_field(type, 5, "");
    const char* typed = type >= 20 || type <= -20 ? "1" : "a";  // what the field takes
    headless_type(typed);
    headless_key(keys::foreign_character);
    headless_key(keys::cr);
    edit_field(field);
    EXPECT_EQ(std::string(field.text), typed) << "type " << type;
    EXPECT_EQ(headless_text(10, 13, 5), std::string(typed) + "    ") << "type " << type;
    EXPECT_EQ(headless_beeps(), 1) << "type " << type;
  }
}

TEST_F(FieldEditor, VerticalKeysEndOnlyFieldsOfAForm) {
  for (KeyCode key : {keys::up, keys::page_up, keys::down, keys::page_down}) {
    field_descriptor form_field = make_field(-1, 5, "ab");
    headless_key(key);
    edit_field(form_field);
    EXPECT_EQ(key_char, 0);
    EXPECT_EQ(key_scan, key.scan);
    EXPECT_EQ(std::string(form_field.text), "ab");

    field_descriptor single = make_field(1, 5, "ab");
    headless_key(key);
    headless_key(keys::cr);
    edit_field(single);
    EXPECT_EQ(key_char, 13);
  }
  EXPECT_EQ(headless_beeps(), 4);
  field_descriptor zero_type = make_field(0, 3, "");
  headless_key(keys::down);
  edit_field(zero_type);
  EXPECT_EQ(key_scan, 80);
}

struct EditCase {
  const char* name;
  const char* initial;
  std::initializer_list<KeyCode> keys;
  const char* shown;  // the 5 field columns just before CR
  const char* result;
  int cursor;  // field position at that point
  int beeps;
};

TEST_F(FieldEditor, EditingKeysAtTheEdges) {
  const EditCase cases[] = {
      {"Left at position 0", "abcde", {keys::left}, "abcde", "abcde", 0, 1},
      {"Right up to the end", "abc", {keys::right, keys::right, keys::right, keys::right, keys::right, keys::right},
       "abc  ", "abc", 5, 1},
      {"End on a full field", "abcde", {keys::end}, "abcde", "abcde", 5, 0},
      {"End on an empty field", "", {keys::right, keys::end}, "     ", "", 0, 0},
      {"typing fills the field", "", {char_key('v'), char_key('w'), char_key('x'), char_key('y'), char_key('z'), char_key('!')},
       "vwxyz", "vwxyz", 5, 1},
      {"Ins in the middle", "abcde", {keys::right, keys::insert}, "a bcd", "a bcd", 1, 0},
      {"Ins at position 0", "abcde", {keys::insert, char_key('x')}, "xabcd", "xabcd", 1, 0},
      {"Ins at the last position", "abcde", {keys::end, keys::left, keys::insert}, "abcde", "abcde", 4, 1},
      {"Ins behind the field", "abcde", {keys::end, keys::insert}, "abcde", "abcde", 5, 1},
      {"Del at position 0", "abcde", {keys::del}, "bcde ", "bcde", 0, 0},
      {"Del at the last position", "abcde", {keys::end, keys::left, keys::del}, "abcd ", "abcd", 4, 0},
      {"Del behind the field", "abcde", {keys::end, keys::del}, "abcde", "abcde", 5, 1},
      {"Ctrl+End from position 2", "abcde", {keys::right, keys::right, keys::ctrl_end}, "ab   ", "ab", 2, 0},
      {"Ctrl+End behind the field", "abcde", {keys::end, keys::ctrl_end}, "abcde", "abcde", 5, 1},
      {"Backspace at position 0", "abcde", {keys::backspace}, "abcde", "abcde", 0, 1},
      {"Backspace at position 3", "abcde", {keys::right, keys::right, keys::right, keys::backspace}, "abde ", "abde", 2, 0},
      {"Backspace behind a full field", "abcde", {keys::end, keys::backspace}, "abcd ", "abcd", 4, 0},
      {"Del inside keeps inner blanks", "a b c", {keys::del}, " b c ", " b c", 0, 0},
      {"other extended keys", "ab", {keys::home, keys::f2, keys::f10}, "ab   ", "ab", 0, 3},
  };
  for (const EditCase& c : cases) {
    headless_start();
    start_toolkit();
    field_descriptor field = make_field(1, 5, c.initial);
    headless_keys(c.keys);
    headless_check([&] {
      EXPECT_EQ(headless_text(10, 13, 5), c.shown) << c.name;
      EXPECT_EQ(headless_cursor_column(), 13 + c.cursor) << c.name;
      EXPECT_EQ(headless_text(10, 12, 1), "·") << c.name;
      EXPECT_EQ(headless_text(10, 18, 1), "·") << c.name;
    });
    headless_key(keys::cr);
    edit_field(field);
    EXPECT_EQ(std::string(field.text), c.result) << c.name;
    EXPECT_EQ(headless_beeps(), c.beeps) << c.name;
    EXPECT_EQ(key_char, 13) << c.name;
  }
}

TEST_F(FieldEditor, HelpLineAndTypedAheadKeys) {
  help_index = 5;
  field_descriptor field = make_field(20, 3, "");
  headless_type_ahead(char_key('9'));  // typed before the question: discarded
  headless_key(keys::f1);
  headless_check([] {
    EXPECT_NE(headless_text(25, 1, 78).find("ESC = Abbrechen/Zurück"), std::string::npos);
    EXPECT_EQ(headless_cursor_column(), 13);
  });
  headless_type("4");
  headless_check([] {
    EXPECT_TRUE(row_blank(25));
    EXPECT_EQ(headless_cursor_row(), 10);  // back in the field
    EXPECT_EQ(headless_cursor_column(), 14);
  });
  headless_key(keys::cr);
  edit_field(field);
  EXPECT_EQ(std::string(field.text), "4");
}

TEST_F(FieldEditor, EditSharedFillsTheSharedField) {
  headless_check([] { EXPECT_EQ(headless_text(3, 1, 10), "Preis: ·1."); });
  headless_type(",5");
  headless_key(keys::cr);
  EXPECT_EQ(edit_shared("Preis:", "1.99", 3, 1, 9, 8, 32), 0);
  EXPECT_EQ(std::string(shared_field.text), ".599");
  EXPECT_EQ(std::string(shared_field.label), "Preis:");
  EXPECT_EQ(std::string(shared_field.initial), "1.99");
  EXPECT_EQ(shared_field.row, 3);
  EXPECT_EQ(shared_field.input_column, 9);
  EXPECT_EQ(shared_field.length, 8);
  EXPECT_EQ(shared_field.type, 32);

  start_toolkit();
  EXPECT_EQ(std::string(shared_field.text), "");
  EXPECT_EQ(shared_field.length, 0);
}

// ---- Ranged input ----

TEST_F(FieldEditor, InputInRangeShowsTheRangeAndAsksAgain) {
  field_descriptor field = make_field(20, 3, "1");
  headless_check([] {
    EXPECT_EQ(headless_text(10, 5, 20), "Menge (1-72): ·1  · ");
    EXPECT_EQ(headless_cursor_column(), 20);
  });
  headless_type("0");
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(headless_text(24, 1, 30), "  Eingabe bitte von 1 bis 72  ");
    EXPECT_TRUE(cells_have_attribute(24, 1, 30, 112));
  });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(headless_text(10, 5, 20), "Menge (1-72): ·1  · ");  // from the initial text again
    EXPECT_TRUE(row_blank(24));
  });
  headless_type("72");
  headless_key(keys::cr);
  EXPECT_EQ(input_in_range(field, 1, 72), 0);
  EXPECT_EQ(std::string(field.text), "72");
  EXPECT_EQ(std::string(field.label), "Menge (1-72):");
  EXPECT_EQ(headless_beeps(), 1);
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(FieldEditor, InputInRangeResults) {
  struct Case {
    const char* name;
    int type;
    const char* typed;
    KeyCode end;
    long low, high;
    int result;
    int messages;  // refused inputs before the final one
  } cases[] = {
      {"question mark", 40, "?", keys::cr, 1, 31, -1, 0},
      {"escape", 20, "5", keys::esc, 1, 3, 1, 0},
      {"escape with a wrong value", 20, "999", keys::esc, 1, 3, 1, 0},
      {"lower limit", 50, "-5", keys::cr, -5, 5, 0, 0},
      {"below a negative limit", 50, "-6", keys::cr, -5, 5, 0, 1},
      {"only the whole part counts", 32, "12.99", keys::cr, 0, 12, 0, 0},
      {"empty text is 0", 20, "", keys::cr, 0, 10, 0, 0},
      {"empty text below 1", 20, "", keys::cr, 1, 10, 0, 1},
      {"beyond 32 bits", 20, "4294967297", keys::cr, 0, 100, 0, 1},
  };
  for (const Case& c : cases) {
    headless_start();
    start_toolkit();
    field_descriptor field = make_field(c.type, 12, "");
    headless_type(c.typed);
    headless_key(c.end);
    for (int k = 0; k < c.messages; ++k) {
      headless_check([&] {
        std::string want = "Eingabe bitte von " + std::to_string(c.low) + " bis " + std::to_string(c.high);
        EXPECT_EQ(headless_text(24, 3, static_cast<int>(want.size())), want) << c.name;
      });
      headless_key(keys::cr);
      headless_type(c.low < 0 ? "-5" : "1");  // an accepted value ends it
      headless_key(keys::cr);
    }
    EXPECT_EQ(input_in_range(field, c.low, c.high), c.result) << c.name;
    EXPECT_EQ(headless_keys_left(), 0u) << c.name;
  }
}

TEST_F(FieldEditor, InputInRangeWithoutALabel) {
  field_descriptor field = make_field(20, 3, "");
  field.label[0] = 0;
  field.input_column = 2;
  headless_type("7");
  headless_key(keys::cr);
  EXPECT_EQ(input_in_range(field, 1, 9), 0);
  EXPECT_EQ(std::string(field.label), "");
  EXPECT_EQ(headless_text(10, 1, 5), " 7   ");  // the markers are blank again
}

TEST_F(FieldEditor, InputInRangeCutsALabelWithoutRoom) {
  field_descriptor field = make_field(20, 3, "");
  std::memset(field.label, 'L', 75);
  field.label[75] = 0;
  field.input_column = 2;
  field.row = 12;
  headless_type("1");
  headless_key(keys::cr);
  EXPECT_EQ(input_in_range(field, 1, 9), 0);
  EXPECT_EQ(std::string(field.label), std::string(75, 'L') + "(1-9)");
}

TEST(FormatRange, Texts) {
  char out[26];
  EXPECT_EQ(std::string(format_range(1, 999, out)), "(1-999)");
  EXPECT_EQ(std::string(format_range(-5, 5, out)), "(-5-5)");
  EXPECT_EQ(std::string(format_range(-21400000, 21400000, out)), "(-21400000-21400000)");
  EXPECT_EQ(std::string(format_range(INT32_MIN, INT32_MAX, out)), "(-2147483648-2147483647)");
  EXPECT_EQ(format_range(0, 0, out), out);
}

TEST(ContainsBlank, DirectoryNames) {
  EXPECT_EQ(contains_blank("C:/DATEN/"), 0);
  EXPECT_EQ(contains_blank(""), 0);
  EXPECT_EQ(contains_blank("C:/MEINE DATEN/"), 3);
  EXPECT_EQ(contains_blank(" "), error_blank);
}

}  // namespace
