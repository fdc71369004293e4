// Internal to tse/.
// The plain decimal counts of the module's texts (the QR code's fields, the simulator's state).
#pragma once

#include <cstdint>
#include <string>

namespace kasse::tse {

// 1 to 18 digits and nothing else; false otherwise (`value` then unchanged).
[[nodiscard]] inline bool read_decimal_count(const std::string& text, std::int64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  std::int64_t parsed = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    parsed = parsed * 10 + (c - '0');
  }
  value = parsed;
  return true;
}

}  // namespace kasse::tse
