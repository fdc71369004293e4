// Text forms of the journal's 64-bit sums and of its fixed-point fields: the house form with a
// decimal point ("-12.50") for the screen and the printer, and a chosen separator for files.
#pragma once

#include <cstdint>

namespace kasse::vonrumo {

struct MoneyText {
  char text[48];  // room for any 64-bit value with its sign, separator and places
};

// value / 10^decimals with exactly `decimals` places (0 to 3) and `separator` before them.
MoneyText fixed_text(std::int64_t value, int decimals, char separator);
// Hundredths in the house form, zero as 0.00.
inline MoneyText money_text(std::int64_t hundredths) { return fixed_text(hundredths, 2, '.'); }

}  // namespace kasse::vonrumo
