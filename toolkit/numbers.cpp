// Fixed-point numbers: text forms of amounts, quantities and rates, the guarded sum and the
// scaled, rounded product.
#include "toolkit/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "toolkit/menus.h"
#include "toolkit/messages.h"

namespace kasse::toolkit {

int result_overflow = 0;

namespace {

// More decimals than this never occur (quantities have up to 3); the text stays in the buffer.
inline constexpr int most_decimals = 100;
// The longest text that parsing collects (a field holds at most 80 characters).
inline constexpr int parse_room = 200;

const char* format_value(std::int64_t value, int d, int show_zero) {
  char digits[24];
  int len = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  char* out = scratch_buffer;
  if (value == 0 && show_zero == 0) {
    out[0] = 0;
    return out;
  }
  if (d <= 0) {
    std::memcpy(out, digits, static_cast<std::size_t>(len) + 1);
    return out;
  }
  if (d > most_decimals) d = most_decimals;
  int neg = value < 0 ? 1 : 0;
  int o = 0;
  if (d + neg < len) {
    int point = len - d;
    for (int k = 0; k < len; ++k) {
      if (k == point) out[o++] = '.';
      out[o++] = digits[k];
    }
  } else {
    if (neg) out[o++] = '-';
    out[o++] = '0';
    out[o++] = '.';
    for (int k = 0; k < d + neg - len; ++k) out[o++] = '0';
    for (int k = neg; k < len; ++k) out[o++] = digits[k];
  }
  out[o] = 0;
  return out;
}

std::int32_t refuse_result() {
  result_overflow = 1;
  show_message(text_result_range);
  return 1;
}

}  // namespace

const char* format_fixed(std::int32_t value, int decimals, int show_zero) {
  return format_value(value, decimals, show_zero);
}

AmountText amount_text(std::int64_t value) {
  AmountText out;
  std::snprintf(out.text, sizeof out.text, "%s", format_value(value, 2, 1));
  return out;
}

const char* format_fixed_short(std::int16_t value, int decimals, int show_zero) {
  return format_value(value, decimals, show_zero);
}

std::int32_t parse_decimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 2147483648LL) value = 2147483648LL;  // stays saturated
  }
  if (negative) value = -value;
  if (value > 2147483647LL) value = 2147483647LL;
  return static_cast<std::int32_t>(value);
}

std::int32_t parse_fixed(const char* text, int decimals) {
  char collected[parse_room + most_decimals + 1];
  int o = 0;
  const char* p = text;
  while (*p && *p != '.' && o < parse_room) collected[o++] = *p++;
  while (*p && *p != '.') ++p;
  if (*p == '.') ++p;
  if (decimals > most_decimals) decimals = most_decimals;
  for (int k = 0; k < decimals; ++k) {
    while (*p == '.') ++p;  // a further point is skipped without counting
    if (*p == 0) {
      collected[o++] = '0';
    } else {
      collected[o++] = *p++;
    }
  }
  collected[o] = 0;
  return parse_decimal(collected);
}

std::int16_t parse_fixed_short(const char* text, int decimals) {
  // Without a range test: more digits than 16 bits hold wrap around.
  return static_cast<std::int16_t>(parse_fixed(text, decimals));
}

std::int32_t add_guarded(std::int32_t a, std::int32_t b) {
  result_overflow = 0;
  double sum = static_cast<double>(a) + static_cast<double>(b);
  if (std::fabs(sum) >= amount_limit) return refuse_result();
  return a + b;
}

std::int32_t multiply_scaled(std::int32_t a, int da, std::int32_t c, int dc, int dr) {
  result_overflow = 0;
  // Exactly in integers: the product of two 32-bit values fits 64 bits, and 128 bits leave
  // room for the scaling, so an exact half is a half and rounds away from zero.
  __int128 x = static_cast<__int128>(a) * c;
  const __int128 limit = static_cast<__int128>(amount_limit);
  for (int shift = dr - da - dc; shift > 0 && x != 0; --shift) {
    x *= 10;
    if (x >= limit || x <= -limit) return refuse_result();
  }
  int shift = da + dc - dr;
  if (shift > 0) {
    // Beyond 19 places every product of two 32-bit values is less than half a unit.
    if (shift > 19) return 0;
    __int128 divisor = 1;
    for (int k = 0; k < shift; ++k) divisor *= 10;
    __int128 half = divisor / 2;
    x = x >= 0 ? (x + half) / divisor : (x - half) / divisor;
  }
  if (x >= limit || x <= -limit) return refuse_result();
  return static_cast<std::int32_t>(x);
}

}  // namespace kasse::toolkit
