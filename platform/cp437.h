// Code page 437: the character set of every text in memory and on disk.
// UTF-8 exists only at the terminal and in the source; "text"_cp turns a readable source text into
// its CP437 bytes at compile time (a character outside CP437 does not compile).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kasse::platform {

namespace cp437_detail {

inline constexpr char32_t table[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

// Decodes one UTF-8 character at s[i]; advances i. Malformed input yields U+FFFD.
constexpr char32_t decode_utf8(const char* s, std::size_t n, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  ++i;
  for (int k = 0; k < extra; ++k) {
    if (i >= n || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    ++i;
  }
  return c;
}

// The CP437 code of a Unicode character, or -1. Plain ASCII maps to itself (the control codes too).
constexpr int from_unicode(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  for (int k = 128; k < 256; ++k)
    if (table[k] == c) return k;
  for (int k = 1; k < 32; ++k)
    if (table[k] == c) return k;
  if (c == 0x2302) return 127;
  return -1;
}

void not_in_code_page_437();  // never defined: reaching it at compile time stops the build

template <std::size_t N>
struct Utf8 {
  char s[N]{};
  constexpr Utf8(const char (&a)[N]) {
    for (std::size_t k = 0; k < N; ++k) s[k] = a[k];
  }
  constexpr std::size_t count() const {
    std::size_t i = 0, c = 0;
    while (i + 1 < N) {
      decode_utf8(s, N - 1, i);
      ++c;
    }
    return c;
  }
};

template <Utf8 text>
struct Encoded {
  static constexpr std::size_t length = text.count();
  static constexpr std::array<char, length + 1> make() {
    std::array<char, length + 1> out{};
    std::size_t i = 0, o = 0;
    while (i + 1 < sizeof(text.s)) {
      int code = from_unicode(decode_utf8(text.s, sizeof(text.s) - 1, i));
      if (code < 0) not_in_code_page_437();
      out[o++] = static_cast<char>(code);
    }
    out[o] = 0;
    return out;
  }
  static constexpr std::array<char, length + 1> bytes = make();
};

}  // namespace cp437_detail

// The Unicode character of each CP437 code, with the glyphs for 1-31 and 127 (0 stays 0).
inline constexpr const char32_t* cp437_unicode = cp437_detail::table;

// "Löschen"_cp: the CP437 bytes of the text, NUL-terminated, in static storage.
template <cp437_detail::Utf8 text>
constexpr const char* operator""_cp() {
  return cp437_detail::Encoded<text>::bytes.data();
}

// The upper case of a CP437 character, the one the programs and DOS's names use: a to z and the
// umlauts ä ö ü; every other character (ß, é, …) stays as it is.
constexpr std::uint8_t cp437_upper(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 'a' + 'A');
  switch (ch) {
    case 129: return 154;  // ü
    case 132: return 142;  // ä
    case 148: return 153;  // ö
    default: return ch;
  }
}

// Run-time conversions, for the terminal and for readable test assertions.
std::string cp437_to_utf8(std::string_view cp437);
std::string utf8_to_cp437(std::string_view utf8);  // characters outside CP437 become '?'
void append_utf8(std::string& out, char32_t c);

}  // namespace kasse::platform

namespace kasse {

// The readable source texts are written so in every module.
using platform::operator""_cp;

}  // namespace kasse
