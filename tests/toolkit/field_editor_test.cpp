/*
 * Drives the field editor with scripted keys on a headless screen. A test queues keys and checks
 * first and then calls edit_field, edit_shared or input_in_range; the queued checks run inside
 * that call, at their place between the keys. What follows the call looks at the stored text, the
 * ending key, the beeps and the screen left behind. The table tests restart the screen and the
 * toolkit for each row, so that a row's beeps and keys are counted alone. Two plain tests at the
 * end need no screen.
 */
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;

namespace {

using FieldEditor = ToolkitScreen;
using K = FieldKind;

// A field type as the tables' messages name it: its kind's code, "form", "=".
std::string describe(FieldType type) {
  // Tells rows of the same kind apart in a failure message: kind 3 with both flags set reads "3
  // form =".
  std::string text = std::to_string(static_cast<int>(type.kind));
  if (type.in_form) text += " form";
  if (type.equals_first) text += " =";
  return text;
}

// "Menge " at row 10, column 5: the field starts in column 13, its markers stand in 12 and 13 + length.
field_descriptor make_field(FieldType type, int length, const char* initial) {
  // Zeroed first, so that members not set below, such as the text, start out empty.
  field_descriptor field{};
  std::strcpy(field.label, "Menge ");
  std::strcpy(field.initial, initial);
  field.row = 10;
  field.label_column = 5;
  // -1 lets the editor find the column: the label fills 5 to 10, 11 stays blank, the marker stands
  // in 12 and the text starts in 13.
  field.input_column = -1;
  field.type = type;
  field.length = length;
  return field;
}

TEST_F(FieldEditor, ShowsTheFieldBetweenMarkersAndOverwrites) {
  field_descriptor field = make_field(K::digits, 5, "12");
  // Queued ahead of the first key, so it sees the field as it is first drawn, with the cursor on
  // the first character and not behind the initial text.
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
  // Two steps left from 15 lead to 13, where the 3 replaces the 1 instead of pushing it on: "12"
  // becomes "32".
  headless_type("3");
  headless_check([] {
    EXPECT_EQ(headless_text(10, 13, 5), "32   ");
    EXPECT_EQ(headless_cursor_column(), 14);
  });
  headless_key(keys::cr);
  EXPECT_EQ(edit_field(field), 0);
  // The three blanks that fill the field on the screen are not part of the result.
  EXPECT_EQ(std::string(field.text), "32");
  EXPECT_EQ(field.input_column, 13);  // computed and stored back
  EXPECT_EQ(key_char, 13);
  EXPECT_EQ(headless_text(10, 5, 14), "Menge   32    ");  // markers gone, the text stays
  EXPECT_EQ(headless_beeps(), 0);
  EXPECT_FALSE(headless_cursor_visible());
}

TEST_F(FieldEditor, EscapeKeepsTheEditedTextAndTheInitialTextIsCut) {
  field_descriptor field = make_field(K::text, 4, "123456789");
  field.input_column = 30;  // given: kept as it is
  // With length 4 the markers stand in 29 and 34, and only the first four of the nine initial
  // characters fit between them.
  headless_check([] { EXPECT_EQ(headless_text(10, 29, 6), "·1234·"); });
  // Right moves to position 1, so the x replaces the 2. Escape does not bring the initial text
  // back; a caller learns of it from key_char, here 27.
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
    FieldType type;
    const char* before;  // typed first, accepted
    // A character code, not a position in a string. Codes above 127 are tested one by one because
    // the kinds differ on them: path takes 225 but refuses 132.
    int ch;
    // May differ from ch: the kinds that accept a comma store it as a point, so ',' after "1"
    // gives "1.".
    int stored;  // 0: refused with a beep
  } cases[] = {
      {K::digits, "", '5', '5'},
      {K::digits, "", '-', 0},
      {K::digits, "", '.', 0},
      {K::digits, "", 'a', 0},
      {form_field(K::digits), "1", '9', '9'},
      {K::digits_dash, "1", '-', '-'},
      {K::digits_dash, "", '.', 0},
      {K::signed_digits, "", '-', '-'},
      {K::signed_digits, "1", '-', 0},
      {K::signed_digits, "", '.', 0},
      {K::signed_decimal, "1", '.', '.'},
      {K::signed_decimal, "", '-', '-'},
      {K::signed_decimal, "1", '-', 0},
      {K::signed_decimal, "1", ',', 0},
      {K::signed_decimal_comma, "1", ',', '.'},
      {form_field(K::signed_decimal_comma), "", '-', '-'},
      {form_field(K::signed_decimal_comma), "12", ',', '.'},
      {K::decimal, "1", '.', '.'},
      {K::decimal, "", '.', '.'},
      {K::decimal, "1", ',', 0},
      {K::decimal, "", '-', 0},
      {K::decimal_comma, "1", ',', '.'},
      {form_field(K::decimal_comma), "1", '.', '.'},
      {K::decimal_comma, "", '?', 0},
      {form_field_with_equals(K::decimal_comma), "", '=', '='},
      {form_field_with_equals(K::decimal_comma), "1", '=', 0},
      {form_field_with_equals(K::decimal_comma), "1", ',', '.'},
      {form_field_with_equals(K::digits), "", '=', '='},
      {form_field_with_equals(K::digits), "1", '=', 0},
      {form_field_with_equals(K::digits), "", '5', '5'},
      {K::digits_or_query, "", '?', '?'},
      {K::digits_or_query, "1", '?', 0},
      {K::digits_or_query, "", '.', 0},
      {K::decimal_or_query, "", '?', '?'},
      {K::decimal_or_query, "1", '.', '.'},
      {K::decimal_or_query, "1", ',', 0},
      {K::decimal_or_query, "1", '?', 0},
      {K::decimal_comma_or_query, "1", ',', '.'},
      {K::decimal_comma_or_query, "", '?', '?'},
      {K::decimal_comma_or_query, "", '-', 0},
      {K::path, "", '\\', '\\'},
      {K::path, "", ' ', 0},
      {K::path, "", 225, 225},
      {K::path, "", 132, 0},
      {K::path, "", '-', '-'},
      {K::path, "", ':', 0},
      {K::path, "", '+', 0},
      {K::path, "", '.', 0},
      {K::path, "", 'Z', 'Z'},
      {K::path, "", '7', '7'},
      {K::path, "", '_', '_'},
      {K::name, "", '\\', 0},
      {K::name, "", '+', '+'},
      {K::name, "", '?', '?'},
      {K::name, "a", '+', 0},
      {K::name, "a", '?', 0},
      {K::name, "a", '$', '$'},
      {K::text, "", 132, 132},
      {K::text, "", ' ', ' '},
      {K::text, "", '\\', 0},
      {K::text, "", '~', 0},
      {K::text, "", '?', '?'},
      {K::text, "", '"', '"'},
      {K::text, "", 130, 0},
      {K::text, "", '=', '='},
      {form_field(K::text), "a", 154, 154},
      {form_field_with_equals(K::text), "", '=', '='},
      {form_field_with_equals(K::text), "a", '=', '='},  // '=' is class 5
      {form_field_with_equals(K::text), "", '^', 0},
      {K::letters_digits, "", 148, 148},
      {K::letters_digits, "", '1', '1'},
      {K::letters_digits, "", ' ', 0},
      {K::letters_digits, "", '-', 0},
      {K::letters, "", '1', 0},
      {K::letters, "", 225, 225},
      {K::letters, "", 'q', 'q'},
      {K::ascii_letters, "", 132, 0},
      {K::ascii_letters, "", 'Z', 'Z'},
      {K::ascii_letters, "", 225, 0},
      {K::any_character, "", '~', '~'},
      {K::any_character, "", 250, 250},
      {K::any_character, "", 254, 254},
      {K::any_character, "", 255, 0},
      {K::any_character, "", 9, 0},
      {K::any_character, "", ' ', ' '},
      {K::none, "", 'a', 0},
      {static_cast<K>(5), "", 'a', 0},
      {static_cast<K>(12), "", 'a', 0},
      {static_cast<K>(22), "", '1', 0},
      {static_cast<K>(60), "", '1', 0},
      {static_cast<K>(100), "", '1', 0},
      {form_field(static_cast<K>(100)), "", '=', 0},
      // Ctrl+C, Ctrl+\ and Ctrl+Z are the characters 3, 28 and 26, which no field takes.
      {K::text, "a", 3, 0},
      {K::any_character, "", 3, 0},
      {K::path, "", 28, 0},
      {K::digits, "1", 3, 0},
      {K::letters_digits, "", 26, 0},
      {form_field(K::signed_decimal_comma), "1", 28, 0},
      {K::decimal_comma_or_query, "", 3, 0},
  };
  for (const Case& c : cases) {
    headless_start();
    start_toolkit();
    field_descriptor field = make_field(c.type, 5, "");
    // Some characters are accepted only in the first position, so the text before them decides the
    // case: signed_digits takes '-' in an empty field and refuses it after "1".
    headless_type(c.before);
    // Sent as one key with its scan code, so that codes such as 3, 225 or 255 reach the field
    // exactly as the table gives them.
    headless_key(KeyCode{static_cast<std::uint8_t>(c.ch),
                         scan_code_of_char(static_cast<std::uint8_t>(c.ch))});
    headless_key(keys::cr);
    edit_field(field);
    // A refused character adds nothing: digits given "1" and then code 3 must still hold "1", with
    // one beep.
    std::string want = c.before;
    if (c.stored) want += static_cast<char>(c.stored);
    std::string name = "type " + describe(c.type) + " after \"" + c.before + "\" code " +
                       std::to_string(c.ch);
    // Column 13 is offset 12 of the row. This comes before the blanks are cut, because a typed
    // blank is on the screen even where it won't be in the result.
    EXPECT_EQ(headless_row(10).substr(12, want.size()), want) << name;  // shown as stored
    while (!want.empty() && want.back() == ' ') want.pop_back();
    // Trailing blanks are dropped from the result: a single ' ' in a text field is accepted
    // without a beep and still comes back as "".
    EXPECT_EQ(std::string(field.text), want) << name;
    EXPECT_EQ(headless_beeps(), c.stored ? 0 : 1) << name;
  }
}

// A character that the code page lacks (the terminal's "€") is refused with a beep in every
// field, whatever it accepts, and the field keeps what was typed.
TEST_F(FieldEditor, AForeignCharacterIsRefusedInEveryField) {
  // Grouped by a character that the kinds accept, 'a' here and '1' below. A kind in the wrong
  // group would beep for that character as well and spoil the count.
  const FieldType letter_types[] = {K::text,           form_field(K::text),
                                    K::letters_digits, K::letters,
                                    K::ascii_letters,  K::any_character,
                                    K::path,           K::name};
  const FieldType number_types[] = {K::digits,
                                    K::digits_dash,
                                    K::decimal,
                                    K::decimal_comma,
                                    K::digits_or_query,
                                    K::decimal_or_query,
                                    K::decimal_comma_or_query,
                                    K::signed_digits,
                                    K::signed_decimal,
                                    form_field(K::signed_decimal_comma),
                                    form_field_with_equals(K::decimal_comma)};
  std::vector<std::pair<FieldType, const char*>> fields;  // each type and what it takes
  for (FieldType type : letter_types) fields.emplace_back(type, "a");
  for (FieldType type : number_types) fields.emplace_back(type, "1");
  for (const auto& [type, typed] : fields) {
    headless_start();
    start_toolkit();
    field_descriptor field = make_field(type, 5, "");
    headless_type(typed);
    headless_key(keys::foreign_character);
    headless_key(keys::cr);
    edit_field(field);
    EXPECT_EQ(std::string(field.text), typed) << "type " << describe(type);
    // One character and four blanks fill the five columns, so nothing was drawn in place of the
    // refused key.
    EXPECT_EQ(headless_text(10, 13, 5), std::string(typed) + "    ") << "type " << describe(type);
    EXPECT_EQ(headless_beeps(), 1) << "type " << describe(type);
  }
}

TEST_F(FieldEditor, VerticalKeysEndOnlyFieldsOfAForm) {
  for (KeyCode key : {keys::up, keys::page_up, keys::down, keys::page_down}) {
    field_descriptor of_form = make_field(form_field(K::text), 5, "ab");
    headless_key(key);
    edit_field(of_form);
    // A form field ended by such a key reports character 0 and leaves the key in key_scan, which
    // tells the caller which way to move.
    EXPECT_EQ(key_char, 0);
    EXPECT_EQ(key_scan, key.scan);
    EXPECT_EQ(std::string(of_form.text), "ab");

    // Outside a form the same key only beeps and editing goes on, which is why a CR has to follow
    // it here.
    field_descriptor single = make_field(K::text, 5, "ab");
    headless_key(key);
    headless_key(keys::cr);
    edit_field(single);
    EXPECT_EQ(key_char, 13);
  }
  // The loop doesn't restart the screen, so the beeps add up: one for each of the four keys in the
  // single field, none in the form field.
  EXPECT_EQ(headless_beeps(), 4);
  // A field of kind none accepts no character, yet inside a form the cursor must be able to leave
  // it; 80 is the scan code of keys::down.
  field_descriptor zero_type = make_field(form_field(K::none), 3, "");
  headless_key(keys::down);
  edit_field(zero_type);
  EXPECT_EQ(key_scan, 80);
}

struct EditCase {
  const char* name;
  const char* initial;
  // The list doesn't own its keys. They live as long as the table initialized with them, so a row
  // must not be kept beyond it.
  std::initializer_list<KeyCode> keys;
  const char* shown;  // the 5 field columns just before CR
  const char* result;
  // Runs from 0 to 5, where 5 is the place behind the last character of a full field.
  int cursor;  // field position at that point
  int beeps;
};

// The cursor may stand behind the field, but typing, Ins, Del and Ctrl+End only beep there, while
// Backspace still removes the last character. In "Right up to the end" five keys reach position 5
// and the sixth gives the one beep. Ins opens a blank and drops what is pushed out, so "abcde"
// becomes "a bcd"; at the last position it is refused. Home counts among the keys that only beep.
TEST_F(FieldEditor, EditingKeysAtTheEdges) {
  const EditCase cases[] = {
      {"Left at position 0", "abcde", {keys::left}, "abcde", "abcde", 0, 1},
      {"Right up to the end",
       "abc",
       {keys::right, keys::right, keys::right, keys::right, keys::right, keys::right},
       "abc  ",
       "abc",
       5,
       1},
      {"End on a full field", "abcde", {keys::end}, "abcde", "abcde", 5, 0},
      {"End on an empty field", "", {keys::right, keys::end}, "     ", "", 0, 0},
      {"typing fills the field",
       "",
       {char_key('v'), char_key('w'), char_key('x'), char_key('y'), char_key('z'), char_key('!')},
       "vwxyz",
       "vwxyz",
       5,
       1},
      {"Ins in the middle", "abcde", {keys::right, keys::insert}, "a bcd", "a bcd", 1, 0},
      {"Ins at position 0", "abcde", {keys::insert, char_key('x')}, "xabcd", "xabcd", 1, 0},
      {"Ins at the last position",
       "abcde",
       {keys::end, keys::left, keys::insert},
       "abcde",
       "abcde",
       4,
       1},
      {"Ins behind the field", "abcde", {keys::end, keys::insert}, "abcde", "abcde", 5, 1},
      {"Del at position 0", "abcde", {keys::del}, "bcde ", "bcde", 0, 0},
      {"Del at the last position",
       "abcde",
       {keys::end, keys::left, keys::del},
       "abcd ",
       "abcd",
       4,
       0},
      {"Del behind the field", "abcde", {keys::end, keys::del}, "abcde", "abcde", 5, 1},
      {"Ctrl+End from position 2",
       "abcde",
       {keys::right, keys::right, keys::ctrl_end},
       "ab   ",
       "ab",
       2,
       0},
      {"Ctrl+End behind the field", "abcde", {keys::end, keys::ctrl_end}, "abcde", "abcde", 5, 1},
      {"Backspace at position 0", "abcde", {keys::backspace}, "abcde", "abcde", 0, 1},
      {"Backspace at position 3",
       "abcde",
       {keys::right, keys::right, keys::right, keys::backspace},
       "abde ",
       "abde",
       2,
       0},
      {"Backspace behind a full field",
       "abcde",
       {keys::end, keys::backspace},
       "abcd ",
       "abcd",
       4,
       0},
      {"Del inside keeps inner blanks", "a b c", {keys::del}, " b c ", " b c", 0, 0},
      {"other extended keys", "ab", {keys::home, keys::f2, keys::f10}, "ab   ", "ab", 0, 3},
  };
  for (const EditCase& c : cases) {
    headless_start();
    start_toolkit();
    field_descriptor field = make_field(K::text, 5, c.initial);
    headless_keys(c.keys);
    // Holds c by reference, so it has to run before the loop moves on; edit_field reaches it ahead
    // of the CR queued below.
    headless_check([&] {
      EXPECT_EQ(headless_text(10, 13, 5), c.shown) << c.name;
      EXPECT_EQ(headless_cursor_column(), 13 + c.cursor) << c.name;
      // The markers stand in 12 and 18, right beside the five columns. Ins, Del and Backspace
      // shift text and must not carry it over them.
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
  // Chooses the help that F1 is to show in row 25.
  help_index = 5;
  field_descriptor field = make_field(K::digits, 3, "");
  headless_type_ahead(char_key('9'));  // typed before the question: discarded
  headless_key(keys::f1);
  headless_check([] {
    EXPECT_NE(headless_text(25, 1, 78).find("ESC = Abbrechen/Zurück"), std::string::npos);
    EXPECT_EQ(headless_cursor_column(), 13);
  });
  // The key that ends the help is not lost: the line goes blank and the 4 is entered in the field.
  // As the result is "4" alone, the 9 typed ahead is shown to be gone.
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
  // Overwrites the first two characters of "1.99": the comma is stored as a point and the 5
  // replaces the old point, which gives ".599".
  headless_type(",5");
  headless_key(keys::cr);
  EXPECT_EQ(edit_shared("Preis:", "1.99", 3, 1, 9, 8, K::decimal_comma), 0);
  EXPECT_EQ(std::string(shared_field.text), ".599");
  EXPECT_EQ(std::string(shared_field.label), "Preis:");
  EXPECT_EQ(std::string(shared_field.initial), "1.99");
  EXPECT_EQ(shared_field.row, 3);
  EXPECT_EQ(shared_field.input_column, 9);
  EXPECT_EQ(shared_field.length, 8);
  EXPECT_EQ(shared_field.type, FieldType(K::decimal_comma));

  // Starting the toolkit clears the shared field, so nothing of one question is left for the next.
  start_toolkit();
  EXPECT_EQ(std::string(shared_field.text), "");
  EXPECT_EQ(shared_field.length, 0);
}

// ---- Ranged input ----

TEST_F(FieldEditor, InputInRangeShowsTheRangeAndAsksAgain) {
  field_descriptor field = make_field(K::digits, 3, "1");
  headless_check([] {
    // The range goes into the label, which now fills 5 to 17. The marker moves to 19 and the text
    // to 20, instead of 12 and 13.
    EXPECT_EQ(headless_text(10, 5, 20), "Menge (1-72): ·1  · ");
    EXPECT_EQ(headless_cursor_column(), 20);
  });
  // Replaces the 1 of the initial text, so the value is 0, just below the lower limit.
  headless_type("0");
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(headless_text(24, 1, 30), "  Eingabe bitte von 1 bis 72  ");
    EXPECT_TRUE(cells_have_attribute(24, 1, 30, 112));
  });
  // Answers the message, not the field; only then is the question asked again.
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(headless_text(10, 5, 20), "Menge (1-72): ·1  · ");  // from the initial text again
    EXPECT_TRUE(row_blank(24));
  });
  // Typed over the initial 1 from position 0. The upper limit itself is accepted.
  headless_type("72");
  headless_key(keys::cr);
  EXPECT_EQ(input_in_range(field, 1, 72), 0);
  EXPECT_EQ(std::string(field.text), "72");
  // The change stays in the caller's descriptor: the range is added, with a colon behind it.
  EXPECT_EQ(std::string(field.label), "Menge (1-72):");
  // The refused 0 accounts for the only beep; the digits typed are accepted silently.
  EXPECT_EQ(headless_beeps(), 1);
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(FieldEditor, InputInRangeResults) {
  struct Case {
    const char* name;
    FieldType type;
    const char* typed;
    KeyCode end;
    long low, high;
    // 0 stands for an accepted value, 1 for Escape and -1 for a question mark. Escape wins over
    // the range check: 999 with limits 1 to 3 gives 1 and no message.
    int result;
    int messages;  // refused inputs before the final one
  } cases[] = {
      {"question mark", K::digits_or_query, "?", keys::cr, 1, 31, -1, 0},
      {"escape", K::digits, "5", keys::esc, 1, 3, 1, 0},
      {"escape with a wrong value", K::digits, "999", keys::esc, 1, 3, 1, 0},
      {"lower limit", K::signed_digits, "-5", keys::cr, -5, 5, 0, 0},
      {"below a negative limit", K::signed_digits, "-6", keys::cr, -5, 5, 0, 1},
      {"only the whole part counts", K::decimal_comma, "12.99", keys::cr, 0, 12, 0, 0},
      {"empty text is 0", K::digits, "", keys::cr, 0, 10, 0, 0},
      {"empty text below 1", K::digits, "", keys::cr, 1, 10, 0, 1},
      {"beyond 32 bits", K::digits, "4294967297", keys::cr, 0, 100, 0, 1},
  };
  for (const Case& c : cases) {
    headless_start();
    start_toolkit();
    // Twelve columns leave room for 4294967297. That is 2^32 + 1, which cut to 32 bits would be 1
    // and pass as within 0 to 100, so the row shows that the full value is compared.
    field_descriptor field = make_field(c.type, 12, "");
    headless_type(c.typed);
    headless_key(c.end);
    // Each refusal needs three steps in the queue: the check of the message, a CR to dismiss it,
    // and a new value with its own CR.
    for (int k = 0; k < c.messages; ++k) {
      headless_check([&] {
        std::string want = "Eingabe bitte von " + std::to_string(c.low) + " bis " +
                           std::to_string(c.high);
        // Starts in column 3 because the message has two blanks in front.
        EXPECT_EQ(headless_text(24, 3, static_cast<int>(want.size())), want) << c.name;
      });
      headless_key(keys::cr);
      // Both replacements fit the rows that use them: -5 is the lower limit of -5 to 5, and 1 lies
      // within 1 to 10 and 0 to 100.
      headless_type(c.low < 0 ? "-5" : "1");  // an accepted value ends it
      headless_key(keys::cr);
    }
    EXPECT_EQ(input_in_range(field, c.low, c.high), c.result) << c.name;
    // A key left over would mean fewer refusals than the row expects.
    EXPECT_EQ(headless_keys_left(), 0u) << c.name;
  }
}

TEST_F(FieldEditor, InputInRangeWithoutALabel) {
  field_descriptor field = make_field(K::digits, 3, "");
  // An empty label stays empty: no range is added to it.
  field.label[0] = 0;
  field.input_column = 2;
  headless_type("7");
  headless_key(keys::cr);
  EXPECT_EQ(input_in_range(field, 1, 9), 0);
  EXPECT_EQ(std::string(field.label), "");
  // Columns 1 and 5 held the markers around the three columns of the field.
  EXPECT_EQ(headless_text(10, 1, 5), " 7   ");  // the markers are blank again
}

TEST_F(FieldEditor, InputInRangeCutsALabelWithoutRoom) {
  field_descriptor field = make_field(K::digits, 3, "");
  // 75 characters and the five of "(1-9)" make 80. The range still goes in whole, but the colon
  // that otherwise follows it is left off.
  std::memset(field.label, 'L', 75);
  field.label[75] = 0;
  // Given, so that the field is not placed behind the long label.
  field.input_column = 2;
  field.row = 12;
  headless_type("1");
  headless_key(keys::cr);
  EXPECT_EQ(input_in_range(field, 1, 9), 0);
  EXPECT_EQ(std::string(field.label), std::string(75, 'L') + "(1-9)");
}

TEST(FormatRange, Texts) {
  // The longest text, with both 32-bit limits, has 24 characters and a terminating zero, 25 bytes
  // in all.
  char out[26];
  EXPECT_EQ(std::string(format_range(1, 999, out)), "(1-999)");
  EXPECT_EQ(std::string(format_range(-5, 5, out)), "(-5-5)");
  EXPECT_EQ(std::string(format_range(-21400000, 21400000, out)), "(-21400000-21400000)");
  EXPECT_EQ(std::string(format_range(INT32_MIN, INT32_MAX, out)), "(-2147483648-2147483647)");
  // Returns the caller's own buffer, so a call can stand inside an expression as above.
  EXPECT_EQ(format_range(0, 0, out), out);
}

TEST(ContainsBlank, DirectoryNames) {
  EXPECT_EQ(contains_blank("C:/DATEN/"), 0);
  EXPECT_EQ(contains_blank(""), 0);
  // The result is an error code and not a position: the blank is the ninth character, yet 3 comes
  // back.
  EXPECT_EQ(contains_blank("C:/MEINE DATEN/"), 3);
  EXPECT_EQ(contains_blank(" "), error_blank);
}

}  // namespace
