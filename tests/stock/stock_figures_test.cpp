// The arithmetic of stock in tables: the moving average exactly (rounded at its own places, the
// receipt's price after stock at or below 0), the values at purchase price, a movement on an
// article's figures, and the kinds' signs.
#include "stock/stock_figures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

using namespace kasse::stock;
using kasse::articles::StockExtension;

namespace {

// An average carries four more decimal places than a price, so 150 becomes 1500000. With stock
// left, it is the weighted mean over the new stock: "three to one" gives (3000 * 1000000 + 1000 *
// 2000000) / 4000 = 1250000.
TEST(StockFigures, MovingAverage) {
  struct Case {
    const char* what;
    std::int64_t old_stock, old_average, quantity;
    std::int32_t price;
    std::int64_t average;
  };
  // Rounding up: 3020000000 / 3000 = 1006666.67 gives 1006667. In the last case 2000000000 *
  // 10000000000 = 2e19 exceeds a signed 64-bit integer (about 9.2e18), although the result fits
  // again.
  const Case cases[] = {
      {"first receipt", 0, 0, 10000, 150, 1500000},
      {"equal parts", 10000, 1500000, 10000, 200, 1750000},
      {"three to one", 3000, 1000000, 1000, 200, 1250000},
      {"rounded up at the seventh place", 1000, 1000000, 2000, 101, 1006667},
      {"rounded down", 2000, 1000000, 1000, 101, 1003333},
      {"after negative stock the price", -2000, 1500000, 5000, 180, 1800000},
      {"after stock 0 the price", 0, 1500000, 1, 180, 1800000},
      {"weighed goods", 1250, 8990000, 750, 950, 9181250},
      {"beyond 64 bits on the way", 2000000000, 10000000000, 1000, 1, 9999995000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(moving_average(c.old_stock, c.old_average, c.quantity, c.price), c.average) << c.what;
}

// Each receipt averages a price with itself, so the result must stay at 117 * 10000; a rounding
// error that added up would show after 1000 rounds.
TEST(StockFigures, ReceiptsAtOnePriceDoNotDrift) {
  std::int64_t stock = 0, average = 0;
  for (int k = 0; k < 1000; ++k) {
    average = moving_average(stock, average, 333, 117);
    stock += 333;
  }
  EXPECT_EQ(average, 1170000);
}

// Quantities are in thousandths and halves round away from zero: 1.5 * 199 = 298.5 gives 299, and
// -299 with the sign turned, so opposite movements cancel out.
TEST(StockFigures, Values) {
  EXPECT_EQ(value_at_price(1500, 199), 299);  // 298.5
  EXPECT_EQ(value_at_price(-1500, 199), -299);
  EXPECT_EQ(value_at_price(1000, 199), 199);
  EXPECT_EQ(value_at_average(-1500, 1990000), -299);
  EXPECT_EQ(value_at_average(2000, 1006667), 201);  // 201.3334
  EXPECT_EQ(value_at_average(7, 0), 0);
}

// The second argument is the number of decimal places in the first: -25 with one place is -2.5,
// hence -2500.
TEST(StockFigures, QuantitiesOfTheDayFileInThousandths) {
  EXPECT_EQ(thousandths_from_scaled(3, 0), 3000);
  EXPECT_EQ(thousandths_from_scaled(-25, 1), -2500);
  EXPECT_EQ(thousandths_from_scaled(125, 2), 1250);
  EXPECT_EQ(thousandths_from_scaled(1250, 3), 1250);
}

// In these steps only goods_in moves the average and the last price; the others are valued at the
// average as it stands. Selling 1500 at 1350000 is worth 202.5, booked as -203. The last receipt
// gives (2000 * 1350000 + 1000 * 900000) / 3000 = 1200000.
TEST(StockFigures, MovementsOnAnArticle) {
  struct Step {
    MovementKind kind;
    std::int64_t quantity;
    std::int32_t price;
    std::int64_t value, stock, average;
    std::int32_t last_price;
  };
  // Sold before any receipt, then received: the price itself; then sold, broken, received.
  const Step steps[] = {
      {MovementKind::sale, -3000, 0, 0, -3000, 0, 0},
      {MovementKind::goods_in, 5000, 120, 600, 2000, 1200000, 120},
      {MovementKind::goods_in, 2000, 150, 300, 4000, 1350000, 150},
      {MovementKind::sale, -1500, 0, -203, 2500, 1350000, 150},
      {MovementKind::refund, 500, 0, 68, 3000, 1350000, 150},
      {MovementKind::breakage, -1000, 0, -135, 2000, 1350000, 150},
      {MovementKind::goods_in, 1000, 90, 90, 3000, 1200000, 90},
  };
  StockExtension e{};
  std::uint32_t sequence = 0;
  for (const Step& s : steps) {
    std::int64_t value = 0;
    // ASSERT ends the test at the first refused step, because every later row builds on the
    // figures left by the rows before it.
    ASSERT_TRUE(apply_movement(e, s.kind, s.quantity, s.price, ++sequence, value)) << sequence;
    EXPECT_TRUE(e.present);
    EXPECT_STREQ(e.unit, "Stk");
    EXPECT_EQ(value, s.value) << sequence;
    EXPECT_EQ(e.stock, s.stock) << sequence;
    EXPECT_EQ(e.average_price, s.average) << sequence;
    EXPECT_EQ(e.last_price, s.last_price) << sequence;
    EXPECT_EQ(e.last_movement, sequence);
  }
}

// The stock must fit a signed 32-bit integer: INT32_MAX - 1 plus 2 is one too many, so the stock
// and the last movement number must stay as they were.
TEST(StockFigures, AStockBeyondTheFieldIsRefusedAndChangesNothing) {
  StockExtension e = fresh_extension();
  e.stock = INT32_MAX - 1;
  e.last_movement = 7;
  std::int64_t value = -1;
  EXPECT_FALSE(apply_movement(e, MovementKind::goods_in, 2, 100, 8, value));
  EXPECT_EQ(e.stock, INT32_MAX - 1);
  EXPECT_EQ(e.last_movement, 7u);
  e.stock = INT32_MIN + 1;
  EXPECT_FALSE(apply_movement(e, MovementKind::sale, -2, 0, 8, value));
  // The lower limit itself is still allowed: INT32_MIN + 1 less 1 lands exactly on it.
  EXPECT_TRUE(apply_movement(e, MovementKind::sale, -1, 0, 8, value));
  EXPECT_EQ(e.stock, INT32_MIN);
}

TEST(StockFigures, KindsTheirSignsAndReasons) {
  struct Case {
    MovementKind kind;
    const char* name;
    std::int64_t entered, moved;
    bool hand_booked;
  };
  // Sales and losses entered as 5 move -5, while a correction keeps the sign it was entered with
  // and therefore stands here twice.
  const Case cases[] = {
      {MovementKind::goods_in, "Wareneingang", 5, 5, false},
      {MovementKind::sale, "Verkauf", 5, -5, false},
      {MovementKind::refund, "Rücknahme", 5, 5, false},
      {MovementKind::breakage, "Bruch/Verderb", 5, -5, true},
      {MovementKind::shrinkage, "Schwund", -5, -5, true},
      {MovementKind::own_use, "Eigenverbrauch", 5, -5, true},
      {MovementKind::supplier_return, "Retoure an Lieferant", 5, -5, true},
      {MovementKind::correction, "Korrektur", -5, -5, true},
      {MovementKind::correction, "Korrektur", 5, 5, true},
      {MovementKind::count_difference, "Inventurdifferenz", -5, -5, false},
  };
  for (const Case& c : cases) {
    const MovementKindInfo* info = movement_kind_info(static_cast<std::int16_t>(c.kind));
    ASSERT_NE(info, nullptr);
    // The names are held in CP437, so the ü of "Rücknahme" matches the UTF-8 literal only after
    // conversion.
    EXPECT_EQ(kasse::platform::cp437_to_utf8(info->name), c.name);
    EXPECT_EQ(info->hand_booked, c.hand_booked) << c.name;
    EXPECT_EQ(signed_quantity(c.kind, c.entered), c.moved) << c.name;
  }
  // A number without a kind gives a null pointer, so a caller has to test the result before
  // reading it.
  EXPECT_EQ(movement_kind_info(std::int16_t{0}), nullptr);
  EXPECT_EQ(movement_kind_info(std::int16_t{10}), nullptr);
}

}  // namespace
