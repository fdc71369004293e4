// The Zählliste of a stock count: numbered sheets, each with the shop, the count's number, its
// Stichtag and area and "Blatt n von m", then per article its number, description, unit, the book
// stock (left out on a blind list) and a blank column for the counted quantity, and at its foot
// lines for date and signature of the counter and of the checker.
#pragma once

#include <string>
#include <vector>

#include "journal/stock_counts.h"
#include "zep/stock_lists.h"

namespace kasse::zep {

inline constexpr int count_sheet_rows = 40;  // articles per sheet

// Whether an article belongs to the count's area (its goods group or supplier from its stock
// data; every article for a count of all).
bool in_count_area(const journal::StockCount& count, const StockLine& line);

// The sheets of `lines` (each sheet its lines without their ends); one sheet with its head and
// foot when there is no article.
std::vector<std::vector<std::string>> count_sheets(const journal::StockCount& count,
                                                   const char* shop, bool blind,
                                                   const std::vector<StockLine>& lines);

}  // namespace kasse::zep
