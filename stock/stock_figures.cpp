/*
 * Computes stock, moving average and movement values in whole numbers, with products formed in 128
 * bits and rounded only at the division. apply_movement joins these steps for one movement and
 * works on a copy, so a refused movement changes nothing.
 */
#include "stock/stock_figures.h"

#include <cstring>

namespace kasse::stock {

namespace {

__extension__ using Wide = __int128;

// n / d rounded half away from zero; d > 0.
std::int64_t divide_rounded(Wide n, Wide d) {
  // Division cuts toward zero, so a negative n is rounded by its size: 5 / 2 gives 3 and -5 / 2
  // gives -3.
  Wide half = d / 2;
  Wide q = n >= 0 ? (n + half) / d : -((-n + half) / d);
  return static_cast<std::int64_t>(q);
}

std::int64_t power_of_ten(int exponent) {
  std::int64_t p = 1;
  for (int k = 0; k < exponent; ++k) p *= 10;
  return p;
}

}  // namespace

std::int64_t thousandths_from_scaled(std::int64_t quantity, int decimals) {
  // 12345 with 4 decimals becomes 1235, while 25 with 1 decimal becomes 2500 below.
  if (decimals >= 3) return divide_rounded(quantity, power_of_ten(decimals - 3));
  return quantity * power_of_ten(3 - (decimals < 0 ? 0 : decimals));
}

std::int64_t moving_average(std::int64_t old_stock, std::int64_t old_average, std::int64_t quantity,
                            std::int32_t price) {
  const Wide scaled_price = static_cast<Wide>(price) * articles::stock_average_scale;
  // Without positive stock there is nothing to weigh the old average with, so the new price
  // replaces it. Otherwise 2000 at 100 plus 1000 at 130 average 110, before scaling.
  if (old_stock <= 0) return static_cast<std::int64_t>(scaled_price);
  Wide numerator = static_cast<Wide>(old_stock) * old_average +
                   static_cast<Wide>(quantity) * scaled_price;
  return divide_rounded(numerator, static_cast<Wide>(old_stock) + quantity);
}

std::int64_t value_at_price(std::int64_t quantity, std::int32_t price) {
  return divide_rounded(static_cast<Wide>(quantity) * price, thousandths_per_unit);
}

std::int64_t value_at_average(std::int64_t quantity, std::int64_t average) {
  return divide_rounded(static_cast<Wide>(quantity) * average,
                        static_cast<Wide>(thousandths_per_unit) * articles::stock_average_scale);
}

articles::StockExtension fresh_extension() {
  articles::StockExtension e{};
  e.present = true;
  // Four bytes include the closing zero.
  std::memcpy(e.unit, "Stk", 4);
  return e;
}

bool apply_movement(articles::StockExtension& extension, MovementKind kind, std::int64_t quantity,
                    std::int32_t price, std::uint32_t sequence, std::int64_t& value) {
  articles::StockExtension e = extension.present ? extension : fresh_extension();
  std::int64_t after = static_cast<std::int64_t>(e.stock) + quantity;
  // The stock is stored in 32 bits; a result beyond them is refused before `extension` or `value`
  // is touched.
  if (after < INT32_MIN || after > INT32_MAX) return false;
  if (kind == MovementKind::goods_in) {
    // The average needs the stock before this movement, so e.stock is updated only afterwards.
    e.average_price = moving_average(e.stock, e.average_price, quantity, price);
    e.last_price = price;
    value = value_at_price(quantity, price);
  } else {
    value = value_at_average(quantity, e.average_price);
  }
  e.stock = static_cast<std::int32_t>(after);
  e.last_movement = sequence;
  extension = e;
  return true;
}

}  // namespace kasse::stock
