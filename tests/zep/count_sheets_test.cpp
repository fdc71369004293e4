// The Zählliste's sheets: "Blatt n von m" on each, 40 articles a sheet, the signature lines at
// every foot, the book stock left out on a blind list, and the area of the count.
#include "zep/count_sheets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"

using namespace kasse::journal;
using namespace kasse::platform;
using namespace kasse::zep;

namespace {

// Article numbers run from 1000 and record numbers from 1, so a test can work out which article
// opens a sheet. With n = 0 the list is empty.
std::vector<StockLine> articles(int n) {
  std::vector<StockLine> lines(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    StockLine& l = lines[static_cast<std::size_t>(k)];
    l.record_number = k + 1;
    std::snprintf(l.article_number, sizeof l.article_number, "%d", 1000 + k);
    std::strcpy(l.description, "Seife");
    l.extension.present = true;
    std::strcpy(l.extension.unit, "Stk");
    // Thousandths of a unit: 2500 is what the sheet prints as 2.500.
    l.extension.stock = 2500;
    l.extension.goods_group = static_cast<std::int16_t>(k % 2 + 1);
  }
  return lines;
}

StockCount count_of(CountArea area, std::int32_t key) {
  StockCount c{};
  c.number = 3;
  std::strcpy(c.stichtag, "2026-12-31");
  c.area = static_cast<std::int16_t>(area);
  c.area_key = key;
  return c;
}

TEST(CountSheets, NumberedSheetsWithTheirFootAndBlindList) {
  struct Case {
    int articles;
    bool blind;
    std::size_t sheets, last_rows;
  };
  // The cases sit on both sides of a full sheet: 40 still fits on one, 41 starts a second with a
  // single row, and no articles at all still give one sheet without rows.
  const Case cases[] = {{0, false, 1, 0},  {1, false, 1, 1},  {40, true, 1, 40},
                        {41, false, 2, 1}, {80, true, 2, 40}, {81, false, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.articles);
    auto sheets = count_sheets(count_of(CountArea::all, 0), "Laden", c.blind, articles(c.articles));
    ASSERT_EQ(sheets.size(), c.sheets);
    for (std::size_t s = 0; s < sheets.size(); ++s) {
      const auto& sheet = sheets[s];
      std::string page = "Blatt " + std::to_string(s + 1) + " von " + std::to_string(c.sheets);
      EXPECT_EQ(sheet[0].substr(0, 5), "Laden");
      EXPECT_EQ(sheet[0].substr(sheet[0].size() - page.size()), page);
      // The sheets are in code page 437 while the literals here are UTF-8, so lines with umlauts
      // are converted before they are compared.
      EXPECT_EQ(cp437_to_utf8(sheet[1].c_str()),
                std::string("Zählliste Inventur 3  Stichtag 31.12.2026  alle Artikel") +
                    (c.blind ? "  (ohne Buchbestand)" : ""));
      // Only the last sheet may be short: 81 articles give 40, 40 and 1.
      std::size_t rows = s + 1 == sheets.size() ? c.last_rows : count_sheet_rows;
      // Four lines stand before the first article and three after the last, which is why the first
      // article is sheet[4].
      ASSERT_EQ(sheet.size(), 4 + rows + 3);
      EXPECT_EQ(cp437_to_utf8(sheet[sheet.size() - 2].c_str()).rfind("Gezählt:  Datum", 0), 0u);
      EXPECT_EQ(cp437_to_utf8(sheet.back().c_str()).rfind("Geprüft:  Datum", 0), 0u);
      if (rows > 0) {
        std::string first = std::to_string(1000 + s * count_sheet_rows);
        // On a blind list blanks take the place of the stock, so the line for the counted quantity
        // stays in the same column.
        EXPECT_EQ(sheet[4], first + (c.blind ? "          Seife                          Stk  "
                                               "              ____________"
                                             : "          Seife                          Stk  "
                                               "       2.500  ____________"));
      }
    }
  }
}

TEST(CountSheets, TheAreaOfTheCount) {
  std::vector<StockLine> lines = articles(4);
  // Only the fourth article has supplier 7. The groups alternate 1, 2, 1, 2, so group 2 matches
  // two articles, and supplier 8 none.
  lines[3].extension.supplier = 7;
  struct Case {
    CountArea area;
    std::int32_t key;
    int in;
  };
  for (const Case& c : {Case{CountArea::all, 0, 4}, Case{CountArea::goods_group, 2, 2},
                        Case{CountArea::supplier, 7, 1}, Case{CountArea::supplier, 8, 0}}) {
    int in = 0;
    for (const StockLine& l : lines) in += in_count_area(count_of(c.area, c.key), l) ? 1 : 0;
    EXPECT_EQ(in, c.in) << static_cast<int>(c.area) << " " << c.key;
  }
}

}  // namespace
