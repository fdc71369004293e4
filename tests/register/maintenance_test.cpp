// Article maintenance on the headless console: the menu and the screens of its four entries, the
// table of new articles with its fields, "=" copies, row check and row movement, the batch with
// its duplicates, the change, the deletion and the new number with their confirmations and
// refusals, failing writes, and the sale that sees every change at once. The article files are
// checked byte for byte afterwards.
#include "register/maintenance.h"

#include <functional>
#include <string>
#include <vector>

#include "articles/article_files.h"
#include "daybook/line_table.h"
#include "fiscal/fiscal_settings.h"
#include "platform/files.h"
#include "tests/fiscal/fiscal_fixture.h"
#include "tests/fiscal/records_fixture.h"
#include "tests/register/sale_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/headless.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::articles;
using namespace kasse::daybook;
using namespace kasse::testing;
using namespace kasse::rumo;

namespace {

const char* const title = "Artikel eingeben, ändern, löschen"_cp;

// An index entry and an article record as the shop's formats lay them out.
std::string index_entry(const std::string& number, std::int32_t record) {
  std::string padded = number;
  padded.resize(13, ' ');
  return padded + '\0' + le32(record);
}
std::string article_record(const std::string& description, std::int32_t price, char vat_key) {
  std::string padded = description;
  padded.resize(20, ' ');
  return padded + std::string(2, '\0') + le32(price) + vat_key + '\0' + std::string(40, '\0');
}
std::string index_of(const std::vector<std::string>& entries, const std::string& slot0_rest = "") {
  std::string out = le16(18) + le32(static_cast<std::int64_t>(entries.size()));
  out += slot0_rest.empty() ? std::string(12, '\0') : slot0_rest;
  for (const std::string& entry : entries) out += entry;
  return out;
}

// The stored articles of the fixture: 1002 (record 1), 4711 (2), müsli (3).
const std::string entry_1002 = index_entry("1002", 1);
const std::string entry_4711 = index_entry("4711", 2);
const std::string entry_muesli = index_entry("müsli"_cp, 3);

std::string title_row(const std::string& text) {
  std::string utf8 = cp437_to_utf8(text.c_str());
  int length = static_cast<int>(text.size());
  int left = (78 - length - 2) / 2;
  int right = 78 - length - 2 - left;
  std::string out = " ";
  for (int k = 0; k < left; ++k) out += "═";
  out += " " + utf8 + " ";
  for (int k = 0; k < right; ++k) out += "═";
  return out + " ";
}

// A row of the table as line style 2 shows it.
std::string table_row(int index, const std::string& number, const std::string& description,
                      const std::string& price, const std::string& vat_key) {
  ScreenRow row;
  row.ending(2, std::to_string(index)).at(5, number).at(19, description).ending(49, price);
  row.at(52, vat_key);
  std::string text = row.readable();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A field retyped from its first character and left with `key`.
void retype_with(KeyCode key, const char* text) {
  headless_key(keys::ctrl_end);
  headless_type(text);
  headless_key(key);
}

std::string padded_number(const std::string& number) {
  std::string out = number;
  out.resize(13, ' ');
  return out;
}

void choose(char entry) { headless_keys({char_key(static_cast<std::uint8_t>(entry)), keys::cr}); }
void leave_menu() { headless_key(keys::esc); }
// "Wiederholen" in a confirmation line.
void repeat() { headless_keys({char_key('W'), keys::cr}); }

class Maintenance : public SaleTest {
 protected:
  void run() { article_maintenance(title); }
  std::string index_bytes() { return read_host_file(data("DATEN.SCH")); }
  std::string data_bytes() { return read_host_file(data("DATEN.DAT")); }
  void expect_left() {
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(article_files.index_mode, 0);
    EXPECT_EQ(article_files.data_mode, 0);
    EXPECT_TRUE(headless_cursor_visible());
    EXPECT_EQ(help_index, 0);
  }
  void expect_unchanged() {
    EXPECT_EQ(index_bytes(), index_file(sale_test_articles));
    EXPECT_EQ(data_bytes(), data_file(sale_test_articles));
  }
  // From the confirmation of "Artikel eingeben": "Nicht speichern", ESC in the menu; then the
  // whole run, which leaves the files as they were.
  void run_without_saving() {
    headless_keys({keys::esc, keys::cr});  // "Nicht speichern"
    leave_menu();
    run();
    expect_left();
    expect_unchanged();
  }
};

void expect_menu(int selected) {
  EXPECT_EQ(headless_row_utf8(1), title_row(title));
  const char* entries[] = {"1  Artikel eingeben", "2  Artikel ändern", "3  Artikel löschen",
                           "4  Art-Nr ändern"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(headless_text(5 + 2 * k, 11, static_cast<int>(utf8_to_cp437(entries[k]).size())),
              entries[k]);
    EXPECT_EQ(headless_attribute(5 + 2 * k, 11),
              k + 1 == selected ? attribute_selected : attribute_normal);
  }
}

// ---- the menu and the screens ----

TEST_F(Maintenance, MenuRemembersTheEntryAndEscLeavesWithTheFilesClosed) {
  headless_check([] {
    expect_menu(1);
    EXPECT_EQ(article_files.index_mode, article_update);
    EXPECT_EQ(article_files.data_mode, article_update);
  });
  choose('3');
  headless_check([] {
    EXPECT_EQ(headless_row_utf8(1), title_row("Artikel löschen"_cp));
    EXPECT_EQ(help_index, 4);
  });
  headless_key(keys::esc);  // no article: to the confirmation
  headless_key(keys::cr);   // "Nicht löschen" preselected
  headless_check([] { expect_menu(3); });
  leave_menu();
  run();
  expect_left();
  expect_unchanged();
}

TEST_F(Maintenance, ScreensOfTheTableAndOfASingleArticle) {
  choose('1');
  headless_check([] {
    EXPECT_EQ(headless_row_utf8(1), title_row("Artikel eingeben"));
    EXPECT_EQ(screen_text(3), "Pos Art-Nr(?)     Bezeichnung            Vk-Preis MW");
    EXPECT_EQ(headless_text(4, 1, 18), " 1 ·             ·");
    for (int row = 5; row <= 13; ++row)
      EXPECT_EQ(screen_text(row), table_row(row - 3, "", "", "", ""));
    EXPECT_EQ(screen_text(14), std::string(52, '-'));
    expect_cursor(4, 5);
    EXPECT_EQ(help_index, 4);
  });
  headless_key(keys::esc);
  headless_check([] {
    EXPECT_EQ(screen_text(17), " Speichern  Wiederholen  Nicht speichern");
    EXPECT_EQ(headless_attribute(17, 2), attribute_selected);
  });
  headless_keys({keys::esc, keys::cr});  // "Nicht speichern"
  choose('4');
  headless_check([] {
    EXPECT_EQ(headless_row_utf8(1), title_row("Art-Nr ändern"_cp));
    EXPECT_EQ(headless_text(4, 1, 18), " 1 ·             ·");
    EXPECT_EQ(screen_text(5), std::string(52, '-'));
    EXPECT_EQ(screen_text(6), "");
  });
  type_line("4711");
  headless_check([] {
    EXPECT_EQ(screen_text(4), table_row(1, "4711", "Kölnisch Wasser"_cp, "12.95", "1"));
    EXPECT_EQ(screen_text(7, 1), "Neue Art-Nr: ·             ·");
    expect_cursor(7, 15);
  });
  headless_key(keys::esc);  // back to the menu
  leave_menu();
  run();
  expect_left();
  expect_unchanged();
}

// ---- "Artikel eingeben" ----

// One batch: a number already stored refused at once, "=" copies, a gap, the row check with
// "Nein" and "Ja", and the same number typed twice refused at "Speichern".
TEST_F(Maintenance, BatchOfNewArticles) {
  choose('1');
  type_line("4711");
  headless_check([] { expect_message("4711 ist schon vorhanden"); });
  cr();
  headless_check([] { EXPECT_EQ(screen_text(24), "Schlüssel anzeigen  Ja  Nein"); });
  cr();  // "Nein": the number again
  // Row 1: "=" takes the empty description of the row above it; the row check asks for one.
  type_line("abc");
  type_line("=");
  type_line("1,50");
  type_line("2");
  headless_check([] {
    expect_message("Bitte Bezeichnung eingeben");
    EXPECT_EQ(screen_text(4), table_row(1, "abc", "", "1.50", "2"));
  });
  cr();
  headless_check([] {
    EXPECT_EQ(screen_text(24), "Diese Position löschen ?  Ja  Nein");
    EXPECT_EQ(headless_attribute(24, 31), attribute_selected);
  });
  cr();  // "Nein": back to the description
  headless_check([] { expect_cursor(4, 19); });
  type_line("Apfel");
  cr(2);  // price and key as they are
  // Row 2: "=" copies each field of the row above.
  type_line("ABD");
  type_line("=");
  headless_check([] { EXPECT_EQ(headless_text(5, 19, 5), "Apfel"); });
  type_line("=");
  type_line("=");
  headless_check([] {
    EXPECT_EQ(screen_text(5), table_row(2, "ABD", "Apfel", "1.50", "2"));
    expect_cursor(6, 5);
  });
  // Row 3 stays empty.
  headless_key(keys::down);
  // Row 4: a price is missing; "Nein" asks for it.
  type_line("Müller"_cp);
  type_line("Seife");
  cr();
  type_line("1");
  headless_check([] { expect_message("Bitte VK-Preis eingeben"); });
  cr(2);
  headless_check([] { expect_cursor(7, 40); });
  type_line("0,99");
  cr();
  // Row 5: no number; "Ja" clears the row and its number is asked again.
  cr();
  type_line("Rest");
  type_line("1");
  type_line("1");
  headless_check([] { expect_message("Bitte Art-Nr eingeben"); });
  cr();
  answer_yes();
  headless_check([] {
    EXPECT_EQ(headless_text(8, 1, 18), " 5 ·             ·");
    expect_cursor(8, 5);
  });
  type_line("MULLER");
  type_line("Kamm");
  type_line("2");
  type_line("1");
  headless_key(keys::esc);  // row 6 empty: to the confirmation
  headless_check([] { expect_cursor(17, 42); });
  cr();              // "Speichern": Müller and MULLER are the same number
  std::string kept;  // the number left on row 3 after sorting; the later row is 4
  headless_check([&kept] {
    expect_message("Art-Nr schon eingegeben");
    kept = line_table[3].article_number;
  });
  cr();
  headless_check([] {
    EXPECT_EQ(screen_text(17), "");
    EXPECT_EQ(screen_text(4), table_row(1, "abc", "Apfel", "1.50", "2"));
    EXPECT_EQ(screen_text(5), table_row(2, "ABD", "Apfel", "1.50", "2"));
    EXPECT_EQ(screen_text(8), table_row(5, "", "", "", ""));
    expect_cursor(7, 5);
  });
  retype_with(keys::down, "ZANGE");
  headless_key(keys::esc);  // row 5 empty
  cr();
  leave_menu();
  run();
  expect_left();

  // The batch: records 4 to 7 in descending key order, the entries in their sorted places.
  const bool mueller_kept = kept == padded_number("Müller"_cp);
  const std::string kept_number = mueller_kept ? "Müller"_cp : "MULLER";
  const std::string kept_record = mueller_kept ? article_record("Seife", 99, '1')
                                               : article_record("Kamm", 200, '1');
  const std::string zange_record = mueller_kept ? article_record("Kamm", 200, '1')
                                                : article_record("Seife", 99, '1');
  EXPECT_EQ(index_bytes(),
            index_of({entry_1002, entry_4711, index_entry("abc", 7), index_entry("ABD", 6),
                      index_entry(kept_number, 5), entry_muesli, index_entry("ZANGE", 4)}));
  std::string data = data_file(sale_test_articles);
  data.replace(2, 4, le32(7));
  data += zange_record + kept_record + article_record("Apfel", 150, '2') +
          article_record("Apfel", 150, '2');
  EXPECT_EQ(data_bytes(), data);
}

// A number that folds to the key of a stored one is that article: with müsli stored, each of
// these is refused at once in "Artikel eingeben".
TEST_F(Maintenance, ANumberFoldingToAStoredKeyIsRefused) {
  choose('1');
  for (const char* number : {"MÜSLI", "Müsli", "MUSLI", "müsli"}) {
    const std::string cp437 = utf8_to_cp437(number);
    type_line(cp437.c_str());
    headless_check([cp437] { expect_message((cp437 + " ist schon vorhanden").c_str()); });
    cr(2);  // the message, then "Nein" at "Schlüssel anzeigen "
    headless_check([] {
      expect_cursor(4, 5);
      EXPECT_EQ(headless_text(4, 1, 18), " 1 ·             ·");
    });
  }
  // A row with only a description: "Bitte Art-Nr eingeben"; "Nein" goes back to its number.
  headless_key(keys::cr);
  type_line("Nur Text");
  headless_key(keys::esc);
  headless_check([] { expect_message("Bitte Art-Nr eingeben"); });
  cr();
  cr();  // "Nein" is preselected
  headless_check([] {
    expect_cursor(4, 5);
    EXPECT_EQ(screen_text(4).substr(18), "·Nur Text");
  });
  type_line("MUESLI");  // not the same key as müsli: taken
  headless_key(keys::esc);
  headless_check([] {
    EXPECT_EQ(screen_text(4), table_row(1, "MUESLI", "Nur Text", "", ""));
    expect_message("Bitte VK-Preis eingeben");
  });
  cr();
  answer_yes();  // the row is cleared
  headless_key(keys::esc);
  run_without_saving();
}

TEST_F(Maintenance, RowMovementInTheTable) {
  choose('1');
  for (const char* number : {"A1", "A2", "A3"}) {
    type_line(number);
    type_line("x");
    type_line("1");
    type_line("1");
  }
  headless_check([] { expect_cursor(7, 5); });
  headless_key(keys::up);
  headless_check([] { expect_cursor(6, 5); });
  headless_key(keys::page_up);
  headless_check([] { expect_cursor(4, 5); });
  headless_key(keys::up);  // not above row 1
  headless_check([] { expect_cursor(4, 5); });
  headless_key(keys::page_down);  // the last used row
  headless_check([] { expect_cursor(6, 5); });
  for (int k = 0; k < 60; ++k) headless_key(keys::down);
  headless_check([] {
    // Row 50 on the bottom of the window, which shows rows 41 to 50.
    expect_cursor(13, 5);
    EXPECT_EQ(headless_text(4, 1, 2), "41");
    EXPECT_EQ(headless_text(13, 1, 2), "50");
  });
  headless_key(keys::page_up);
  headless_check([] {
    expect_cursor(4, 5);
    EXPECT_EQ(screen_text(4), table_row(1, "A1", "x", "1.00", "1").substr(0, 3) +
                                  "·A1           ·" +
                                  table_row(1, "A1", "x", "1.00", "1").substr(18));
  });
  headless_key(keys::esc);
  run_without_saving();
}

// In row 1 the price and the key refuse "="; the description "=" is that of the empty record
// above it. From row 2 on "=" is taken only as the first character.
TEST_F(Maintenance, EqualsSignOnlyWhereThereIsARowAbove) {
  choose('1');
  type_line("N1");
  type_line("Tee");
  int beeps = 0;
  headless_check([&beeps] { beeps = headless_beeps(); });
  headless_type("=");
  headless_check([&beeps] {
    EXPECT_EQ(headless_beeps(), beeps + 1);
    EXPECT_EQ(headless_text(4, 40, 1), " ");
  });
  type_line("2");
  headless_type("=");
  headless_check([&beeps] { EXPECT_EQ(headless_beeps(), beeps + 2); });
  type_line("1");
  type_line("N2");
  headless_type("a=");
  headless_check([&beeps] {
    EXPECT_EQ(headless_beeps(), beeps + 2);  // "=" not first: a character like any other
    EXPECT_EQ(headless_text(5, 19, 2), "a=");
  });
  cr();
  headless_key(keys::esc);  // row 2 lacks its price: the row check
  headless_check([] { expect_message("Bitte VK-Preis eingeben"); });
  cr();
  answer_yes();
  headless_key(keys::esc);
  run_without_saving();
}

TEST_F(Maintenance, NothingToSaveAndRepeat) {
  choose('1');
  headless_key(keys::esc);
  cr();
  headless_check([] { expect_message("Es gab nichts zu speichern"); });
  cr();
  choose('1');
  type_line("N1");
  type_line("Tee");
  type_line("2");
  type_line("1");
  headless_key(keys::esc);
  repeat();  // back to the row being edited
  headless_check([] {
    EXPECT_EQ(screen_text(17), "");
    expect_cursor(5, 5);
  });
  headless_key(keys::esc);
  run_without_saving();
}

// ---- "Artikel ändern" ----

TEST_F(Maintenance, ChangeOfAnArticle) {
  choose('2');
  cr();  // an empty number
  headless_check([] { expect_message("Bitte Text eingeben"); });
  cr();
  type_line("0815");
  headless_check([] { expect_message("0815 ist nicht vorhanden"); });
  cr(2);
  type_line("KÖLN"_cp);
  headless_check([] { expect_message("KÖLN ist nicht vorhanden"_cp); });
  cr(2);
  type_line("4711");
  headless_check([] {
    // The description being edited, between the field's markers.
    EXPECT_EQ(screen_text(4), " 1  4711         ·Kölnisch Wasser     ·     12.95  1");
    expect_cursor(4, 19);
  });
  int beeps = 0;
  headless_check([&beeps] { beeps = headless_beeps(); });
  headless_key(keys::down);  // no movement in a single article
  headless_check([&beeps] { EXPECT_EQ(headless_beeps(), beeps + 1); });
  cr();
  headless_type("=");  // the price refuses "="
  headless_check([&beeps] { EXPECT_EQ(headless_beeps(), beeps + 2); });
  retype("13,50");
  type_line("2");
  headless_check([] { expect_cursor(8, 42); });
  repeat();  // back to the description
  headless_check([] { expect_cursor(4, 19); });
  retype("Kölnisch Wasser 4711"_cp);
  cr(2);
  cr();  // "Speichern"
  choose('2');
  type_line("4711");
  cr(3);
  cr();  // nothing changed
  headless_check([] { expect_message("Es gab keine Veränderungen"_cp); });
  cr();
  leave_menu();
  run();
  expect_left();
  EXPECT_EQ(index_bytes(), index_file(sale_test_articles));
  std::string data = data_file(sale_test_articles);
  data.replace(2 * 68, 28, article_record("Kölnisch Wasser 4711"_cp, 1350, '2').substr(0, 28));
  EXPECT_EQ(data_bytes(), data);
}

// A VAT key that MWST.SYS does not set up (3 here) is refused as the sale refuses it, in a new
// article and in a change; "Nein" at the deletion question goes back to the key, and 0 (no
// VAT) is taken.
TEST_F(Maintenance, AVatKeyWithoutARateIsRefusedAsInTheSale) {
  choose('1');
  type_line("NEU");
  type_line("Tee");
  type_line("2,50");
  type_line("3");
  headless_check([] { expect_message("Bitte gültigen MwSt-Schlüssel eingeben"_cp); });
  cr(2);  // the message, then "Nein" at "Diese Position löschen ?"
  headless_check([] { expect_cursor(4, 52); });
  retype("0");
  headless_key(keys::esc);  // row 2 empty: to the confirmation
  cr();                     // "Speichern"
  choose('2');
  type_line("4711");
  cr(2);  // description and price as they are
  retype("9");
  headless_check([] { expect_message("Bitte gültigen MwSt-Schlüssel eingeben"_cp); });
  cr(2);
  headless_check([] { expect_cursor(4, 52); });
  retype("2");
  cr();  // "Speichern"
  leave_menu();
  run();
  expect_left();
  std::string data = data_file(sale_test_articles);
  data.replace(2, 4, le32(4));
  data.replace(2 * 68, 68, article_record("Kölnisch Wasser"_cp, 1295, '2'));
  data += article_record("Tee", 250, '0');
  EXPECT_EQ(data_bytes(), data);
}

// ---- "Artikel löschen" ----

TEST_F(Maintenance, DeletionOfAnArticle) {
  choose('3');
  type_line("MÜSLI"_cp);
  headless_check([] {
    EXPECT_EQ(screen_text(4), table_row(1, "MÜSLI"_cp, "Müsli"_cp, "3.79", "2"));
    EXPECT_EQ(screen_text(8), " Löschen  Wiederholen  Nicht löschen");
    EXPECT_EQ(headless_attribute(8, 26), attribute_selected);
  });
  cr();  // "Nicht löschen" keeps the article
  headless_check([] { expect_menu(3); });
  cr();
  type_line("4711");
  repeat();  // the number again
  headless_check([] { expect_cursor(4, 5); });
  retype("müsli"_cp);
  headless_keys({keys::left, keys::left, keys::cr});  // "Löschen"
  choose('3');
  headless_key(keys::esc);
  headless_keys({keys::left, keys::left, keys::cr});
  headless_check([] { expect_message("Es gab nichts zu löschen"_cp); });
  cr();
  leave_menu();
  run();
  expect_left();
  EXPECT_EQ(index_bytes(), index_of({entry_1002, entry_4711},
                                    le32(3) + le32(1) + le32(0x4B415353 ^ 3 ^ (1 << 1))));
  std::string data = data_file(sale_test_articles);
  data.replace(6, 4, le32(1));
  data.replace(3 * 68, 68, std::string(68, '\0'));
  EXPECT_EQ(data_bytes(), data);
}

// ---- "Art-Nr ändern" ----

TEST_F(Maintenance, NewNumberOfAnArticle) {
  choose('4');
  type_line("1002");
  type_line("4711");
  headless_check([] { expect_message("4711 ist schon vorhanden"); });
  cr(2);
  type_line("ABC");
  headless_check([] {
    EXPECT_EQ(screen_text(4), table_row(1, "ABC", "Brötchen"_cp, "0.35", "2"));
    EXPECT_EQ(screen_text(10), " Speichern  Wiederholen  Nicht speichern");
  });
  repeat();  // the old number back, the article number asked again
  headless_check([] {
    EXPECT_EQ(screen_text(7), "");
    EXPECT_EQ(headless_text(4, 5, 4), "1002");
    expect_cursor(4, 5);
  });
  cr();
  type_line("Zwieback");
  cr();
  leave_menu();
  run();
  expect_left();
  EXPECT_EQ(index_bytes(), index_of({entry_4711, entry_muesli, index_entry("Zwieback", 1)}));
  EXPECT_EQ(data_bytes(), data_file(sale_test_articles));
}

// ---- the sale afterwards, and failures ----

TEST_F(Maintenance, TheSaleSeesEveryChangeAtOnce) {
  choose('2');
  type_line("4711");
  cr();
  retype("14");
  cr(2);
  choose('3');
  type_line("1002");
  headless_keys({keys::left, keys::left, keys::cr});
  choose('4');
  type_line("müsli"_cp);
  type_line("M2");
  cr();
  leave_menu();
  run();
  expect_left();

  // A sale: the new price, the deleted and the old number no longer there, the new one found.
  headless_start();
  type_line("4711");
  headless_check([] { EXPECT_EQ(headless_text(4, 56, 5), "14.00"); });
  retype("1");
  cr(4);
  for (const char* gone : {"1002", "müsli"}) {
    const std::string number = utf8_to_cp437(gone);
    type_line(number.c_str());
    headless_check([number] { expect_message((number + " ist nicht vorhanden").c_str()); });
    cr(2);
  }
  type_line("m2");
  headless_check([] { EXPECT_EQ(headless_text(5, 30, 5), "Müsli"); });
  headless_key(keys::esc);  // no quantity: the position check
  answer_yes();
  leave_sale();
  SaleTest::run();
  EXPECT_EQ(headless_keys_left(), 0u);
}

// A write that fails during a change: its message, then back to the main menu with the files
// closed and the article as it was.
TEST_F(Maintenance, FailedChangeShowsTheMessageAndLeaves) {
  ScopedFileFaults faults;
  choose('3');
  type_line("4711");
  headless_check([] { fail_file_change(1); });
  headless_keys({keys::left, keys::left, keys::cr});
  headless_check([] {
    fail_file_change(0);
    expect_message("Fehler beim Schreiben auf C:/DATEN/DATEN.SCH");
  });
  cr();
  run();
  expect_left();
  expect_unchanged();
}

// Each change of the entries with each of its writes, syncs and renames failing in turn: the
// message, then the main menu with the files closed; the next maintenance finds the articles as
// they were or as the change leaves them (a batch may leave records counted that nothing refers
// to).
struct FailingEntry {
  const char* name;
  std::function<void()> up_to_confirmation;  // from the menu to the confirmation line
  std::function<void()> confirm;             // "Speichern" or "Löschen"
};

// Test names show the entry's name only.
void PrintTo(const FailingEntry& entry, std::ostream* os) { *os << entry.name; }

class MaintenanceFailure : public Maintenance, public ::testing::WithParamInterface<FailingEntry> {
 protected:
  // The entry once with the k-th change failing (0: none); the changes counted.
  long run_entry(long k, bool fails) {
    const FailingEntry& entry = GetParam();
    long counted = 0;
    ScopedFileFaults faults;
    entry.up_to_confirmation();
    headless_check([k] { fail_file_change(k); });
    entry.confirm();
    headless_check([&counted] {
      counted = file_changes_counted();
      fail_file_change(0);
    });
    if (fails) {
      headless_check(
          [] { EXPECT_EQ(headless_text(24, 3, 38), "Fehler beim Schreiben auf C:/DATEN/DAT"); });
      cr();  // the message; then the main menu
    } else {
      leave_menu();
    }
    run();
    expect_left();
    return counted;
  }
};

TEST_P(MaintenanceFailure, EveryFailingWriteLeavesTheOldOrTheNewArticles) {
  const std::string old_index = index_bytes(), old_data = data_bytes();
  const long changes = run_entry(0, false);
  ASSERT_GT(changes, 0);
  const std::string new_index = index_bytes(), new_data = data_bytes();
  ASSERT_TRUE(new_index != old_index || new_data != old_data);
  for (long k = 1; k <= changes; ++k) {
    SCOPED_TRACE("change " + std::to_string(k) + " of " + std::to_string(changes) + " fails");
    write_host_file(data("DATEN.SCH"), old_index);
    write_host_file(data("DATEN.DAT"), old_data);
    static_cast<void>(dos_remove_file("C:/DATEN/.DATEN.SCH.spare"));
    headless_start();
    run_entry(k, true);
    // The next maintenance opens both files for update (and mends what the change left).
    headless_start();
    leave_menu();
    run();
    expect_left();
    if (index_bytes() != new_index || data_bytes() != new_data) {
      EXPECT_EQ(index_bytes(), old_index);
      // Only records that nothing refers to may have been added (and counted).
      const std::string data_now = data_bytes();
      EXPECT_EQ(data_now.substr(0, 2), old_data.substr(0, 2));
      EXPECT_EQ(data_now.substr(6, old_data.size() - 6), old_data.substr(6));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachEntry, MaintenanceFailure,
    ::testing::Values(FailingEntry{"batch",
                                   [] {
                                     choose('1');
                                     for (const char* number : {"N1", "N2"}) {
                                       type_line(number);
                                       type_line("Neu");
                                       type_line("1");
                                       type_line("1");
                                     }
                                     headless_key(keys::esc);
                                   },
                                   [] { cr(); }},
                      FailingEntry{"change",
                                   [] {
                                     choose('2');
                                     type_line("4711");
                                     cr();
                                     retype("14");
                                     cr();
                                   },
                                   [] { cr(); }},
                      FailingEntry{"delete",
                                   [] {
                                     choose('3');
                                     type_line("1002");
                                   },
                                   [] {
                                     headless_keys({keys::left, keys::left, keys::cr});
                                   }},
                      FailingEntry{"new number",
                                   [] {
                                     choose('4');
                                     type_line("1002");
                                     type_line("ZZ");
                                   },
                                   [] { cr(); }}),
    [](const ::testing::TestParamInfo<FailingEntry>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST_F(Maintenance, OpeningFailureIsRetriedOrGivenUp) {
  const std::string index = index_bytes();
  static_cast<void>(dos_remove_file("C:/DATEN/DATEN.SCH"));
  headless_check([] { expect_message("C:/DATEN/DATEN.SCH ist nicht vorhanden"); });
  cr();
  headless_check([this, index] { write_host_file(data("DATEN.SCH"), index); });
  cr();
  headless_check([] { expect_menu(1); });
  leave_menu();
  run();
  expect_left();
  static_cast<void>(dos_remove_file("C:/DATEN/DATEN.DAT"));
  headless_check([] { expect_message("C:/DATEN/DATEN.DAT ist nicht vorhanden"); });
  headless_key(keys::esc);
  run();
  expect_left();
}

}  // namespace

// In the legal mode a new price or VAT key asks first when receipts were booked since the last
// closing: "Nein" saves nothing and is back in the menu, "Ja" saves. Without such receipts, with
// the mode off, or for a new description alone nothing is asked.
TEST_F(Maintenance, PriceChangeSinceTheLastClosingIsAskedFirst) {
  FiscalDefaultsAfter defaults_after;
  struct {
    const char* name;
    bool mode, closed, price;
    int answer;  // 0 not asked, 1 "Ja", 2 "Nein"
  } cases[] = {
      {"asked, Nein", true, false, true, 2}, {"asked, Ja", true, false, true, 1},
      {"closed since", true, true, true, 0}, {"description only", true, false, false, 0},
      {"mode off", false, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_articles(sale_test_articles);
    ASSERT_TRUE(record_one_booked_receipt(c.closed));
    write_host_file(data("FISKAL.SYS"), shop_fiscal_file(c.mode));
    ASSERT_TRUE(kasse::fiscal::load_fiscal_settings().ok());
    choose('2');
    type_line("4711");
    if (c.price) {
      cr();
      retype("13,50");
    } else {
      retype("Kölnisch Wasser 4711"_cp);
      cr();
    }
    cr();  // the VAT key
    cr();  // "Speichern"
    if (c.answer != 0) {
      headless_check([] { expect_message("Seit dem letzten Kassenabschluss sind Bons gebucht"); });
      cr();
      headless_check([] {
        EXPECT_NE(headless_screen_utf8().find("Trotzdem speichern ?  Ja  Nein"), std::string::npos)
            << headless_screen_utf8();
      });
      if (c.answer == 1) {
        answer_yes();
      } else {
        cr();
        headless_check([] { expect_menu(2); });
      }
    }
    leave_menu();
    run();
    expect_left();
    std::string want = data_file(sale_test_articles);
    if (c.answer != 2) {
      want.replace(2 * 68, 28,
                   c.price ? article_record("Kölnisch Wasser"_cp, 1350, '1').substr(0, 28)
                           : article_record("Kölnisch Wasser 4711"_cp, 1295, '1').substr(0, 28));
    }
    EXPECT_EQ(data_bytes(), want);
  }
}
