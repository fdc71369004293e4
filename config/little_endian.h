// Fixed-width little-endian fields of the binary files, encoded and decoded byte by byte.
#pragma once

#include <cstdint>

// Works on the unsigned bit pattern, so negative values need no special case: -2 is 0xFFFE and is
// stored as FE FF.
inline void put_le16(unsigned char* out, std::int16_t value) {
  auto v = static_cast<std::uint16_t>(value);
  out[0] = static_cast<unsigned char>(v & 0xFF);
  out[1] = static_cast<unsigned char>(v >> 8);
}

inline std::int16_t get_le16(const unsigned char* in) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | (in[1] << 8)));
}

inline void put_le32(unsigned char* out, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  for (int k = 0; k < 4; ++k) out[k] = static_cast<unsigned char>((v >> (8 * k)) & 0xFF);
}

// Starts with the highest byte, and each shift makes room for the next lower one: 78 56 34 12
// gives 0x12345678.
inline std::int32_t get_le32(const unsigned char* in) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | in[k];
  return static_cast<std::int32_t>(v);
}
