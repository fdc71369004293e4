/*
 * Lays out the paper lists of a stock count as lines of text, and tells whether an article falls
 * into the count's area. The sheets are built one after the other, each with its own head and foot
 * around its share of the articles. The lines are printed as given, in their order: count_sheets
 * does not apply in_count_area, so the choice of articles has to be made before.
 */
#include "zep/count_sheets.h"

#include <cstdio>

#include "platform/cp437.h"

namespace kasse::zep {

using namespace journal;

bool in_count_area(const StockCount& count, const StockLine& line) {
  if (count.area == static_cast<std::int16_t>(CountArea::goods_group))
    return line.extension.goods_group == count.area_key;
  if (count.area == static_cast<std::int16_t>(CountArea::supplier))
    return line.extension.supplier == count.area_key;
  return true;
}

std::vector<std::vector<std::string>> count_sheets(const StockCount& count, const char* shop,
                                                   bool blind,
                                                   const std::vector<StockLine>& lines) {
  // Rounded up: 40 articles give (40 + 39) / 40 = 1 sheet, 41 give 2. No article would give 0,
  // hence the case of its own.
  const int total = lines.empty() ? 1
                                  : static_cast<int>((lines.size() + count_sheet_rows - 1) /
                                                     count_sheet_rows);
  char area[40];
  if (count.area == static_cast<std::int16_t>(CountArea::goods_group))
    std::snprintf(area, sizeof area, "Warengruppe %ld", static_cast<long>(count.area_key));
  else if (count.area == static_cast<std::int16_t>(CountArea::supplier))
    std::snprintf(area, sizeof area, "Lieferant %ld", static_cast<long>(count.area_key));
  else
    std::snprintf(area, sizeof area, "alle Artikel");
  std::vector<std::vector<std::string>> sheets;
  char text[160];
  for (int sheet = 1; sheet <= total; ++sheet) {
    std::vector<std::string> out;
    std::snprintf(
        text, sizeof text, "%-40.40s %37s", shop,
        (std::string("Blatt ") + std::to_string(sheet) + " von " + std::to_string(total)).c_str());
    out.push_back(text);
    // The Stichtag is text with the year first, so the offsets 8, 5 and 0 turn 2024-12-31 into
    // 31.12.2024.
    std::snprintf(text, sizeof text, "Zählliste Inventur %ld  Stichtag %.2s.%.2s.%.4s  %s%s"_cp,
                  static_cast<long>(count.number), count.stichtag + 8, count.stichtag + 5,
                  count.stichtag, area, blind ? "  (ohne Buchbestand)" : "");
    out.push_back(text);
    out.push_back("");
    out.push_back(
        blind ? "Artikel-Nr.   Bezeichnung                    Einh.              Gezählt"_cp
              : "Artikel-Nr.   Bezeichnung                    Einh.  Buchbestand      Gezählt"_cp);
    // Sheet 2 starts at index 40; the last sheet ends early, where the lines do.
    std::size_t first = static_cast<std::size_t>(sheet - 1) * count_sheet_rows;
    for (std::size_t k = first; k < lines.size() && k < first + count_sheet_rows; ++k) {
      const StockLine& l = lines[k];
      char unit[articles::stock_unit_length + 1];
      std::snprintf(unit, sizeof unit, "%s", l.extension.present ? l.extension.unit : "");
      // The description is cut to 30 characters, so that a long one does not push the columns
      // after it.
      if (blind)
        std::snprintf(text, sizeof text, "%-13s %-30.30s %-5s              ____________",
                      l.article_number, l.description, unit);
      else
        std::snprintf(text, sizeof text, "%-13s %-30.30s %-5s %11s  ____________", l.article_number,
                      l.description, unit, quantity_text(l.extension.stock).c_str());
      out.push_back(text);
    }
    out.push_back("");
    out.push_back("Gezählt:  Datum ________  Unterschrift ______________________"_cp);
    out.push_back("Geprüft:  Datum ________  Unterschrift ______________________"_cp);
    sheets.push_back(out);
  }
  return sheets;
}

}  // namespace kasse::zep
