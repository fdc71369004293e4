// The article number input in its four modes and the key list, on the headless console.
#include "articles/article_input.h"

#include <cstdio>
#include <cstring>

#include "tests/articles/article_fixture.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::articles;
using namespace kasse::testing;
using kasse::Status;

namespace {

// A test writes its script first: headless_key, headless_type and headless_check queue keys and
// checks in order, and the call under test works through them. A check therefore sees the screen
// as it stands once the keys before it are used up.
class ArticleInput : public ArticleFilesTest {
 protected:
  // The entries go to disk unsorted, so the caller must list them in ascending order of their
  // folded keys. DATEN.DAT is not written: the record numbers here need no record behind them.
  void stock(const std::vector<Entry>& entries) {
    write_index(index_file(entries));
    ASSERT_EQ(open_article_index(index_dos_path, article_read_only), 0);
  }
  // The number field of a position: label at column 1 of row 5, 13 characters.
  field_descriptor number_field(FieldType type) {
    field_descriptor field{};
    std::strcpy(field.label, "Art-Nr:");
    field.row = 5;
    field.label_column = 1;
    field.input_column = 10;
    field.type = type;
    field.length = 13;
    return field;
  }
  Status input(field_descriptor& field, int mode) {
    return article_number_input(field, mode, 3, 54, 20);
  }
};

// Columns 54 to 72 of rows first to last blank: the key list's area.
::testing::AssertionResult list_area_blank(int first, int last) {
  // With first greater than last no row is looked at and the result is success; expect_page relies
  // on this for a full page.
  for (int row = first; row <= last; ++row)
    if (headless_text(row, 54, 19) != std::string(19, ' '))
      return ::testing::AssertionFailure() << "row " << row << " not blank\n"
                                           << headless_screen_utf8();
  return ::testing::AssertionSuccess();
}

// The text of the message box on row 24 (from column 3).
std::string box_text(int length) { return headless_text(24, 3, length); }

// The article number of the k-th numbered entry: A01, A02, ...
std::string numbered_key(int k) {
  // Two digits keep byte order and number order alike up to A99: A02 stands before A10, where A2
  // would stand behind it.
  char number[16];  // room for any int
  std::snprintf(number, sizeof number, "A%02d", k);
  return number;
}

// Entry k has slot k and record number k, in the ascending key order that stock needs.
std::vector<Entry> numbered(int n) {
  std::vector<Entry> entries;
  for (int k = 1; k <= n; ++k) entries.push_back({numbered_key(k), k});
  return entries;
}

// The page shows the numbers from `first` on, one per row from row 3 at column 54.
void expect_page(int first, int count) {
  // A blank row separates the numbers from the prompt. With count 3 the numbers take rows 3 to 5,
  // the prompt is on row 7 and rows 8 to 25 are blank. With count 21 the prompt is on row 25, and
  // the last check covers rows 26 to 25, that is none.
  for (int k = 0; k < count; ++k)
    EXPECT_EQ(headless_text(3 + k, 54, 13), padded(numbered_key(first + k), 13))
        << headless_screen_utf8();
  EXPECT_EQ(headless_text(3 + count + 1, 54, 12), "CR/ESC-Taste");
  EXPECT_TRUE(list_area_blank(3 + count, 3 + count));
  EXPECT_TRUE(list_area_blank(3 + count + 2, 25));
}

// ---- the key list ----

TEST_F(ArticleInput, KeyListPagesOfTwentyOneNumbers) {
  // 45 numbers give two full pages and a rest: 1 to 21, 22 to 42 and 43 to 45.
  stock(numbered(45));
  // A value other than 10, so that the list's own index can be told from the one restored after
  // the call.
  help_index = 5;
  headless_check([] {
    EXPECT_EQ(headless_text(3, 54, 3), "Ab:");
    EXPECT_EQ(headless_text(3, 57, 15), "·             ·");
    EXPECT_EQ(headless_cursor_row(), 3);
    EXPECT_EQ(headless_cursor_column(), 58);
    EXPECT_EQ(help_index, 10);
    EXPECT_EQ(std::string(help_lines[10]), "CR=Anfang");
  });
  headless_key(keys::cr);  // CR on the empty field: from the first number
  headless_check([] {
    expect_page(1, 21);  // rows 3 to 23, the prompt on row 25
    EXPECT_EQ(headless_cursor_row(), 25);
  });
  headless_key(keys::cr);
  headless_check([] { expect_page(22, 21); });
  headless_key(keys::cr);
  headless_check([] { expect_page(43, 3); });
  headless_key(keys::cr);
  EXPECT_EQ(show_key_list(3, 54, 20, ""), 0);
  EXPECT_TRUE(list_area_blank(3, 25));
  EXPECT_EQ(help_index, 5);
  EXPECT_EQ(std::string(help_lines[10]), "CR=Anfang");  // kept afterwards
  EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(ArticleInput, KeyListStartsAtTheTypedNumberOrWhereItWouldStand) {
  // The start number is compared as a folded, blank-padded key. "a33" folds to A33 and is found;
  // the blank after "A2" stands before any digit, so it falls between A19 and A20 and the list
  // begins at 20; the empty number and "0" stand before A01.
  struct Case {
    const char* start;
    int first;
  } cases[] = {{"a33", 33}, {"A2", 20}, {"", 1}, {"0", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    headless_start();
    stock(numbered(40));
    headless_type(c.start);
    headless_key(keys::cr);
    // What is left from the start on, at most a page: from 33 it is 40 - 33 + 1 = 8, from 20
    // exactly 21, from 1 the limit of 21.
    int shown = 40 - c.first + 1 < 21 ? 40 - c.first + 1 : 21;
    headless_check([&] { expect_page(c.first, shown); });
    headless_key(keys::esc);  // ESC ends the list
    EXPECT_EQ(show_key_list(3, 54, 20, ""), 0);
    EXPECT_EQ(key_char, 27);
    EXPECT_TRUE(list_area_blank(3, 25));
  }
}

TEST_F(ArticleInput, KeyListOfExactlyOnePageWaitsOnce) {
  // The script holds one CR for the start number and one for the page, so a wait for an empty
  // second page would have no key to answer it.
  stock(numbered(21));
  headless_key(keys::cr);
  headless_check([] { expect_page(1, 21); });
  headless_key(keys::cr);
  EXPECT_EQ(show_key_list(3, 54, 20, ""), 0);
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_TRUE(list_area_blank(3, 25));
}

TEST_F(ArticleInput, KeyListWithNothingFromTheStartOnSaysKeinEintrag) {
  // Two ways to an empty list: "B" stands behind A05, the last number, and the second index has no
  // entries at all.
  struct Case {
    std::vector<Entry> entries;
    const char* start;
  } cases[] = {{numbered(5), "B"}, {{}, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    headless_start();
    stock(c.entries);
    headless_type(c.start);
    headless_key(keys::cr);
    headless_check([] {
      EXPECT_EQ(box_text(14), "Kein Eintrag  ");
      EXPECT_EQ(headless_attribute(24, 3), 112);
    });
    headless_key(keys::cr);
    Status status = show_key_list(3, 54, 20, "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(list_area_blank(3, 25));
    EXPECT_EQ(headless_row_utf8(24), std::string(80, ' '));
  }
}

TEST_F(ArticleInput, KeyListReadErrorIsLeftForTheCaller) {
  // The header announces 30 entries, which need 18 + 30 * 18 = 558 bytes, but the file ends after
  // one entry at byte 36. Mode and path are set directly in article_files in place of a call to
  // open_article_index.
  write_index(index_header(30) + std::string(12, '\0') + index_entry("A", 1));
  article_files.index_mode = article_read_only;
  std::strcpy(article_files.index_path, index_dos_path);
  // No key is queued for a message box: the list returns the error with its text and leaves the
  // display to the caller.
  headless_key(keys::cr);
  Status status = show_key_list(3, 54, 20, "");
  EXPECT_EQ(status, error_read);
  EXPECT_EQ(status.code(), error_read);
  EXPECT_EQ(message(status), "Fehler beim Lesen von C:/DATEN/DATEN.SCH");
  EXPECT_TRUE(list_area_blank(3, 25));
}

// ---- the article number input ----

TEST_F(ArticleInput, KnownNumberIsFoundByItsFoldedKey) {
  // Record numbers differ from the slots, so a mix-up of the two shows. The order is that of the
  // folded keys: 4711, ABC, MULLER.
  stock({{"4711", 3}, {"abc", 1}, {"MULLER", 2}});
  for (int mode : {number_known, number_known_required}) {
    field_descriptor field = number_field(FieldKind::text);
    headless_type("Müller"_cp);
    headless_key(keys::cr);
    EXPECT_EQ(input(field, mode), 0);
    EXPECT_EQ(key_char, 13);
    EXPECT_EQ(std::string(field.text), "Müller"_cp);
    EXPECT_EQ(std::string(search_cursor.article_number), "Müller"_cp);
    EXPECT_EQ(search_cursor.slot, 3);
    EXPECT_EQ(search_cursor.record_number, 2);
  }
  EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(ArticleInput, NewNumberGivesItsPlace) {
  stock({{"4711", 3}, {"abc", 1}});
  for (int mode : {number_new, number_new_required}) {
    field_descriptor field = number_field(FieldKind::text);
    headless_type("0815");
    headless_key(keys::cr);
    EXPECT_EQ(input(field, mode), 0);
    EXPECT_EQ(std::string(field.text), "0815");
    // 0815 stands before 4711, so its place is slot 1, although that slot is taken at present.
    EXPECT_EQ(search_cursor.slot, 1);
  }
}

// As for a new number of a stored article: the first input finds the article, the second takes
// a number that is not stored; the cursor then gives the new number's place and still the
// record number of the article found.
TEST_F(ArticleInput, NumberNotFoundKeepsTheRecordNumberOfTheSearchBefore) {
  stock({{"4711", 3}, {"abc", 1}, {"MULLER", 2}});
  field_descriptor field = number_field(FieldKind::text);
  headless_type("ABC");
  headless_key(keys::cr);
  ASSERT_EQ(input(field, number_known_required), 0);
  ASSERT_EQ(search_cursor.slot, 2);
  ASSERT_EQ(search_cursor.record_number, 1);

  // A descriptor of its own, but both inputs share search_cursor, which is why the result of the
  // first search can still be seen after the second.
  field_descriptor new_number = number_field(FieldKind::text);
  headless_type("Zange");
  headless_key(keys::cr);
  EXPECT_EQ(input(new_number, number_new), 0);
  EXPECT_EQ(std::string(search_cursor.article_number), "Zange");
  EXPECT_EQ(std::string(search_cursor.folded_key), "ZANGE        ");
  EXPECT_EQ(search_cursor.slot, 4);
  EXPECT_EQ(search_cursor.record_number, 1);
}

TEST_F(ArticleInput, EmptyNumber) {
  stock({{"4711", 1}});
  for (int mode : {number_known, number_new}) {
    field_descriptor field = number_field(FieldKind::text);
    headless_key(keys::cr);
    EXPECT_EQ(input(field, mode), 0);
    EXPECT_EQ(std::string(field.text), "");
    EXPECT_EQ(key_char, 13);
  }
  for (int mode : {number_known_required, number_new_required}) {
    field_descriptor field = number_field(FieldKind::text);
    headless_key(keys::cr);
    headless_check([] { EXPECT_EQ(box_text(19), "Bitte Text eingeben"); });
    headless_key(keys::cr);
    headless_check([] { EXPECT_EQ(headless_cursor_row(), 5); });  // the field again
    headless_type("4711");
    headless_key(keys::cr);
    // 4711 is stored, so the number that satisfies number_known_required is refused here. The
    // extra keys confirm the message, answer the question and leave the field with ESC, which ends
    // a required input too.
    if (mode == number_new_required) {
      headless_check([] { EXPECT_EQ(box_text(24), "4711 ist schon vorhanden"); });
      headless_key(keys::cr);
      headless_key(keys::cr);  // "Nein"
      headless_key(keys::esc);
    }
    EXPECT_EQ(input(field, mode), 0);
    EXPECT_EQ(headless_keys_left(), 0u);
  }
}

TEST_F(ArticleInput, RefusedNumbersOfferTheKeyList) {
  // The refusals go by folded keys: "müller" folds to MULLER, which is stored, while "MUELLER" is
  // another number, since ü becomes a single U.
  struct Case {
    int mode;
    const char* typed;
    const char* text;
  } cases[] = {
      {number_known, "XYZ", "XYZ ist nicht vorhanden"},
      {number_known_required, "MUELLER", "MUELLER ist nicht vorhanden"},
      {number_new, "ABC", "ABC ist schon vorhanden"},
      {number_new_required, "müller", "müller ist schon vorhanden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    headless_start();
    stock({{"4711", 3}, {"abc", 1}, {"MULLER", 2}});
    field_descriptor field = number_field(FieldKind::text);
    std::strcpy(field.initial, "12");
    // In CP437 ü is one byte and takes one column, in UTF-8 it is two bytes. The width for
    // box_text below is therefore counted on the converted text as well: 26 columns for the last
    // case.
    std::string typed = utf8_to_cp437(c.typed);
    headless_type(typed.c_str());
    headless_key(keys::cr);
    std::string text = c.text;
    headless_check(
        [&] { EXPECT_EQ(box_text(static_cast<int>(utf8_to_cp437(text).size())), text); });
    headless_key(keys::cr);
    headless_check([] {
      EXPECT_EQ(headless_text(24, 1, 30), "Schlüssel anzeigen  Ja  Nein  ");
      EXPECT_EQ(headless_attribute(24, 25), 112);  // "Nein" preselected
      EXPECT_EQ(headless_attribute(24, 21), 7);
    });
    headless_key(keys::cr);  // "Nein": the field again, from its initial text
    headless_check([] {
      EXPECT_EQ(headless_row_utf8(24), std::string(80, ' '));
      EXPECT_EQ(headless_text(5, 10, 13), "12           ");
      EXPECT_EQ(headless_cursor_column(), 10);
    });
    headless_key(keys::esc);
    // "12" is not stored either, yet ESC returns it with 0 in the two modes that ask for a known
    // number: an input ended with ESC is not refused.
    EXPECT_EQ(input(field, c.mode), 0);
    EXPECT_EQ(key_char, 27);
    EXPECT_EQ(std::string(field.text), "12");
    EXPECT_EQ(headless_keys_left(), 0u);
  }
}

TEST_F(ArticleInput, JaListsFromTheRefusedNumber) {
  stock({{"4711", 3}, {"abc", 1}, {"MULLER", 2}});
  field_descriptor field = number_field(FieldKind::text);
  headless_type("B");
  headless_key(keys::cr);
  headless_key(keys::cr);       // the message
  // The letter moves the selection to "Ja"; the CR after it takes the choice.
  headless_key(char_key('j'));  // "Ja"
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(headless_text(3, 54, 5), "Ab:·B");  // the typed number as start
  });
  headless_key(keys::cr);
  // From B on there is MULLER alone, as 4711 and ABC stand before it; a single number puts the
  // prompt on row 5.
  headless_check([] {
    EXPECT_EQ(headless_text(3, 54, 13), "MULLER       ");
    EXPECT_EQ(headless_text(5, 54, 12), "CR/ESC-Taste");
  });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_TRUE(list_area_blank(3, 25));
    EXPECT_EQ(headless_cursor_row(), 5);  // the number field again
  });
  headless_type("abc");
  headless_key(keys::cr);
  EXPECT_EQ(input(field, number_known), 0);
  EXPECT_EQ(search_cursor.slot, 2);
  EXPECT_EQ(search_cursor.record_number, 1);
}

TEST_F(ArticleInput, QuestionMarkOpensTheKeyListFromTheFirstNumber) {
  stock({{"4711", 3}, {"abc", 1}, {"MULLER", 2}});
  field_descriptor field = number_field(FieldKind::text);
  // "?" counts as a request, not as a number: the list opens without a refusal or a question, and
  // its start field is empty.
  headless_type("?");
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(headless_text(3, 54, 18), "Ab:·             ·"); });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(headless_text(3, 54, 13), "4711         ");
    // The list shows the spelling stored in the index, not the folded key.
    EXPECT_EQ(headless_text(4, 54, 13), "abc          ");
    EXPECT_EQ(headless_text(5, 54, 13), "MULLER       ");
    EXPECT_EQ(headless_text(7, 54, 12), "CR/ESC-Taste");
  });
  headless_key(keys::esc);
  headless_check([] {
    EXPECT_EQ(headless_cursor_row(), 5);
    EXPECT_EQ(headless_cursor_column(), 10);
  });
  headless_type("4711");
  headless_key(keys::cr);
  EXPECT_EQ(input(field, number_known), 0);
  EXPECT_EQ(search_cursor.record_number, 3);
  EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(ArticleInput, MovementKeysOfAFormFieldEndTheInputLikeCr) {
  stock({{"4711", 3}});
  field_descriptor field = number_field(form_field(FieldKind::text));
  headless_type("4711");
  headless_key(keys::down);
  EXPECT_EQ(input(field, number_known), 0);
  // A movement key leaves 0 in key_char and its code in key_scan, so the caller can tell it from
  // CR.
  EXPECT_EQ(key_char, 0);
  EXPECT_EQ(key_scan, 80);
  EXPECT_EQ(search_cursor.record_number, 3);

  // A missing number is refused after a movement key too.
  headless_type("9");
  headless_key(keys::up);
  headless_check([] { EXPECT_EQ(box_text(21), "9 ist nicht vorhanden"); });
  headless_keys({keys::cr, keys::cr, keys::esc});
  EXPECT_EQ(input(field, number_known), 0);
  EXPECT_EQ(key_char, 27);
}

TEST_F(ArticleInput, ReadErrorReturnsWithTheErrorSet) {
  // 300 announced entries would take 5418 bytes and the file has 36, so the search cannot read
  // what the header promises.
  write_index(index_header(300) + std::string(12, '\0') + index_entry("4711", 1));
  article_files.index_mode = article_read_only;
  std::strcpy(article_files.index_path, index_dos_path);
  field_descriptor field = number_field(FieldKind::text);
  headless_type("4711");
  headless_key(keys::cr);
  Status status = input(field, number_known);
  EXPECT_EQ(status.code(), error_read);
  EXPECT_EQ(message(status), "Fehler beim Lesen von C:/DATEN/DATEN.SCH");
  EXPECT_EQ(headless_keys_left(), 0u);
}

}  // namespace
