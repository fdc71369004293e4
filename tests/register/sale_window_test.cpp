// The sale window: the five line styles on the screen and on the printer, the ten-row window and
// the amount line.
#include "register/sale_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/video.h"
#include "reports/output_channel.h"
#include "tests/config/config_fixture.h"
#include "tests/daybook/line_fixture.h"
#include "tests/support/headless.h"
#include "tests/support/test_support.h"
#include "toolkit/field_editor.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::reports;
using namespace kasse::testing;
using namespace kasse::rumo;

namespace {

// An 80-column row built from the column positions: text left-aligned from a column, or
// right-aligned so that it ends in a column.
struct Row {
  std::string text = std::string(80, ' ');
  // Columns count from 1 and each character must be one byte, which is why accented texts come in
  // through _cp. The text has to end by column 80: a longer one would make the row grow, and it
  // could no longer equal a screen row.
  Row& at(int column, const std::string& s) {
    text.replace(static_cast<std::size_t>(column - 1), s.size(), s);
    return *this;
  }
  // The start is worked back from the last column: "13.49" ending in 73 starts in 69.
  Row& ending(int last_column, const std::string& s) {
    return at(last_column - int(s.size()) + 1, s);
  }
  // Printed lines end after their last field and are not padded to 80 columns, so the expected
  // text is cut at that field's last column.
  std::string cut(int length) const { return text.substr(0, static_cast<std::size_t>(length)); }
};

class SaleWindow : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    std::snprintf(shop_settings.currency, sizeof shop_settings.currency, "DM");
    shop_settings.decimal_places = 3;
    // Filling the table with a non-zero byte before clearing it means that a field counts as empty
    // only because clear_lines emptied it, not because the memory happened to be zero.
    std::memset(line_table, 0x55, sizeof line_table);
    clear_lines(last_line);
    position_window = {1, 1, 10};
  }
};

// ---- Line styles on the screen ----

// A line in a style, shown on row 5 of a blank screen: the whole row as it must stand, and the
// cursor at the start of the next row (the line ended with CR LF).
struct ShownLine {
  // The style also decides which columns the wanted row has: only the report styles show the
  // booked marker, and the receipt style has no article number.
  LineStyle style;
  int line;
  std::string want;
};

void expect_shown_lines(const std::vector<ShownLine>& cases) {
  for (const ShownLine& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    // Each case starts on a blank screen, so that nothing left by the case before can fill a gap
    // in the row or hide a missing column.
    headless_start();
    show_line(5, c.line, 0, c.style);
    EXPECT_EQ(headless_row(5), c.want);
    EXPECT_EQ(headless_cursor_row(), 6);
    EXPECT_EQ(headless_cursor_column(), 1);
  }
}

TEST_F(SaleWindow, LineStylesOnTheScreen) {
  // Values are stored as whole numbers: 1500 is a quantity in thousandths and shows as "1.500",
  // while the price 899 shows as "8.99" and the total 1349 as "13.49". The last value is the
  // booked marker, seen only in the report style.
  set_line(1, {"4711", "Größe Käse"_cp, 899, 1500, 1349, '1', 3});
  // Takes the texts to full width: 13 characters of article number fill columns 5 to 17 and 20 of
  // description fill columns 30 to 49. The total is not price times quantity, so the row can only
  // match if the stored total is shown as it stands.
  set_line(2, {"ABCDEFGHIJKLM", "Zwanzig Zeichen lang", 999999999, -999999, -214000000, '9', 12});
  expect_shown_lines({
      {LineStyle::sale, 1,
       Row()
           .ending(2, "1")
           .at(5, "4711")
           .at(19, "1.500")
           .at(30, "Größe Käse"_cp)
           .ending(60, "8.99")
           .ending(73, "13.49")
           .at(76, "1")
           .text},
      {LineStyle::sale, 2,
       Row()
           .ending(2, "2")
           .at(5, "ABCDEFGHIJKLM")
           .at(19, "-999.999")
           .at(30, "Zwanzig Zeichen lang")
           .ending(60, "9999999.99")
           .ending(73, "-2140000.00")
           .at(76, "9")
           .text},
      {LineStyle::articles, 1,
       Row()
           .ending(2, "1")
           .at(5, "4711")
           .at(19, "Größe Käse"_cp)
           .ending(49, "8.99")
           .at(52, "1")
           .text},
      {LineStyle::report, 1,
       Row()
           .ending(2, "1")
           .at(5, "4711")
           .at(19, "1.500")
           .at(30, "Größe Käse"_cp)
           .ending(60, "8.99")
           .ending(73, "13.49")
           .at(76, "1")
           .ending(79, "3")
           .text},
      {LineStyle::report, 2,
       Row()
           .ending(2, "2")
           .at(5, "ABCDEFGHIJKLM")
           .at(19, "-999.999")
           .at(30, "Zwanzig Zeichen lang")
           .ending(60, "9999999.99")
           .ending(73, "-2140000.00")
           .at(76, "9")
           .ending(79, "12")
           .text},
      {LineStyle::receipt, 1,
       Row()
           .ending(2, "1")
           .at(5, "1.500")
           .at(16, "Größe Käse"_cp)
           .ending(46, "8.99")
           .ending(59, "13.49")
           .at(62, "1")
           .text},
  });
  EXPECT_STREQ(line_table[1].description, "Größe Käse"_cp);
}

// Numbers wider than their columns (an extreme quantity, a foreign file's price, a booked marker
// of a foreign day file) fill their column with "*"; every other column stays where it is.
TEST_F(SaleWindow, NumbersWiderThanTheirColumnsFillThemWithStars) {
  // Each of these is one character too wide: the quantity would be "1000000.000" and the price
  // "-1000000.00", 11 characters for 10 columns, and the marker 123 has three digits for two
  // columns.
  set_line(1, {"4711", "Breit", 1000000000, -100000000, 2000, '1', 123});
  // The counterpart that just fits: "-99999.999" and "9999999.99" take all 10 columns and "-9"
  // both marker columns. The total is the lowest 32-bit value, and its 12 characters still show in
  // full, so no 32-bit total needs stars. It is written as a subtraction because 2147483648 does
  // not fit an int before the minus sign is applied.
  set_line(2, {"4712", "Schmal", 999999999, -99999999, -2147483647 - 1, '2', -9});
  const std::string stars = "**********";
  expect_shown_lines({
      {LineStyle::sale, 1,
       Row()
           .ending(2, "1")
           .at(5, "4711")
           .at(19, stars)
           .at(30, "Breit")
           .ending(60, stars)
           .ending(73, "20.00")
           .at(76, "1")
           .text},
      {LineStyle::sale, 2,
       Row()
           .ending(2, "2")
           .at(5, "4712")
           .at(19, "-99999.999")
           .at(30, "Schmal")
           .ending(60, "9999999.99")
           .ending(73, "-21474836.48")
           .at(76, "2")
           .text},
      {LineStyle::articles, 1,
       Row().ending(2, "1").at(5, "4711").at(19, "Breit").ending(49, stars).at(52, "1").text},
      {LineStyle::report, 1,
       Row()
           .ending(2, "1")
           .at(5, "4711")
           .at(19, stars)
           .at(30, "Breit")
           .ending(60, stars)
           .ending(73, "20.00")
           .at(76, "1")
           .ending(79, "**")
           .text},
      {LineStyle::report, 2,
       Row()
           .ending(2, "2")
           .at(5, "4712")
           .at(19, "-99999.999")
           .at(30, "Schmal")
           .ending(60, "9999999.99")
           .ending(73, "-21474836.48")
           .at(76, "2")
           .ending(79, "-9")
           .text},
      {LineStyle::receipt, 1,
       Row()
           .ending(2, "1")
           .at(5, stars)
           .at(16, "Breit")
           .ending(46, stars)
           .ending(59, "20.00")
           .at(62, "1")
           .text},
  });
}

// A line redrawn on its row leaves nothing of what stood there, up to column 80: the row is the
// same as the line's on a blank screen.
TEST_F(SaleWindow, RedrawnLineClearsTheWholeRow) {
  // The filled record comes first, so the second pass really empties a record that held something.
  for (bool emptied : {false, true}) {
    if (emptied)
      clear_line(4);  // a deleted position
    else
      set_line(4, {"1", "Neu", 100, 1000, 100, '1'});
    for (LineStyle style :
         {LineStyle::sale, LineStyle::articles, LineStyle::report, LineStyle::receipt}) {
      SCOPED_TRACE(static_cast<int>(style));
      headless_start();
      show_line(7, 4, 0, style);
      // The row as drawn on a blank screen is the reference. The articles style matters most here,
      // as its last field stands in column 52 and the rest of the row has to be cleared by the
      // redraw.
      std::string fresh = headless_row(7);
      print_at(7, 1, std::string(79, 'X').c_str());
      // Writes at the cursor, so it has to follow the 79 characters directly, while the cursor
      // stands on column 80.
      video_write_char_attribute('X', attribute_selected, 1);  // column 80, in another attribute
      show_line(7, 4, 0, style);
      EXPECT_EQ(headless_row(7), fresh);
      // Comparing the text alone would miss a blank that kept the old attribute, so the attribute
      // of column 80 is checked as well.
      EXPECT_EQ(headless_attribute(7, 80), attribute_normal);
    }
  }
}

TEST_F(SaleWindow, ZeroAmountsBlankOrWrittenOut) {
  // The VAT key is the digit character '0', not the value zero, so it shows even where the zero
  // amounts are left blank.
  set_line(7, {"100", "Gratis", 0, 0, 0, '0'});
  struct Case {
    // With zeros at 0 the quantity, price and total stay blank when they are zero; with 1 they are
    // written out. The decimals apply to the quantity alone: with 0 decimals it becomes "0", while
    // price and total remain "0.00".
    int decimals, zeros;
    std::string want;
  } cases[] = {
      {3, 0, Row().ending(2, "7").at(5, "100").at(30, "Gratis").at(76, "0").text},
      {3, 1,
       Row()
           .ending(2, "7")
           .at(5, "100")
           .at(19, "0.000")
           .at(30, "Gratis")
           .ending(60, "0.00")
           .ending(73, "0.00")
           .at(76, "0")
           .text},
      {0, 1,
       Row()
           .ending(2, "7")
           .at(5, "100")
           .at(19, "0")
           .at(30, "Gratis")
           .ending(60, "0.00")
           .ending(73, "0.00")
           .at(76, "0")
           .text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zeros);
    headless_start();
    shop_settings.decimal_places = static_cast<std::int16_t>(c.decimals);
    show_line(9, 7, c.zeros, LineStyle::sale);
    EXPECT_EQ(headless_row_utf8(9), c.want);
  }
}

TEST_F(SaleWindow, PositionWithoutVatKeyShowsABlankColumn) {
  // The key here is the zero byte, which must come out as a blank in column 76. The booked marker
  // is left out and so is zero; it shows as "0" although the call asks for blank zeros, because
  // that choice covers the amounts only.
  set_line(3, {"", "Ohne", 100, 1000, 100, 0});
  show_line(4, 3, 0, LineStyle::report);
  EXPECT_EQ(headless_row(4), Row()
                                 .ending(2, "3")
                                 .at(19, "1.000")
                                 .at(30, "Ohne")
                                 .ending(60, "1.00")
                                 .ending(73, "1.00")
                                 .ending(79, "0")
                                 .text);
}

TEST_F(SaleWindow, RowZeroWritesWhereTheOutputStands) {
  set_line(2, {"1", "Zwei", 200, 1000, 200, '1'});
  // With row 0 the output starts at the cursor. Each call ends its own line, so the receipt line
  // takes row 12, the header row 13, and the cursor comes to rest on row 14.
  set_cursor(12, 1);
  show_line(0, 2, 0, LineStyle::receipt);
  show_column_header(0, LineStyle::receipt);
  EXPECT_EQ(headless_text(12, 1, 2), " 2");
  EXPECT_EQ(headless_text(13, 1, 4), "Pos ");
  EXPECT_EQ(headless_cursor_row(), 14);
}

TEST_F(SaleWindow, ColumnHeadersOfTheStyles) {
  struct Case {
    LineStyle style;
    std::string want;
  } cases[] = {
      {LineStyle::sale,
       "Pos Art-Nr(?)     Menge      Bezeichnung            Vk-Preis    Ges-Preis MW"},
      {LineStyle::articles, "Pos Art-Nr(?)     Bezeichnung            Vk-Preis MW"},
      {LineStyle::report,
       "Pos Art-Nr        Menge      Bezeichnung            Vk-Preis    Ges-Preis MW  G"},
      {LineStyle::receipt, "Pos Menge      Bezeichnung            Vk-Preis    Ges-Preis MW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    headless_start();
    show_column_header(3, c.style);
    // Setting the text into a blank row pads it to 80 columns, so the check also covers everything
    // to the right of the header.
    EXPECT_EQ(headless_row_utf8(3), Row().at(1, c.want).text);
  }
  // The header's columns are the line's: "Vk-Preis" ends over the price, "MW" over the key.
  headless_start();
  set_line(1, {"1", "x", 100, 1000, 100, '1'});
  show_column_header(3, LineStyle::sale);
  show_line(4, 1, 0, LineStyle::sale);
  // "Vk-Preis" covers columns 53 to 60 and the price "1.00" columns 57 to 60, so both end in
  // column 60. "MW" covers 75 and 76, with the key under its second letter.
  EXPECT_EQ(headless_text(3, 53, 8), "Vk-Preis");
  EXPECT_EQ(headless_text(4, 57, 4), "1.00");
  EXPECT_EQ(headless_text(3, 75, 2), "MW");
  EXPECT_EQ(headless_text(4, 76, 1), "1");
}

TEST_F(SaleWindow, AmountLineOnTheScreen) {
  // The other two columns follow from the start column: the currency ends 20 columns after it and
  // the amount 32 after it. From 41 that gives 61 and 73, and 73 is also where the sale style's
  // total ends.
  show_amount_line(15, 41, "Gesamtsumme", "12.34");
  EXPECT_EQ(headless_row_utf8(15),
            Row().at(41, "Gesamtsumme").ending(61, "DM").ending(73, "12.34").text);
  // A longer currency grows to the left: "SFR" covers columns 59 to 61, and the amount keeps its
  // place.
  std::snprintf(shop_settings.currency, sizeof shop_settings.currency, "SFR");
  show_amount_line(18, 41, "Endsumme", "-0.05");
  EXPECT_EQ(headless_row_utf8(18),
            Row().at(41, "Endsumme").ending(61, "SFR").ending(73, "-0.05").text);
}

// ---- On the printer ----

class SaleWindowPrinter : public SaleWindow {
 protected:
  void SetUp() override {
    SaleWindow::SetUp();
    printer_file = root + "/drucker.prn";
    setenv("DOSPRN", printer_file.c_str(), 1);
    fill_default_printer_record(printer_record);  // margin 2, SI = 15, DC2 = 18, CR LF
  }
  void TearDown() override {
    // Goes back to the screen even if a test stopped before calling printed(), so the next test
    // does not start with its output still on the printer.
    select_screen_output(false);
    unsetenv("DOSPRN");
    SaleWindow::TearDown();
  }
  // Ends the printer output before reading the file. A test calls it after its last printed line;
  // to print more it has to select the printer again.
  std::string printed() {
    select_screen_output(false);
    return read_host_file(printer_file);
  }
  std::string printer_file;
};

TEST_F(SaleWindowPrinter, EpsonPrinterGetsTheGermanLettersConvertedInTheLines) {
  // Character set 2 replaces the German letters with the 7-bit codes of the German set: ö becomes
  // "|", ß "~", Ü "]" and Ö a backslash.
  printer_record.character_set = 2;
  set_line(1, {"", "Größe Übermaß"_cp, 250, 2000, 500, '2'});
  set_line(2, {"7", "Öl"_cp, 0, 1000, 0, '0', 1});
  select_printer_output();
  show_column_header(0, LineStyle::receipt);
  show_line(0, 1, 1, LineStyle::receipt);
  // The same record is printed twice to set the two report styles apart: condensed with zeros
  // written out, then plain with zeros blank.
  show_line(0, 2, 1, LineStyle::report_condensed);
  show_line(0, 2, 0, LineStyle::report);
  // The label is handed over with its letter already replaced, and it goes out unchanged.
  show_amount_line(0, 26, "Zur}ck", "1.00");
  const std::string on = "\x0f", off = "\x12", end = "\r\n", margin = "  ";
  // The order of the codes depends on the style. Header and receipt line switch condensed print on
  // before the margin, the condensed report line only after it, and the plain report line not at
  // all. For the amount line the column counts as blanks before the text: 26 plus the margin of 2
  // gives 28.
  std::string want = on + margin +
                     "Pos Menge      Bezeichnung            Vk-Preis    Ges-Preis MW" + off + end +
                     on + margin +
                     Row()
                         .ending(2, "1")
                         .at(5, "2.000")
                         .at(16, "Gr|~e ]berma~")
                         .ending(46, "2.50")
                         .ending(59, "5.00")
                         .at(62, "2")
                         .cut(62) +
                     off + end + margin + on +
                     Row()
                         .ending(2, "2")
                         .at(5, "7")
                         .at(19, "1.000")
                         .at(30, "\\l")
                         .ending(60, "0.00")
                         .ending(73, "0.00")
                         .at(76, "0")
                         .ending(79, "1")
                         .cut(79) +
                     off + end + margin +
                     Row()
                         .ending(2, "2")
                         .at(5, "7")
                         .at(19, "1.000")
                         .at(30, "\\l")
                         .at(76, "0")
                         .ending(79, "1")
                         .cut(79) +
                     end + on + std::string(26 + 2, ' ') +
                     Row().at(1, "Zur}ck").ending(21, "DM").ending(33, "1.00").cut(33) + off + end;
  EXPECT_EQ(escaped(printed()), escaped(want));
  // The conversion may only touch what is sent to the printer. If it reached the table, the record
  // would show the replacement codes the next time it appeared on the screen.
  EXPECT_STREQ(line_table[1].description, "Größe Übermaß"_cp);
  EXPECT_STREQ(line_table[2].description, "Öl"_cp);
}

TEST_F(SaleWindowPrinter, ArticleNumberConvertedForEpsonLeftAloneForIbm) {
  // Quantity and total are zero because the articles style shows neither.
  set_line(1, {"Bär-ß"_cp, "Müsli"_cp, 100, 0, 0, '1'});
  struct Case {
    int character_set;
    std::string article, description;
  } cases[] = {{1, "Bär-ß"_cp, "Müsli"_cp}, {2, "B{r-~", "M}sli"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character_set);
    // Both cases print to the same path, so the file is removed first and what is read back
    // belongs to this case alone.
    std::remove(printer_file.c_str());
    printer_record.character_set = static_cast<std::int16_t>(c.character_set);
    printer_record.left_margin = 0;
    select_printer_output();
    show_line(0, 1, 0, LineStyle::articles);
    EXPECT_EQ(escaped(printed()), escaped(Row()
                                              .ending(2, "1")
                                              .at(5, c.article)
                                              .at(19, c.description)
                                              .ending(49, "1.00")
                                              .at(52, "1")
                                              .cut(52) +
                                          "\r\n"));
  }
  EXPECT_STREQ(line_table[1].article_number, "Bär-ß"_cp);
}

TEST_F(SaleWindowPrinter, ReceiptStyleWithoutMarginStillEndsCondensedPrint) {
  // Without a margin the receipt line starts directly with its text, with no code to switch
  // condensed print on, yet it still ends with the code that switches it off. The report header
  // that follows carries neither code.
  printer_record.left_margin = 0;
  set_line(1, {"", "Brot", 300, 1000, 300, '1'});
  select_printer_output();
  show_line(0, 1, 1, LineStyle::receipt);
  show_column_header(0, LineStyle::report);
  EXPECT_EQ(escaped(printed()),
            escaped(
                Row()
                    .ending(2, "1")
                    .at(5, "1.000")
                    .at(16, "Brot")
                    .ending(46, "3.00")
                    .ending(59, "3.00")
                    .at(62, "1")
                    .cut(62) +
                "\x12\r\n" +
                "Pos Art-Nr        Menge      Bezeichnung            Vk-Preis    Ges-Preis MW  G"
                "\r\n"));
}

// ---- The ten-row window ----

TEST_F(SaleWindow, CentringKeepsTheTenRowsInsideTheTable) {
  struct Case {
    int current, first;
  } cases[] = {{30, 25}, {48, 41}, {50, 41}, {46, 41}, {45, 40}, {3, 1}, {6, 1}, {7, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    // Only the current line is set; both ends of the window have to be worked out from it, always
    // nine lines apart.
    position_window.current = c.current;
    centre_position_window();
    EXPECT_EQ(position_window.first_visible, c.first);
    EXPECT_EQ(position_window.last_visible, c.first + 9);
  }
}

class SaleWindowScrolling : public SaleWindow {
 protected:
  void SetUp() override {
    SaleWindow::SetUp();
    for (int i = 1; i <= last_line; ++i) {
      char description[21];
      std::snprintf(description, sizeof description, "Artikel %d", i);
      set_line(i, {"", description, i * 100, 1000, i * 100, '1'});
    }
    print_at(3, 1, "Kopf");
    print_at(14, 1, "----");
    show_line_range(4, 1, 10, LineStyle::sale);
    // Has to come after the lines are drawn, because drawing a line clears its row up to column
    // 80.
    print_char_at(6, 80, '|');  // column 80 lies outside the scrolled area
  }
  // The line index shown on each of the rows 4 to 13.
  std::vector<int> shown() {
    std::vector<int> lines;
    for (int row = 4; row <= 13; ++row)
      lines.push_back(std::atoi(headless_text(row, 1, 2).c_str()));
    return lines;
  }
  static std::vector<int> lines_from(int first) {
    std::vector<int> lines;
    for (int i = first; i < first + 10; ++i) lines.push_back(i);
    return lines;
  }
  // The bar on row 6 would move with the text if the scrolled area reached column 80, and the
  // heading or the rule would move if it took in a row too many.
  void expect_frame_untouched() {
    EXPECT_EQ(headless_text(3, 1, 4), "Kopf");
    EXPECT_EQ(headless_text(14, 1, 4), "----");
    EXPECT_EQ(headless_text(6, 80, 1), "|");
  }
};

TEST_F(SaleWindowScrolling, OneBelowTheWindowScrollsUpByOneRow) {
  position_window.current = 11;
  scroll_position_window(4, 13, 0, LineStyle::sale);
  EXPECT_EQ(position_window.first_visible, 2);
  EXPECT_EQ(position_window.last_visible, 11);
  EXPECT_EQ(shown(), lines_from(2));
  EXPECT_EQ(headless_text(13, 30, 10), "Artikel 11");
  expect_frame_untouched();

  position_window.current = 1;  // one above: scrolls down again
  scroll_position_window(4, 13, 0, LineStyle::sale);
  EXPECT_EQ(position_window.first_visible, 1);
  EXPECT_EQ(position_window.last_visible, 10);
  EXPECT_EQ(shown(), lines_from(1));
  EXPECT_EQ(headless_text(4, 30, 9), "Artikel 1");
  expect_frame_untouched();
}

TEST_F(SaleWindowScrolling, JumpsRedrawTheCentredWindow) {
  struct Case {
    int current, first;
  } cases[] = {{30, 25}, {48, 41}, {1, 1}, {12, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    position_window.current = c.current;
    scroll_position_window(4, 13, 0, LineStyle::sale);
    EXPECT_EQ(position_window.first_visible, c.first);
    EXPECT_EQ(position_window.last_visible, c.first + 9);
    EXPECT_EQ(shown(), lines_from(c.first));
    // The bar in column 80 is not checked here, since redrawing row 6 clears it.
    EXPECT_EQ(headless_text(3, 1, 4), "Kopf");
    EXPECT_EQ(headless_text(14, 1, 4), "----");
  }
}

TEST_F(SaleWindowScrolling, ScrolledInLineTakesTheZerosChoice) {
  clear_line(11);
  set_line(11, {"", "Null", 0, 0, 0, '1'});
  position_window.current = 11;
  scroll_position_window(4, 13, 1, LineStyle::sale);
  EXPECT_EQ(headless_text(13, 57, 4), "0.00");
}

TEST_F(SaleWindowScrolling, DeletePositionClearsTheRecordAndItsRow) {
  shared_field.row = 8;  // line 5 stands on row 8
  ASSERT_EQ(headless_text(8, 30, 9), "Artikel 5");
  delete_position(5, LineStyle::sale);
  EXPECT_TRUE(line_is_empty(5));
  EXPECT_EQ(headless_row_utf8(8), Row().ending(2, "5").text);
  EXPECT_EQ(headless_text(7, 30, 9), "Artikel 4");
  EXPECT_EQ(headless_text(9, 30, 9), "Artikel 6");
}

}  // namespace
