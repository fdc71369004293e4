/*
 * Splits an article's movements by their sequence number into those up to the snapshot and those
 * up to the counting, and compares the counted quantity with their sum.
 */
#include "stock/stock_count.h"

#include "stock/stock_figures.h"

namespace kasse::stock {

CountFigures count_figures(const std::vector<CountMovement>& movements, std::int64_t snapshot,
                           std::int64_t counted_as_of, std::int64_t counted, std::int64_t average) {
  CountFigures f{};
  if (counted_as_of < snapshot) counted_as_of = snapshot;
  std::int64_t since = 0;
  for (const CountMovement& m : movements) {
    if (m.sequence <= snapshot)
      f.at_snapshot += m.quantity;
    else if (m.sequence <= counted_as_of)
      since += m.quantity;
  }
  // With 10000 at the snapshot, a sale of 2000 before the counting and 7500 counted, the book
  // quantity is 8000 and the difference -500.
  f.book = f.at_snapshot + since;
  f.counted = counted;
  f.difference = counted - f.book;
  f.value = value_at_average(f.difference, average);
  return f;
}

}  // namespace kasse::stock
