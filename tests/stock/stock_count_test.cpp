// A count's book quantity at its snapshot plus the movements up to the counting, in a table: a
// sale during the count is no difference, a movement after the counting is not compared, an
// article added during the count starts from 0, and the difference's value at the average.
#include "stock/stock_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kasse::stock;

namespace {

TEST(StockCount, BookQuantityAtTheSnapshotPlusTheMovementsUpToTheCounting) {
  struct Case {
    const char* what;
    std::vector<CountMovement> movements;
    std::int64_t snapshot, as_of, counted, average;
    std::int64_t at_snapshot, book, difference, value;
  };
  // Average 1,50 per unit: 1500000 parts of a hundredth.
  const Case cases[] = {
      {"no movement since the snapshot, counted as booked",
       {{1, 10000}},
       1,
       1,
       10000,
       1500000,
       10000,
       10000,
       0,
       0},
      {"a sale during the count is no difference",
       {{1, 10000}, {2, -3000}},
       1,
       2,
       7000,
       1500000,
       10000,
       7000,
       0,
       0},
      {"a sale after the counting is not compared",
       {{1, 10000}, {5, -3000}},
       1,
       4,
       10000,
       1500000,
       10000,
       10000,
       0,
       0},
      {"a true shortage during sales",
       {{1, 10000}, {2, -3000}},
       1,
       2,
       6000,
       1500000,
       10000,
       7000,
       -1000,
       -150},
      {"a surplus", {{1, 10000}}, 3, 3, 12500, 1500000, 10000, 10000, 2500, 375},
      {"added during the count: 0 at the snapshot",
       {{4, 2000}},
       3,
       4,
       2000,
       1500000,
       0,
       2000,
       0,
       0},
      {"without any movement: 0", {}, 3, 3, 1500, 1500000, 0, 0, 1500, 225},
      {"movements in any order",
       {{3, -1000}, {1, 5000}, {2, 1000}},
       2,
       3,
       5000,
       1500000,
       6000,
       5000,
       0,
       0},
      {"an entry before the snapshot counts as at it",
       {{1, 5000}, {2, -1000}},
       1,
       0,
       5000,
       1500000,
       5000,
       5000,
       0,
       0},
      {"value rounded half away from zero", {{1, 1000}}, 1, 1, 999, 15000, 1000, 1000, -1, 0},
      {"value rounded at a half cent", {{1, 1000}}, 1, 1, 0, 10000, 1000, 1000, -1000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountFigures f = count_figures(c.movements, c.snapshot, c.as_of, c.counted, c.average);
    EXPECT_EQ(f.at_snapshot, c.at_snapshot);
    EXPECT_EQ(f.book, c.book);
    EXPECT_EQ(f.counted, c.counted);
    EXPECT_EQ(f.difference, c.difference);
    EXPECT_EQ(f.value, c.value);
  }
}

}  // namespace
