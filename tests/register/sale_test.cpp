// The sale's position entry on the headless console: opening the files with their retries, the
// sale screen, the fields of a position with the article lookup, the quantity presets and the
// line totals, the running total, the position check, navigation and the scrolling window, and
// the end prompt.
#include "register/sale.h"

#include <memory>
#include <string>
#include <vector>

#include "articles/article_files.h"
#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "tests/register/sale_fixture.h"
#include "tests/support/headless.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::articles;
using namespace kasse::daybook;
using namespace kasse::testing;
using namespace kasse::rumo;

namespace {

// A new day file is 28 bytes: the record length 56 as a 16-bit word, then zeros. Tests compare the
// whole file with it to show that nothing was booked.
const std::string empty_day_file = le16(56) + std::string(26, '\0');

// The row adds up to the full width: blank, 27 bars, blank, the 21 characters of "Barverkauf
// (05.03.91)", blank, 28 bars, blank, which makes 80. The bars are appended in a loop because one
// bar takes several bytes in UTF-8.
std::string title_row() {
  std::string left, right;
  for (int k = 0; k < 27; ++k) left += "═";
  for (int k = 0; k < 28; ++k) right += "═";
  return " " + left + " Barverkauf (05.03.91) " + right + " ";
}

// A position index as the window shows it, right-aligned in two columns.
std::string index_text(int position) {
  // Two digits and the terminating zero fit; the positions tested here end at 50.
  char index[4];
  std::snprintf(index, sizeof index, "%2d", position);
  return index;
}

// The article number field of a position waiting on `row`: the row's index and the two markers.
void expect_article_field(int row, int position) {
  // The 18 columns are the index in 1 and 2, a blank, the marker in 4, thirteen input columns 5 to
  // 17 and the marker in 18. Because the input columns must be blank, this check holds only for a
  // position whose article number is still empty.
  EXPECT_EQ(headless_text(row, 1, 18), index_text(position) + " ·             ·")
      << headless_screen_utf8();
  EXPECT_EQ(headless_cursor_row(), row);
  EXPECT_EQ(headless_cursor_column(), 5);
}

// "Diese Position löschen ? " on row 24 with "Nein" selected.
void expect_delete_question() {
  // The question fills columns 1 to 24, so "Ja" starts in column 27 and "Nein" in column 31. Those
  // two columns are probed to tell which answer is selected.
  EXPECT_EQ(screen_text(24), "Diese Position löschen ?  Ja  Nein") << headless_screen_utf8();
  EXPECT_EQ(headless_attribute(24, 31), attribute_selected);
  EXPECT_EQ(headless_attribute(24, 27), attribute_normal);
}

}  // namespace

// ---- Start and leaving ----

TEST_F(SaleTest, StartShowsTheSaleScreenAndLeavingKeepsTheNewDayFile) {
  // A check is queued among the keys and does not run here: it runs during run(), once the keys
  // queued before it have been used up. So a test first writes its whole script, then calls run(),
  // and anything a check refers to must still exist at that point.
  headless_check([] {
    EXPECT_EQ(headless_row_utf8(1), title_row());
    EXPECT_EQ(screen_text(3),
              "Pos Art-Nr(?)     Menge      Bezeichnung            Vk-Preis    Ges-Preis MW");
    // Position 1 waits on row 4, so row r shows position r - 3 and rows 5 to 13 show 2 to 10. The
    // dashes on row 14 close the window of ten.
    expect_article_field(4, 1);
    for (int row = 5; row <= 13; ++row) EXPECT_EQ(screen_text(row), index_text(row - 3));
    EXPECT_EQ(headless_row_utf8(14), std::string(78, '-') + "  ");
    for (int row = 15; row <= 25; ++row) EXPECT_EQ(screen_text(row), "") << row;
    EXPECT_EQ(help_index, 4);
    EXPECT_TRUE(day_file.file.is_open());
  });
  leave_sale();
  run();
  // No keys left over means the sale ended exactly where the script expects. A prompt too few on
  // the way would leave keys in the queue.
  EXPECT_EQ(headless_keys_left(), 0u);
  // Opening the sale creates the day file at once, and leaving without a booking keeps it.
  EXPECT_EQ(day_file_bytes(), empty_day_file);
  EXPECT_FALSE(day_file.file.is_open());
  // Leaving has to release both article files and the day file, show the cursor again and put the
  // help index back from 4 to 0, so that the caller finds the state it had before.
  EXPECT_EQ(article_files.index_mode, 0);
  EXPECT_EQ(article_files.data_mode, 0);
  EXPECT_TRUE(headless_cursor_visible());
  EXPECT_EQ(help_index, 0);
}

// Comparing every byte shows that an existing day file is neither truncated nor given a new
// header.
TEST_F(SaleTest, SecondStartOnTheSameDayOpensTheExistingDayFile) {
  // The header is padded to one record length: 2 + 4 + 2 + 48 = 56 bytes. Four records of 56 bytes
  // follow, matching the count 4, and their filler 'x' would show any overwriting.
  const std::string booked = le16(56) + le32(4) + le16(1) + std::string(48, '\0') +
                             std::string(4 * 56, 'x');
  write_host_file(data("T_050391.DAT"), booked);
  leave_sale();
  run();
  EXPECT_EQ(day_file_bytes(), booked);
}

// A file that cannot be opened: its message with the retry question; CR tries the same file
// again, ESC returns to the main menu.
struct OpenFailure {
  // Becomes the last part of the test's name, so it must consist of letters and digits.
  const char* name;
  const char* file;
  // The bytes that replace the file; an empty string means that the file is removed instead.
  std::string broken;
  // In CP437, as expect_message converts it for the comparison with the screen.
  const char* message;
  bool day_file_created;  // before the failing file is reached
};

// Runs both tests below once for each way of failing, on a shop that is otherwise complete.
class SaleOpening : public SaleTest, public ::testing::WithParamInterface<OpenFailure> {
 protected:
  // The base set-up comes first: it writes the good files and loads the configuration, so the
  // damage done afterwards is met by the sale and not by the start-up.
  void SetUp() override {
    SaleTest::SetUp();
    // Kept before the file is damaged, so that the retry test can put it back. It stays empty for
    // the day file, which no set-up step has written yet.
    good = read_host_file(data(GetParam().file));
    if (GetParam().broken.empty())
      static_cast<void>(dos_remove_file((std::string("C:/DATEN/") + GetParam().file).c_str()));
    else
      write_host_file(data(GetParam().file), GetParam().broken);
  }
  // Queues the check of the box. The blank row 1 shows that the sale screen is not drawn while a
  // file still fails to open. The parameter may be captured by reference because it outlives the
  // run.
  void expect_retry_box() {
    const OpenFailure& failure = GetParam();
    headless_check([&failure] {
      expect_message(failure.message);
      EXPECT_EQ(headless_text(25, 3, 29), "CR=wiederholen, ESC=abbrechen");
      EXPECT_EQ(screen_text(1), "");
    });
  }
  std::string good;
};

// ESC ends the sale at the first box, and files opened before the failing one must be closed
// again.
TEST_P(SaleOpening, EscLeavesTheSale) {
  expect_retry_box();
  headless_key(keys::esc);
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  // The article files are opened before the day file, so when one of them fails no day file
  // appears. In the day file's own case it exists because SetUp wrote the broken one.
  EXPECT_EQ(host_file_exists(data("T_050391.DAT")), GetParam().day_file_created);
  EXPECT_FALSE(day_file.file.is_open());
  EXPECT_EQ(article_files.index_mode, 0);
  EXPECT_TRUE(headless_cursor_visible());
}

// The first CR meets the file still broken and must bring up the same box; the second finds it
// repaired and must reach the sale screen.
TEST_P(SaleOpening, CrTriesTheSameFileAgain) {
  expect_retry_box();
  headless_key(keys::cr);
  expect_retry_box();
  std::string path = data(GetParam().file);
  // An empty copy stands for the day file case, where a valid file without records is written
  // instead.
  std::string good_bytes = good.empty() ? empty_day_file : good;
  // Here a check serves as a hook that repairs the file in the middle of the run, after the second
  // box has appeared. Writing it before run() would remove the failure under test. Path and bytes
  // are captured by value.
  headless_check([path, good_bytes] { write_host_file(path, good_bytes); });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(headless_row_utf8(1), title_row());
    expect_article_field(4, 1);
  });
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(day_file_bytes(), empty_day_file);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaleOpening,
    ::testing::Values(OpenFailure{"IndexMissing", "DATEN.SCH", "",
                                  "C:/DATEN/DATEN.SCH ist nicht vorhanden", false},
                      OpenFailure{"DataRecordLength", "DATEN.DAT", le16(67) + std::string(8, '\0'),
                                  "Satzlänge stimmt nicht bei C:/DATEN/DATEN.DAT"_cp, false},
                      OpenFailure{"DayFileRecordLength", "T_050391.DAT",
                                  le16(57) + std::string(26, '\0'),
                                  "Satzlänge stimmt nicht bei C:/DATEN/T_050391.DAT"_cp, true}),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return info.param.name; });

// ---- A position ----

TEST_F(SaleTest, ArticleNumberFillsThePositionAndTheRunningTotalFollows) {
  // The number alone is typed; the rest of the row must come from the article files.
  type_line("4711");
  headless_check([] {
    // Description, price and VAT key taken; the quantity field proposes the general preset.
    EXPECT_EQ(headless_text(4, 18, 3), "·1 ");
    // The price 1295 is stored in hundredths and shown as 12.95. It takes columns 56 to 60 and so
    // ends at the right edge of the price field.
    EXPECT_EQ(headless_text(4, 30, 15), "Kölnisch Wasser");
    EXPECT_EQ(headless_text(4, 56, 5), "12.95");
    EXPECT_EQ(headless_text(4, 76, 1), "1");
    expect_cursor(4, 19);
  });
  // The field already holds the preset "1", so it is blanked before the 2 is typed. The four CRs
  // then accept description, price, total and VAT key.
  retype("2");
  cr(4);
  headless_check([] {
    ScreenRow position;
    // Without the markers: they belong to the field being edited, and the cursor has moved on to
    // position 2.
    position.at(1, " 1").at(5, "4711").at(19, "2").at(30, "Kölnisch Wasser"_cp);
    position.ending(60, "12.95").ending(73, "25.90").at(76, "1");
    EXPECT_EQ(headless_row_utf8(4), position.readable());
    expect_article_field(5, 2);
    ScreenRow total;
    total.at(41, "Gesamtsumme").ending(61, "DM").ending(73, "25.90");
    EXPECT_EQ(headless_row_utf8(15), total.readable());
    ScreenRow underline;
    // Fourteen signs from column 60 end in column 73, right below the last digit of the sum.
    underline.at(60, std::string(14, '='));
    EXPECT_EQ(headless_row_utf8(16), underline.readable());
  });
  leave_sale();
  run();
  // The line table counts from 1 and still holds the entered lines after the sale has returned.
  // The total is 2 * 1295 = 2590 hundredths.
  const LineRecord& line = line_table[1];
  EXPECT_STREQ(line.article_number, "4711");
  EXPECT_STREQ(line.description, "Kölnisch Wasser"_cp);
  EXPECT_EQ(line.price, 1295);
  EXPECT_EQ(line.quantity, 2);
  EXPECT_EQ(line.total, 2590);
  EXPECT_EQ(line.vat_key, '1');
}

// The index holds "müsli" and the match must fold umlauts as well as plain letters. The line keeps
// the number as it was typed, not as the index spells it.
TEST_F(SaleTest, ArticleNumbersAreFoundWhateverTheirCase) {
  type_line("MÜSLI"_cp);
  headless_check([] { EXPECT_EQ(headless_text(4, 30, 5), "Müsli"); });
  retype("1");
  cr(4);
  leave_sale();
  run();
  EXPECT_STREQ(line_table[1].article_number, "MÜSLI"_cp);
  EXPECT_EQ(line_table[1].price, 379);
  EXPECT_EQ(line_table[1].vat_key, '2');
}

// The total of a position: quantity with the configured decimals times price, rounded half
// away from zero to hundredths.
struct LineTotalCase {
  // Decimal places set for quantities. The stored quantity is an integer scaled by that power of
  // ten, so 1.5 with one decimal is 15.
  int decimals;
  const char* quantity;
  const char* price;
  std::int32_t stored_quantity;
  std::int32_t total;
  const char* total_text;
};

// Worked example: 1.5 at 3.99 is 15 * 399 / 10 = 598.5 hundredths, which gives 599. For -0.15 at
// 16.90 it is -253.5, which gives -254, away from zero. The row with "2,5" and "0,99" shows that a
// comma is taken as the decimal sign too.
TEST_F(SaleTest, LineTotals) {
  const LineTotalCase cases[] = {
      {0, "3", "1.99", 3, 597, "5.97"},
      {0, "-3", "1.99", -3, -597, "-5.97"},
      {1, "1.5", "3.99", 15, 599, "5.99"},
      {2, "0.33", "3.00", 33, 99, "0.99"},
      {3, "0.333", "3.00", 333, 100, "1.00"},
      {3, "-0.333", "3", -333, -100, "-1.00"},
      {2, "2,5", "0,99", 250, 248, "2.48"},
      {0, "7", "0.05", 7, 35, "0.35"},
      // Exact halves of a cent (weighed goods), which a binary product puts just below .5.
      {2, "0.15", "4.10", 15, 62, "0.62"},
      {2, "-0.15", "16.90", -15, -254, "-2.54"},
      {3, "0.011", "5.00", 11, 6, "0.06"},
  };
  for (const LineTotalCase& c : cases) {
    SCOPED_TRACE(std::string(c.quantity) + " x " + c.price);
    // Each case is a sale of its own on a fresh console; the decimals are set before run(), on top
    // of the loaded configuration.
    headless_start();
    shop_settings.decimal_places = static_cast<std::int16_t>(c.decimals);
    key_manual(c.quantity, "Tee", c.price, "1");
    headless_check([&c] {
      // The total is right-aligned in the 12 columns 62 to 73; two blanks follow and the VAT key
      // stands in column 76.
      EXPECT_EQ(screen_text(4, 62),
                std::string(12 - std::strlen(c.total_text), ' ') + c.total_text + "  1");
      expect_article_field(5, 2);
    });
    leave_sale();
    run();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(line_table[1].quantity, c.stored_quantity);
    EXPECT_EQ(line_table[1].total, c.total);
  }
}

// The fields of a position in their order: input column and length (the two markers), a
// character the field refuses, and a value beyond its range with the range message, after which
// the field is asked again from its initial text.
struct PositionFieldCase {
  // Names the field in failure reports.
  const char* name;
  // First input column; the markers stand one column before it and directly after the last one, so
  // for the quantity in columns 18 and 29.
  int column;
  int length;
  const char* refused;
  const char* beyond;  // nullptr: no range beyond the field
  const char* message;
  // Empty means that the field's initial text is accepted with a bare CR.
  const char* valid;  // typed before CR to go on to the next field
};

// The loop only builds the script: the six fields belong to one position and are worked through by
// the single run() at the end.
TEST_F(SaleTest, FieldsOfAPositionWithTheirColumnsCharactersAndRanges) {
  // Neighbouring fields share a marker: the article number takes columns 5 to 17 and ends at the
  // marker in 18, which also opens the quantity at 19. The quantity refuses "." because the shop
  // uses whole quantities, and the price refuses "-" because its range starts at 0.
  const PositionFieldCase fields[] = {
      {"article number", 5, 13, "~", nullptr, nullptr, ""},
      {"quantity", 19, 10, ".", "1000000", "Eingabe bitte von -999999 bis 999999", ""},
      {"description", 30, 20, "~", nullptr, nullptr, "Tee"},
      {"price", 51, 10, "-", "10000000", "Eingabe bitte von 0 bis 9999999", "2.50"},
      {"total", 62, 12, "?", "-21400001", "Eingabe bitte von -21400000 bis 21400000", ""},
      {"VAT key", 76, 1, "-", nullptr, nullptr, "1"},
  };
  for (const PositionFieldCase& f : fields) {
    // Queued up to twice per field. It holds a reference to an element of the table, which lives
    // until the test ends.
    auto expect_field = [&f] {
      SCOPED_TRACE(f.name);
      expect_cursor(4, f.column);
      EXPECT_EQ(headless_text(4, f.column - 1, 1), "·") << headless_screen_utf8();
      EXPECT_EQ(headless_text(4, f.column + f.length, 1), "·") << headless_screen_utf8();
    };
    // Shared between two queued checks that run after this loop iteration is over; a plain local
    // variable would no longer exist then. The first check stores the count and the second
    // compares with it.
    auto beeps = std::make_shared<int>(0);
    headless_check([expect_field, beeps] {
      expect_field();
      *beeps = headless_beeps();
    });
    // A refused character must beep once and leave the cursor where it is.
    headless_type(f.refused);
    headless_check([&f, beeps] {
      EXPECT_EQ(headless_beeps(), *beeps + 1) << f.name;
      EXPECT_EQ(headless_cursor_column(), f.column) << f.name;
    });
    if (f.beyond != nullptr) {
      // The range is tested on CR, not while typing. The next CR closes the message, and the field
      // must then be open again in its place.
      retype(f.beyond);
      headless_check([&f] { expect_message(f.message); });
      cr();
      headless_check(expect_field);
    }
    // Blanks the initial text when something is to be typed. For quantity and total it is left
    // alone, so the preset 1 and the computed 1 * 2.50 = 2.50 are accepted.
    if (f.valid[0] != 0) headless_key(keys::ctrl_end);
    type_line(f.valid);
  }
  headless_check([] { expect_article_field(5, 2); });
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  const LineRecord& line = line_table[1];
  EXPECT_STREQ(line.description, "Tee");
  EXPECT_EQ(line.quantity, 1);
  EXPECT_EQ(line.price, 250);
  EXPECT_EQ(line.total, 250);
  EXPECT_EQ(line.vat_key, '1');
}

// With three decimals the input 2.5 is stored as 2500 thousandths and shown padded to "2.500",
// left-aligned in the field.
TEST_F(SaleTest, QuantityShownWithItsDecimals) {
  shop_settings.decimal_places = 3;
  key_manual("2.5", "Draht", "1.00", "1");
  headless_check([] { EXPECT_EQ(headless_text(4, 19, 10), "2.500     "); });
  leave_sale();
  run();
  EXPECT_EQ(line_table[1].quantity, 2500);
}

// Slot 0 is special: its code holds how many coded presets follow, as text, and its preset is the
// general one used when no code matches. The number is upper-cased for the comparison, umlauts
// included, so codes are given in capitals. A match must be at the start: "xab" gets the general
// preset.
TEST(QuantityPreset, FirstCodeThatBeginsTheUpperCasedNumber) {
  start_toolkit();
  std::strcpy(shop_settings.presets[0].code, "2");
  std::strcpy(shop_settings.presets[0].preset, "1");
  std::strcpy(shop_settings.presets[1].code, "AB");
  std::strcpy(shop_settings.presets[1].preset, "5");
  std::strcpy(shop_settings.presets[2].code, "ÄP"_cp);
  std::strcpy(shop_settings.presets[2].preset, "2.500");
  struct {
    const char* number;
    const char* preset;
  } cases[] = {
      {"ab12", "5"},         {"AB", "5"},           {"A", "1"},     {"xab", "1"},
      {"äpfel"_cp, "2.500"}, {"ÄPFEL"_cp, "2.500"}, {"apfel", "1"}, {"", "1"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(quantity_preset(c.number), c.preset) << cp437_to_utf8(c.number);

  // Only as many coded presets as slot 0 counts; an empty code matches nothing.
  std::strcpy(shop_settings.presets[0].code, "1");
  // With the count lowered to 1 the search ends before slot 2, so "ÄP" is no longer found and the
  // general preset applies.
  EXPECT_STREQ(quantity_preset("äpfel"_cp), "1");
  std::strcpy(shop_settings.presets[0].code, "2");
  // An empty code would be the beginning of any number, so it has to be skipped. The search still
  // goes on to slot 2 behind it, as "äpfel" shows.
  shop_settings.presets[1].code[0] = 0;
  EXPECT_STREQ(quantity_preset("ab12"), "1");
  EXPECT_STREQ(quantity_preset("äpfel"_cp), "2.500");
}

// The code is compared with the upper-cased number, so "müsli" takes the preset of "MÜ". Five CRs
// accept quantity to VAT key, and the sum is 4 * 3.79 = 15.16.
TEST_F(SaleTest, QuantityPresetByCodeIsProposed) {
  std::strcpy(shop_settings.presets[1].code, "MÜ"_cp);
  std::strcpy(shop_settings.presets[1].preset, "4");
  type_line("müsli"_cp);
  headless_check([] { EXPECT_EQ(headless_text(4, 18, 3), "·4 "); });
  cr(5);
  headless_check([] { EXPECT_EQ(screen_text(15, 41), "Gesamtsumme        DM       15.16"); });
  leave_sale();
  run();
  EXPECT_EQ(line_table[1].quantity, 4);
}

// An article fills a position that is still blank; a position already filled keeps its quantity,
// description, price and key when its number is changed. So the line ends up with number 1002 at
// the price of 4711, total 2 * 12.95.
TEST_F(SaleTest, ChangedArticleNumberKeepsDescriptionPriceAndKey) {
  key_article("4711", "2");
  headless_key(keys::up);
  headless_check([] {
    expect_cursor(4, 5);
    EXPECT_EQ(headless_text(4, 4, 6), "·4711 ");
  });
  retype("1002");
  headless_check([] { EXPECT_EQ(headless_text(4, 18, 3), "·2 "); });
  cr(5);
  headless_check([] { expect_article_field(5, 2); });
  leave_sale();
  run();
  const LineRecord& line = line_table[1];
  EXPECT_STREQ(line.article_number, "1002");
  EXPECT_STREQ(line.description, "Kölnisch Wasser"_cp);
  EXPECT_EQ(line.price, 1295);
  EXPECT_EQ(line.vat_key, '1');
  EXPECT_EQ(line.total, 2590);
}

// The first CR closes the message and the second answers the question about showing the keys
// without opening the list. The field is then blank again and the position counts as empty.
TEST_F(SaleTest, UnknownArticleNumberIsRefused) {
  type_line("9999");
  headless_check([] { expect_message("9999 ist nicht vorhanden"); });
  cr();
  headless_check([] { EXPECT_EQ(screen_text(24), "Schlüssel anzeigen  Ja  Nein"); });
  cr();
  headless_check([] {
    expect_article_field(4, 1);
    EXPECT_EQ(screen_text(24), "");
  });
  leave_sale();
  run();
  EXPECT_TRUE(line_is_empty(1));
}

// The index knows the number, the data file has no record for it: the article and its missing
// record are named and nothing of the article is taken, so the position check asks for a
// description.
TEST_F(SaleTest, ArticleWhoseRecordCannotBeReadIsReportedAndNotTaken) {
  // Cuts the data file to its first record while the index still points "müsli" to record 3. This
  // happens before run(), which opens the files.
  write_host_file(data("DATEN.DAT"), data_file({sale_test_articles[0]}));
  type_line("müsli"_cp);
  headless_check([] { expect_message("Artikel müsli: Satz 3 fehlt in DATEN.DAT"_cp); });
  cr();
  // After the message the entry still goes on to the quantity, with the general preset, though the
  // line has taken nothing but the number.
  headless_check([] {
    expect_cursor(4, 19);
    EXPECT_EQ(headless_text(4, 18, 3), "·1 ");
    EXPECT_STREQ(line_table[1].description, "");
    EXPECT_EQ(line_table[1].price, 0);
    EXPECT_EQ(line_table[1].vat_key, 0);
  });
  // ESC in a later field leads to the position check, which complains about the blank description.
  // CR closes the message and "Ja" deletes the position.
  headless_key(keys::esc);
  headless_check([] { expect_message("Bitte Bezeichnung eingeben"); });
  cr();
  answer_yes();
  headless_check([] { expect_article_field(4, 1); });
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_TRUE(line_is_empty(1));
}

// The list uses rows from 15 on, below the window, and asks for a starting key first. A bare CR
// lists from the first key, which puts 1002 on row 15 and müsli, the third, on row 17. ESC takes
// no key and clears the rows again.
TEST_F(SaleTest, QuestionMarkOpensTheKeyListBelowTheWindow) {
  type_line("?");
  headless_check([] {
    EXPECT_EQ(headless_text(15, 5, 4), "Ab:·");
    EXPECT_EQ(headless_cursor_row(), 15);
  });
  cr();
  headless_check([] {
    EXPECT_EQ(headless_text(15, 5, 13), "1002         ");
    EXPECT_EQ(headless_text(17, 5, 5), "müsli");
  });
  headless_key(keys::esc);
  headless_check([] {
    expect_article_field(4, 1);
    EXPECT_EQ(screen_text(15), "");
  });
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(SaleTest, ResultBeyondTheLimitAsksForTheQuantityAgain) {
  // 3 * 999999999 = 2999999997 hundredths is more than the 21400000.00 the total field admits;
  // twice the price, 19999999.98, still fits.
  write_articles({{"GROSS", "Maschine", 999999999, '1'}});
  type_line("GROSS");
  retype("3");
  headless_check([] { expect_message("Ergebnis wird zu groß/klein"_cp); });
  cr();
  // The product is refused before it is stored, so the total is still 0 while the quantity is
  // asked again.
  headless_check([] {
    expect_cursor(4, 19);
    EXPECT_EQ(line_table[1].total, 0);
  });
  retype("2");
  cr(4);
  headless_check([] { EXPECT_EQ(screen_text(15, 41), "Gesamtsumme        DM 19999999.98"); });
  // A second such position: its total fits, the running total does not.
  type_line("GROSS");
  retype("1");
  headless_check([] { expect_message("Ergebnis wird zu groß/klein"_cp); });
  cr();
  // Back at the quantity of position 2, although it is the sum of both lines, 2999999997, that is
  // too large.
  headless_check([] { expect_cursor(5, 19); });
  headless_key(keys::esc);
  // The position is consistent; the check shows the sum's message once more.
  headless_check([] { expect_message("Ergebnis wird zu groß/klein"_cp); });
  cr();
  // The end prompt; "Ok" cannot complete a sum beyond the limit and asks again.
  headless_check([] { EXPECT_EQ(screen_text(16), "Eingabe:  Ok  Wiederholen  Abbrechen"); });
  cr();
  headless_check([] { expect_message("Ergebnis wird zu groß/klein"_cp); });
  cr();
  headless_check([] { EXPECT_EQ(screen_text(16), "Eingabe:  Ok  Wiederholen  Abbrechen"); });
  // ESC moves to "Abbrechen" and CR confirms it, the way out when the sum cannot be settled.
  headless_keys({keys::esc, keys::cr});
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  // The line keeps its own valid total; the sum is what blocked the sale, and nothing was booked.
  EXPECT_EQ(line_table[2].total, 999999999);
  EXPECT_EQ(day_file_bytes(), empty_day_file);
}

// ---- The position check ----

TEST_F(SaleTest, TotalUnlikeQuantityTimesPriceGoesBackToTheQuantity) {
  // Skips the article number, so the position is entered by hand.
  cr();
  retype("3");
  type_line("Tee");
  type_line("1.99");
  headless_check([] { EXPECT_EQ(headless_text(4, 62, 5), "5.97 "); });
  // One hundredth more than the computed 3 * 1.99 = 5.97. The field accepts it; the difference is
  // reported after the last field, when the whole position is checked.
  retype("5.98");
  type_line("1");
  headless_check([] { expect_message("Menge * Vk-Preis <> Ges-Preis"); });
  cr();
  headless_check(expect_delete_question);
  // "Nein" keeps the position. The entry resumes at the quantity, from where the total can be
  // computed again.
  cr();
  headless_check([] {
    expect_cursor(4, 19);
    EXPECT_EQ(screen_text(24), "");
  });
  cr(5);  // quantity 3 again: the total is computed anew
  headless_check([] { expect_article_field(5, 2); });
  leave_sale();
  run();
  EXPECT_EQ(line_table[1].total, 597);
}

TEST_F(SaleTest, DeletedPositionIsEnteredAgain) {
  key_manual("3", "Tee", "1.99", "1");
  // Entering the position moved the cursor to position 2, so it goes back up to 1. The four CRs
  // pass number, quantity, description and price to reach the total.
  headless_key(keys::up);
  headless_keys({keys::cr, keys::cr, keys::cr, keys::cr});
  retype("1.00");
  cr();
  headless_check([] { expect_message("Menge * Vk-Preis <> Ges-Preis"); });
  cr();
  answer_yes();
  // The deleted position stays the current one and is asked for again from its article number; its
  // amount is gone from the running total.
  headless_check([] {
    expect_article_field(4, 1);
    EXPECT_TRUE(line_is_empty(1));
    EXPECT_EQ(screen_text(15, 41), "Gesamtsumme        DM        0.00");
  });
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(SaleTest, PositionWithoutDescription) {
  // Number, preset quantity 1 and a blank description are passed; the description field itself
  // does not insist on a text.
  cr(3);
  type_line("2.00");
  cr();
  type_line("1");
  headless_check([] { expect_message("Bitte Bezeichnung eingeben"); });
  cr();
  headless_check(expect_delete_question);
  cr();
  // After "Nein" the cursor goes to the field at fault, here the description, and not to the
  // quantity as it does for a wrong total.
  headless_check([] { expect_cursor(4, 30); });
  type_line("Tee");
  cr(3);
  headless_check([] { expect_article_field(5, 2); });
  // A quantity alone is no position either; "Ja" deletes it.
  cr();
  retype("2");
  headless_check([] { expect_cursor(5, 30); });
  // Leaving early with ESC does not avoid the check.
  headless_key(keys::esc);
  headless_check([] { expect_message("Bitte Bezeichnung eingeben"); });
  cr();
  answer_yes();
  headless_check([] {
    expect_article_field(5, 2);
    EXPECT_TRUE(line_is_empty(2));
  });
  leave_sale();
  run();
  EXPECT_STREQ(line_table[1].description, "Tee");
  EXPECT_EQ(line_table[1].total, 200);
  EXPECT_TRUE(line_is_empty(2));
}

// The record is read and its price of 1.50 is taken, but the blank description still has to be
// supplied by hand before the position passes the check.
TEST_F(SaleTest, ArticleWithoutDescriptionIsNotTaken) {
  write_articles({{"LEER", "", 150, '1'}});
  type_line("LEER");
  headless_check([] { expect_cursor(4, 19); });
  cr();
  headless_check([] {
    expect_cursor(4, 30);
    EXPECT_EQ(line_table[1].price, 150);
    EXPECT_STREQ(line_table[1].description, "");
  });
  headless_key(keys::esc);
  headless_check([] { expect_message("Bitte Bezeichnung eingeben"); });
  // The first CR closes the message, the second answers the delete question with "Nein".
  cr();
  cr();
  type_line("Ersatz");
  cr(3);
  headless_check([] { expect_article_field(5, 2); });
  leave_sale();
  run();
  EXPECT_STREQ(line_table[1].description, "Ersatz");
  EXPECT_EQ(line_table[1].price, 150);
}

TEST_F(SaleTest, TotalZeroKeptWithJaSkipsTheVatKeyTest) {
  // Filled by one queued check and read by the next. Capturing it by reference works because run()
  // is called before the test returns.
  int beeps_before = 0;
  // Number and preset quantity are accepted; later two CRs leave the price blank and accept the
  // resulting total of 0.
  cr(2);
  type_line("Gratis");
  cr(2);
  headless_check([&beeps_before] { beeps_before = headless_beeps(); });
  cr();  // no VAT key
  headless_check([&beeps_before] {
    // The question is announced with one beep and takes rows 23 and 24. "Nein" is preselected, so
    // keeping a zero total needs a deliberate move to "Ja".
    EXPECT_EQ(headless_beeps(), beeps_before + 1);
    EXPECT_EQ(headless_text(23, 1, 20), " Ges-Preis ist Null ");
    EXPECT_EQ(headless_text(24, 1, 29), " Eingabe richtig:  Ja  Nein  ");
    EXPECT_EQ(headless_attribute(24, 25), attribute_selected);
  });
  headless_keys({keys::left, keys::cr});
  headless_check([] {
    EXPECT_EQ(screen_text(23), "");
    EXPECT_EQ(screen_text(24), "");
    expect_article_field(5, 2);
  });
  leave_sale();
  run();
  const LineRecord& line = line_table[1];
  EXPECT_STREQ(line.description, "Gratis");
  EXPECT_EQ(line.total, 0);
  // The zero here is the empty key, not the character '0' that a typed 0 would store.
  EXPECT_EQ(line.vat_key, 0);
}

TEST_F(SaleTest, TotalZeroAnsweredNeinGoesBackToTheTotal) {
  cr(2);
  type_line("Gratis");
  cr(2);
  // This time a valid VAT key is given, so the zero total is the one thing the check can object
  // to.
  type_line("1");
  cr();  // "Nein" to "Eingabe richtig: "
  headless_check(expect_delete_question);
  cr();  // "Nein": keep it
  // "Nein" twice, to the zero total and to deleting, returns to the total field and clears the
  // first question from row 23.
  headless_check([] {
    expect_cursor(4, 62);
    EXPECT_EQ(screen_text(23), "");
  });
  // ESC in the total field: the check asks again; "Ja" keeps the position, and the ESC that
  // ended the field ends the entry.
  headless_key(keys::esc);
  headless_check([] { EXPECT_EQ(headless_text(23, 2, 18), "Ges-Preis ist Null"); });
  headless_keys({keys::left, keys::cr});
  headless_check([] { EXPECT_EQ(screen_text(16), "Eingabe:  Ok  Wiederholen  Abbrechen"); });
  headless_keys({keys::esc, keys::cr});
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_STREQ(line_table[1].description, "Gratis");
}

// Key 0 is accepted, and so is 2, which has a rate. Key 3 has none and a blank key is no choice,
// so both are refused and the test then types 1. The total of 1.00 matters: a zero total would
// bring up the other question first.
TEST_F(SaleTest, VatKeyMustBeSetUp) {
  struct {
    const char* typed;
    bool accepted;
    char stored;
  } cases[] = {{"0", true, '0'}, {"2", true, '2'}, {"3", false, '1'}, {"", false, '1'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    headless_start();
    key_manual("1", "Tee", "1.00", c.typed);
    if (!c.accepted) {
      headless_check([] { expect_message("Bitte gültigen MwSt-Schlüssel eingeben"_cp); });
      cr();
      headless_check(expect_delete_question);
      cr();
      // After "Nein" the VAT key alone has to be entered again.
      headless_check([] { expect_cursor(4, 76); });
      type_line("1");
    }
    headless_check([] { expect_article_field(5, 2); });
    leave_sale();
    run();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(line_table[1].vat_key, c.stored);
  }
}

// ---- Navigation and the window ----

TEST_F(SaleTest, NavigationKeys) {
  // Seven positions take rows 4 to 10, so the eighth waits on row 11.
  const char* descriptions[] = {"A", "B", "C", "D", "E", "F", "G"};
  for (const char* d : descriptions) key_manual("1", d, "1.00", "1");
  headless_check([] { expect_article_field(11, 8); });
  headless_key(keys::page_up);
  headless_check([] { expect_cursor(4, 5); });
  headless_key(keys::up);  // not below 1
  headless_check([] { expect_cursor(4, 5); });
  // Page down goes to position 7, the last one with contents, not to the blank eighth where the
  // entry had stopped.
  headless_key(keys::page_down);  // the last used position
  headless_check([] { expect_cursor(10, 5); });
  headless_key(keys::up);
  headless_check([] { expect_cursor(9, 5); });
  headless_key(keys::down);
  headless_check([] { expect_cursor(10, 5); });
  // A movement key in a later field moves too.
  headless_keys({keys::cr, keys::cr, keys::up});
  headless_check([] { expect_cursor(9, 5); });
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(last_used_line(50), 7);
}

// Blank positions may be passed with the down key, and they do not count as used: with none used,
// page down falls back to position 1.
TEST_F(SaleTest, PageDownWithoutPositionsStaysOnTheFirst) {
  headless_keys({keys::down, keys::down});
  headless_check([] { expect_article_field(6, 3); });
  headless_key(keys::page_down);
  headless_check([] { expect_article_field(4, 1); });
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(SaleTest, WindowScrollsByOneAndRedrawsAfterAJump) {
  // Ten steps from position 1 lead to 11, one more than the window holds, so it shows 2 to 11.
  for (int k = 0; k < 10; ++k) headless_key(keys::down);
  headless_check([] {
    expect_article_field(13, 11);
    EXPECT_EQ(screen_text(4), " 2");
    EXPECT_EQ(screen_text(12), "10");
  });
  // Moving up inside the window leaves its contents in place; only the cursor row changes.
  headless_key(keys::up);
  headless_check([] {
    expect_article_field(12, 10);
    EXPECT_EQ(screen_text(4), " 2");
    EXPECT_EQ(screen_text(13), "11");
  });
  // Position 30 is on the bottom row, so the top row shows 30 - 9 = 21.
  for (int k = 0; k < 20; ++k) headless_key(keys::down);
  headless_check([] {
    expect_article_field(13, 30);
    EXPECT_EQ(screen_text(4), "21");
  });
  // The jump leads outside the window, which must be drawn again from position 1.
  headless_key(keys::page_up);
  headless_check([] {
    expect_article_field(4, 1);
    for (int row = 5; row <= 13; ++row) EXPECT_EQ(screen_text(row), index_text(row - 3));
  });
  for (int k = 0; k < 60; ++k) headless_key(keys::down);  // position 50 is the last
  headless_check([] {
    expect_article_field(13, 50);
    EXPECT_EQ(screen_text(4), "41");
  });
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(SaleTest, FiftyPositions) {
  // Fills the table to its last position; the sum is 50 * 12.95 = 647.50.
  for (int k = 0; k < 50; ++k) key_article("4711", "1");
  headless_check([] {
    // Down at position 50 stays there.
    expect_cursor(13, 5);
    EXPECT_EQ(headless_text(13, 1, 9), "50 ·4711 ");
    EXPECT_EQ(headless_text(4, 1, 8), "41  4711");
    EXPECT_EQ(screen_text(15, 41), "Gesamtsumme        DM      647.50");
  });
  headless_key(keys::page_up);
  headless_check([] {
    expect_cursor(4, 5);
    EXPECT_EQ(headless_text(13, 1, 8), "10  4711");
  });
  headless_key(keys::page_down);
  headless_check([] {
    expect_cursor(13, 5);
    EXPECT_EQ(headless_text(4, 1, 8), "41  4711");
  });
  // ESC opens the end prompt with "Ok" preselected. The CRs pass the settlement's first prompts,
  // 650 is the amount typed, and "S" chooses saving.
  headless_key(keys::esc);
  cr();  // "Ok"
  cr(3);
  type_line("650");
  headless_type("S");  // "Speichern"
  cr();
  // Saving is followed by a new sale, which has to be left before run() returns.
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  std::string file = day_file_bytes();
  // The header takes the space of one record and 51 records follow: one for the receipt and one
  // for each of the 50 positions, so 52 * 56 = 2912 bytes.
  ASSERT_EQ(file.size(), 52u * 56u);
  EXPECT_EQ(file.substr(0, 8), le16(56) + le32(51) + le16(1));
  // The receipt's record starts with the 50 positions and the sum of 64750 hundredths.
  EXPECT_EQ(file.substr(56, 10), le16(50) + le32(64750) + le32(0));
  // Record 51, the last, holds the fiftieth position and starts with its article number.
  EXPECT_EQ(file.substr(51 * 56, 4), "4711");
}

// ---- The end prompt ----

TEST_F(SaleTest, OkClosesTheGapsOfDeletedPositions) {
  const char* descriptions[] = {"A", "B", "C", "D", "E"};
  for (const char* d : descriptions) key_manual("1", d, "1.00", "1");
  // Positions 2 and 4 lose their description and are deleted with "Ja".
  for (int position : {2, 4}) {
    // Page up gives a known start, position 1, from which position - 1 steps down reach the line.
    // Two CRs then lead to its description, which is blanked, and four more run through to the
    // check.
    headless_key(keys::page_up);
    for (int k = 1; k < position; ++k) headless_key(keys::down);
    cr(2);
    headless_key(keys::ctrl_end);
    cr(4);
    headless_check([] { expect_message("Bitte Bezeichnung eingeben"); });
    cr();
    answer_yes();
  }
  // The deleted position is current and its number field is blank, so ESC opens the end prompt.
  headless_key(keys::esc);
  headless_check([] {
    EXPECT_EQ(screen_text(16), "Eingabe:  Ok  Wiederholen  Abbrechen");
    EXPECT_EQ(headless_attribute(16, 12), attribute_selected);
  });
  cr();
  headless_check([] {
    EXPECT_EQ(headless_text(16, 1, 10), "% Rabatt:·");
    const char* kept[] = {"", "A", "C", "E"};
    for (int i = 1; i <= 3; ++i) EXPECT_STREQ(line_table[i].description, kept[i]) << i;
    EXPECT_TRUE(line_is_empty(4));
    EXPECT_TRUE(line_is_empty(5));
  });
  // ESC at the discount and "Ja" to the question end the whole sale, so no leave_sale() is needed.
  headless_key(keys::esc);
  answer_yes();  // "Eingabe abbrechen ? "
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(day_file_bytes(), empty_day_file);
}

TEST_F(SaleTest, NothingToSettleStartsANewSale) {
  // "Ok" is confirmed on a blank table. After the message the screen is rebuilt for a new sale
  // instead of returning to the menu.
  headless_key(keys::esc);
  cr();
  headless_check([] { expect_message("Es gibt nichts zu verrechnen"); });
  cr();
  headless_check([] {
    EXPECT_EQ(headless_row_utf8(1), title_row());
    expect_article_field(4, 1);
    EXPECT_EQ(screen_text(16), "");
    EXPECT_EQ(screen_text(24), "");
  });
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(SaleTest, RepeatAtTheEndPromptGoesBackToTheFirstPosition) {
  key_article("4711", "1");
  key_article("1002", "3");
  headless_key(keys::esc);
  // One step to the right of "Ok" is "Wiederholen".
  headless_keys({keys::right, keys::cr});
  headless_check([] {
    expect_cursor(4, 5);
    EXPECT_EQ(headless_text(4, 1, 9), " 1 ·4711 ");
    EXPECT_EQ(screen_text(16), "");
  });
  // Page down reaches row 5, which shows that both positions survived the way back.
  headless_key(keys::page_down);
  headless_check([] { expect_cursor(5, 5); });
  headless_key(keys::esc);
  headless_keys({keys::esc, keys::cr});
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(day_file_bytes(), empty_day_file);
}

TEST_F(SaleTest, CancelAtTheEndPromptBooksNothing) {
  key_article("4711", "1");
  headless_key(keys::esc);
  headless_keys({keys::esc, keys::cr});
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(day_file_bytes(), empty_day_file);
  // The printer is a file in the shop directory, so its absence shows that no receipt output was
  // begun.
  EXPECT_FALSE(host_file_exists(printer));
}

// Needs no shop: the title is the menu text with the display form of the business date in
// brackets, read when the function is called.
TEST(SaleTitle, MenuTextAndDisplayDate) {
  std::strcpy(business_date_display, "31.12.99");
  EXPECT_STREQ(sale_title("Barverkauf"), "Barverkauf (31.12.99)");
}
