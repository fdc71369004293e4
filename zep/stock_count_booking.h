// A stock count's figures and its booking. Each counted article's book quantity is its stock at
// the count's snapshot plus its movements up to its latest counted entry (stock/stock_count.h);
// the entries of one article add up. The booking appends one "Inventurdifferenz" per article
// whose count differs, keeps every counted article's figures and closes the count, all in the
// transaction of the movements (book_movements): cut off anywhere, the stock is as it was or the
// count booked whole, and a count is booked once. Articles of the area that were not counted are
// left as they are.
//
// Works on the article files opened for update and on the journal that open_stock_journal opened.
#pragma once

#include <cstdint>
#include <vector>

#include "articles/article_files.h"
#include "journal/journal.h"
#include "journal/stock_counts.h"
#include "platform/status.h"
#include "stock/stock_count.h"

namespace kasse::zep {

struct CountLine {
  std::int32_t record_number;
  char article_number[journal::journal_article_size];
  std::int64_t average;  // the moving average now (the unit value)
  stock::CountFigures figures;
};

// The counted articles of a count in record order.
[[nodiscard]] Status count_lines(journal::Journal& journal, const journal::StockCount& count,
                                 std::vector<CountLine>& lines);

// Books an open count: `differences` gets the number of difference movements.
[[nodiscard]] Status book_count(journal::Journal& journal, const journal::StockCount& count,
                                long& differences);

}  // namespace kasse::zep
