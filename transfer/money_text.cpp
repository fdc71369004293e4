/*
 * Turns scaled 64-bit integers into decimal text with whole-number arithmetic, so no digit is lost
 * to rounding.
 */
#include "transfer/money_text.h"

#include <cstdio>

namespace kasse::vonrumo {

MoneyText fixed_text(std::int64_t value, int decimals, char separator) {
  MoneyText out{};
  if (decimals < 0) decimals = 0;
  if (decimals > 3) decimals = 3;
  // Negated as unsigned, because the smallest 64-bit value has no positive counterpart.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  std::uint64_t scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  // Kept apart from the digits: -5 with two decimals has the whole part 0 and still gives "-0.05".
  const char* sign = value < 0 ? "-" : "";
  if (decimals == 0)
    std::snprintf(out.text, sizeof out.text, "%s%llu", sign,
                  static_cast<unsigned long long>(magnitude));
  else
    std::snprintf(out.text, sizeof out.text, "%s%llu%c%0*llu", sign,
                  static_cast<unsigned long long>(magnitude / scale), separator, decimals,
                  static_cast<unsigned long long>(magnitude % scale));
  return out;
}

}  // namespace kasse::vonrumo
