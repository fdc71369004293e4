// Fixed-width fields of the binary files, encoded and decoded byte by byte: little-endian
// integers and IEEE doubles, and text fields of a fixed size.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kasse::platform {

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

inline std::int32_t get_le32(const unsigned char* in) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | in[k];
  return static_cast<std::int32_t>(v);
}

inline void put_le64(unsigned char* out, std::int64_t value) {
  auto v = static_cast<std::uint64_t>(value);
  for (int k = 0; k < 8; ++k) out[k] = static_cast<unsigned char>((v >> (8 * k)) & 0xFF);
}

inline std::int64_t get_le64(const unsigned char* in) {
  std::uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = (v << 8) | in[k];
  return static_cast<std::int64_t>(v);
}

inline void put_double(unsigned char* out, double value) {
  auto v = std::bit_cast<std::uint64_t>(value);
  for (int k = 0; k < 8; ++k) out[k] = static_cast<unsigned char>((v >> (8 * k)) & 0xFF);
}

inline double get_double(const unsigned char* in) {
  std::uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = (v << 8) | in[k];
  return std::bit_cast<double>(v);
}

// A text field of `size` bytes: the text up to its terminator, zeros behind it, the last byte
// always 0.
inline void put_text(unsigned char* out, const char* text, std::size_t size) {
  std::size_t length = strnlen(text, size - 1);
  std::memcpy(out, text, length);
  std::memset(out + length, 0, size - length);
}

// The text field into `text` (`size` bytes), terminated in its last byte.
inline void get_text(char* text, const unsigned char* in, std::size_t size) {
  std::memcpy(text, in, size);
  text[size - 1] = 0;
}

}  // namespace kasse::platform
