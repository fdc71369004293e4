// Fixed-point numbers: amounts in hundredths, quantities with the configured decimals, VAT rates
// in hundredths of a percent; their text form, guarded addition and the scaled product.
#pragma once

#include <cstdint>

namespace kasse::toolkit {

inline constexpr double amount_limit = 2140000000.0;

// 1 after the last add_guarded or multiply_scaled refused its result, 0 after it succeeded.
extern int result_overflow;

// Results live in scratch_buffer until its next use.
const char* format_fixed(std::int32_t value, int decimals, int show_zero);
const char* format_fixed_short(std::int16_t value, int decimals, int show_zero);
// An amount's text form with two decimals, zero as 0.00, in a buffer of its own (for lines that
// show several amounts).
struct AmountText {
  char text[24];  // any 64-bit value with its sign and point
};
AmountText amount_text(std::int64_t value);
std::int32_t parse_fixed(const char* text, int decimals);
std::int16_t parse_fixed_short(const char* text, int decimals);
std::int32_t add_guarded(std::int32_t a, std::int32_t b);
std::int32_t multiply_scaled(std::int32_t a, int da, std::int32_t c, int dc, int dr);

// The decimal value of a text: leading blanks and tabs and one sign, then digits up to the first
// other character (0 for none). A value beyond the 32-bit range gives the nearest 32-bit limit.
std::int32_t parse_decimal(const char* text);

}  // namespace kasse::toolkit
