// The arithmetic of stock: quantities in thousandths of the unit, the moving average purchase
// price (articles::stock_average_scale parts of a hundredth per unit), the value of a movement
// at purchase price, and a movement applied to an article's stock extension. Pure functions.
//
// The moving average changes only at a goods receipt: (old stock × old average + quantity ×
// price) / (old stock + quantity); with old stock at or below 0 the receipt's price itself.
// Results are rounded half away from zero to the average's places.
#pragma once

#include <cstdint>

#include "articles/stock_extension.h"
#include "stock/movement_kinds.h"

namespace kasse::stock {

inline constexpr std::int64_t thousandths_per_unit = 1000;

// A quantity scaled by 10^decimals (0 to 3, as a day file's position holds it) in thousandths.
std::int64_t thousandths_from_scaled(std::int64_t quantity, int decimals);

// The average after a receipt of `quantity` (thousandths, > 0) at `price` (hundredths per unit).
std::int64_t moving_average(std::int64_t old_stock, std::int64_t old_average, std::int64_t quantity,
                            std::int32_t price);
// Hundredths, rounded: the value of a quantity at a price per unit (hundredths) and at an
// average.
std::int64_t value_at_price(std::int64_t quantity, std::int32_t price);
std::int64_t value_at_average(std::int64_t quantity, std::int64_t average);

// One movement on an article's figures: the stock moved by `quantity` (signed thousandths), at a
// goods receipt the average recomputed and the price kept as the last one, and the movement's
// sequence number noted. `value` gets the movement's value at purchase price. False, with
// nothing changed, when the stock after it does not fit the extension's field. An extension
// without stock data gets the marker (unit "Stk").
[[nodiscard]] bool apply_movement(articles::StockExtension& extension, MovementKind kind,
                                  std::int64_t quantity, std::int32_t price, std::uint32_t sequence,
                                  std::int64_t& value);

// The extension as no movement has touched it: marker, unit "Stk", every figure 0.
articles::StockExtension fresh_extension();

}  // namespace kasse::stock
