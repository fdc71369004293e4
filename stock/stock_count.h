// The arithmetic of a stock count (Inventur). An article's book quantity for the count is its
// stock at the count's snapshot (the last movement number when the count began) plus the
// movements booked after it up to the moment its quantity was counted (the last movement number
// at its latest entry): a sale during the count lowers the book quantity as it lowers the shelf,
// and is no difference; a movement after the counting is not compared with it. An article without
// movements up to the snapshot, or added during the count, has 0 at the snapshot. Pure functions.
#pragma once

#include <cstdint>
#include <vector>

namespace kasse::stock {

// One movement of the article: its number in the shop's chain and its signed quantity.
struct CountMovement {
  std::int64_t sequence;
  std::int64_t quantity;  // thousandths
};

struct CountFigures {
  std::int64_t at_snapshot;  // thousandths: the stock at the snapshot
  std::int64_t book;         // at_snapshot plus the movements after it up to the counting
  std::int64_t counted;
  std::int64_t difference;  // counted - book
  std::int64_t value;       // hundredths: the difference at the average
};

// The figures of one article: its movements (any order), the count's snapshot, the last movement
// number at its latest counted entry (`counted_as_of`, at least the snapshot), the counted
// quantity and the moving average (articles::stock_average_scale parts of a hundredth per unit).
CountFigures count_figures(const std::vector<CountMovement>& movements, std::int64_t snapshot,
                           std::int64_t counted_as_of, std::int64_t counted, std::int64_t average);

}  // namespace kasse::stock
