// Text helpers: cutting, padding, case and folding of NUL-terminated CP437 texts.
#include "toolkit/text.h"

#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

namespace kasse::toolkit {

using namespace platform;

int text_length(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// Needs width + 1 bytes in target. A null source or a width of 0 or less gives an empty text.
void copy_cut(char* target, const char* source, int width) {
  int k = 0;
  for (; source && k < width && source[k]; ++k) target[k] = source[k];
  target[k] = 0;
}

void replace_char(char* text, char from, char to) {
  for (; *text; ++text)
    if (*text == from) *text = to;
}

int trimmed_length(const char* text) {
  int length = text_length(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// Forces exactly n characters, so text needs n + 1 bytes: with n = 5 "ABC" gains two blanks, with
// n = 2 it is cut to "AB".
int pad_to_length(char* text, int n) {
  if (n < 0) n = 0;
  int length = 0;
  while (length < n && text[length]) ++length;
  for (; length < n; ++length) text[length] = ' ';
  text[n] = 0;
  return n;
}

// The mask turns a negative char value back into its byte, 128 to 255, before the table lookup.
int upper_char(int ch) { return cp437_upper(static_cast<std::uint8_t>(ch & 0xFF)); }

char* upper_string(char* text) {
  for (char* p = text; *p; ++p) *p = static_cast<char>(upper_char(static_cast<unsigned char>(*p)));
  return text;
}

// Each character folds to exactly one, ß to a single S, so positions are kept and source may also
// be the destination. A positive width gives exactly that many characters, cut or padded with
// blanks, and needs width + 1 bytes; otherwise the whole text is folded.
void fold_text(const char* source, char* destination, int width) {
  int k = 0;
  for (; source[k] && (width <= 0 || k < width); ++k) {
    int code = static_cast<unsigned char>(source[k]);
    switch (code) {
      case 132:
      case 142: code = 'A'; break;  // ä Ä
      case 148:
      case 153: code = 'O'; break;  // ö Ö
      case 129:
      case 154: code = 'U'; break;  // ü Ü
      case 225: code = 'S'; break;  // ß
      default: code = cp437_upper(static_cast<std::uint8_t>(code)); break;
    }
    destination[k] = static_cast<char>(code);
  }
  destination[k] = 0;
  if (width > 0) pad_to_length(destination, width);
}

// The sign separates the German letters from A to Z while the magnitude keeps the case: Ä (142)
// gives -1, ä (132) and ß (225) give -2. Codes not listed, other accented letters included, give
// 0.
int char_class(int ch) {
  int code = ch & 0xFF;
  if (code >= 'A' && code <= 'Z') return 1;
  if (code >= 'a' && code <= 'z') return 2;
  if (code >= '0' && code <= '9') return 9;
  switch (code) {
    case 142:
    case 153:
    case 154: return -1;
    case 132:
    case 148:
    case 129:
    case 225: return -2;
    case ' ': return 3;
    case '"':
    case '*':
    case '+':
    case ',':
    case '.':
    case '/': return 4;
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?': return 5;
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '-':
    case '@':
    case '[':
    case ']':
    case '_': return 6;
    default: return 0;
  }
}

}  // namespace kasse::toolkit
