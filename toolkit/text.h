// Text helpers of NUL-terminated CP437 texts: cutting, padding, case, the folding of a search key
// and the character classes of the field editor.
#pragma once

namespace kasse::toolkit {

// The length of a text; a null text has none.
int text_length(const char* text);
// Copies at most `width` characters of source into target (room for width + 1 bytes) and ends
// the copy with its terminator; a null source gives the empty text.
void copy_cut(char* target, const char* source, int width);
// Every `from` in text becomes `to` ("/" to a backslash for a path handed to a DOS command).
void replace_char(char* text, char from, char to);
// The length without the blanks at the end.
int trimmed_length(const char* text);
// Cuts text to n characters or fills it up with blanks to n (room for n + 1 bytes); returns n.
int pad_to_length(char* text, int n);
// The upper case (cp437_upper) of a character code's low byte.
int upper_char(int ch);
// Every character of text in upper case, in place; returns text.
char* upper_string(char* text);
// The search key of a text: upper case, ä ö ü as A O U and ß as S; cut and padded to width when
// width > 0.
void fold_text(const char* source, char* destination, int width);
// The field editor's class of a character: 1 A-Z, 2 a-z, 9 a digit, -1 Ä Ö Ü, -2 ä ö ü ß,
// 3 the blank, 4 to 6 the groups of punctuation, 0 any other.
int char_class(int ch);

// The characters of an ASN.1 PrintableString (the till's serial number as the signing device's
// client id): letters, digits, the blank and ' ( ) + , - . / : = ?
constexpr bool printable_string_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '\'' || c == '(' || c == ')' || c == '+' || c == ',' || c == '-' || c == '.' ||
         c == '/' || c == ':' || c == '=' || c == '?';
}

}  // namespace kasse::toolkit
