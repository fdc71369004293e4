// The completion of a sale: discount, payment kind, receipt text, end sum, payment and change,
// the closing choice, the receipt and the booking into the day file, on the lower part of the
// sale screen. The sale-sequence settings of the shop settings say what is asked.
#pragma once

#include <cstdint>

namespace kasse::rumo {

// Where the sale goes on after the completion.
enum class CompletionEnd {
  next_sale,  // printed and/or booked: a new sale on a fresh screen
  repeat,     // "Wiederholen": back to the end prompt, the positions unchanged
  leave,      // "Abbrechen", "Ja" to "Eingabe abbrechen ? ", or ESC at a retry
};

// Completes the sale of positions 1 to n (n >= 1, gaps closed).
CompletionEnd complete_sale(int n);

// Minus `percent` % of an amount in hundredths, rounded half away from zero: the discount of a
// sum and the discount share of a position.
std::int32_t discount_of(std::int32_t amount, int percent);

}  // namespace kasse::rumo
