/*
 * Converts text between CP437 and UTF-8 at run time, one character at a time, using the table and
 * decoder that the header also uses at compile time.
 */
#include "platform/cp437.h"

namespace kasse::platform {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // The lead byte takes the top bits and each following byte six more: ü, U+00FC, becomes C3 BC.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  for (char ch : cp437) {
    auto b = static_cast<unsigned char>(ch);
    // Control codes stay themselves in running text; the glyph table is for the screen cells.
    append_utf8(out, b < 0x80 ? char32_t(b) : cp437_detail::table[b]);
  }
  return out;
}

std::string utf8_to_cp437(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // The decoder moves `i` on by at least one byte even on malformed input, so the loop ends; its
    // U+FFFD has no CP437 code and comes out as '?'.
    int code = cp437_detail::from_unicode(cp437_detail::decode_utf8(utf8.data(), utf8.size(), i));
    out += static_cast<char>(code < 0 ? '?' : code);
  }
  return out;
}

}  // namespace kasse::platform
