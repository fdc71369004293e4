// ZEP's bookings: movements committed to the journal first, then the stock extensions of their
// articles written and synced; the extensions that lag the movements (a crash between the two)
// brought up to date when ZEP opens the files; the sold positions of the journal taken over
// once each; and the comparison of every extension with the movements, with its rebuild.
//
// Every function here works on the article files opened for update (open_stock_articles: the
// lock of article maintenance) and on the journal that open_stock_journal opened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "articles/article_files.h"
#include "articles/stock_extension.h"
#include "journal/stock_movements.h"
#include "platform/status.h"
#include "stock/movement_kinds.h"

namespace kasse::zep {

// One movement to book.
struct StockBooking {
  std::int32_t record_number;
  char article_number[articles::article_number_size];
  stock::MovementKind kind;
  std::int64_t quantity;  // signed thousandths
  std::int32_t price;     // goods in: purchase price per unit
  std::int32_t supplier;  // goods in: the supplier, kept for an article that has none yet
  char document[journal::stock_document_size];
  char reason[journal::stock_reason_size];
  bool sale;  // a sold position: its key noted with it
  journal::StockSaleKey sale_key;
};

// Both article files for update (22 when another program maintains them), and closed again.
[[nodiscard]] Status open_stock_articles();

// The movements committed in one transaction, then each article's extension written and synced.
// `booked` gets the movements as the journal holds them. A failure before the commit leaves
// nothing booked; one after it leaves the extensions to the next catch_up_extensions (the text
// says so).
[[nodiscard]] Status book_movements(journal::Journal& journal,
                                    const std::vector<StockBooking>& bookings,
                                    std::vector<journal::StockMovement>& booked);

// Brings every extension up to the shop's movements after the one it last reflects: the number
// of articles brought up to date.
[[nodiscard]] Result<long> catch_up_extensions(journal::Journal& journal);

// The sold positions of the shop in the journal that stock has not yet seen: one "Verkauf"
// (a negative quantity: "Rücknahme") per position, keyed by the position. A position whose
// article number is not in the files is kept for a later take-over and named.
struct TakeOver {
  long booked = 0;
  long already = 0;                          // seen by an earlier take-over
  std::vector<std::string> without_article;  // "T_241226.DAT Bon 3 Pos. 1: 4711" (CP437)
};
[[nodiscard]] Status take_over_sales(journal::Journal& journal, TakeOver& result);
// Tests: runs before each batch of a take-over is booked, after what stock had seen was read
// (another ZEP's take-over there). nullptr: nothing.
using TakeOverStep = std::function<void()>;
extern TakeOverStep take_over_before_batch;

// An article whose extension differs from what its movements give.
struct StockDifference {
  std::int32_t record_number;
  char article_number[articles::article_number_size];
  articles::StockExtension stored;
  articles::StockExtension computed;
};
// Every article with stock data or movements, compared; the differences in article order.
// `checked` gets the number of articles compared.
[[nodiscard]] Status compare_extensions(journal::Journal& journal,
                                        std::vector<StockDifference>& differences, long& checked);
// Writes the computed extensions.
[[nodiscard]] Status rebuild_extensions(const std::vector<StockDifference>& differences);

// The stock program's German text of a failure to book, e.g. for a stock beyond the field.
inline constexpr int stock_error_range = 301;

}  // namespace kasse::zep
