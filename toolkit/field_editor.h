// The single-line field editor: every value typed into RUMO and BELVINAN goes through it.
#pragma once

#include <cstdint>

namespace kasse::toolkit {

// Field kinds: the characters a field accepts.
enum class FieldKind : std::uint8_t {
  none = 0,            // nothing
  text = 1,            // letters, umlauts, ß, blank, punctuation, digits
  letters_digits = 2,  // letters (umlauts and ß too) and digits
  letters = 3,         // letters, umlauts and ß
  ascii_letters = 4,   // A to Z and a to z
  any_character = 9,   // every code from 32 to 254
  path = 10,           // ASCII letters, digits, ß, class 6, backslash
  name = 11,           // path without backslash; "+" or "?" first
  digits = 20,
  digits_dash = 21,    // digits and "-" anywhere
  decimal = 31,        // digits and "."
  decimal_comma = 32,  // digits and ".", "," taken as "."
  // digits, decimal and decimal_comma, and "?" as the first character (the caller then offers a
  // list).
  digits_or_query = 40,
  decimal_or_query = 41,
  decimal_comma_or_query = 42,
  // The same three, and "-" as the first character.
  signed_digits = 50,
  signed_decimal = 51,
  signed_decimal_comma = 52,
};

// A field's type: its kind and how it stands. A field of a multi-line form (in_form) ends like
// CR on Up, PgUp, Down and PgDn; any other field beeps on them. With equals_first, "=" is
// accepted as the first character (the value of the line above).
struct FieldType {
  FieldKind kind = FieldKind::none;
  bool in_form = false;
  bool equals_first = false;

  constexpr FieldType() = default;
  constexpr FieldType(FieldKind field_kind) : kind(field_kind) {}  // a field on its own
  friend constexpr bool operator==(const FieldType&, const FieldType&) = default;
};

// A field of a multi-line form, and one that also takes "=" first.
constexpr FieldType form_field(FieldKind kind) {
  FieldType type(kind);
  type.in_form = true;
  return type;
}
constexpr FieldType form_field_with_equals(FieldKind kind) {
  FieldType type = form_field(kind);
  type.equals_first = true;
  return type;
}

struct field_descriptor {
  char label[81];
  char initial[81];
  char text[82];
  int row;
  int label_column;
  int input_column;  // input_after_label: computed on entry and stored back
  FieldType type;    // accepted characters and movement keys
  int length;        // 1 to 80
};

// An input column of label_column + length of label + 2.
inline constexpr int input_after_label = -1;

extern field_descriptor shared_field;

// The marker character on either side of a field being edited.
inline constexpr int field_marker = 250;

int edit_field(field_descriptor& field);
// Copies the arguments into shared_field (label and initial text cut to 80 characters), ready
// for edit_field or input_in_range.
void set_shared_field(const char* label, const char* initial, int row, int label_column,
                      int input_column, int length, FieldType type);
// set_shared_field, then edit_field(shared_field).
int edit_shared(const char* label, const char* initial, int row, int label_column, int input_column,
                int length, FieldType type);
// Results of input_in_range.
inline constexpr int input_ok = 0;      // a number within low..high
inline constexpr int input_escape = 1;  // ESC
inline constexpr int input_query = -1;  // the text begins with "?"
int input_in_range(field_descriptor& field, long low, long high);
// "(low-high)" into `out` (at least 26 bytes); returns out.
const char* format_range(long low, long high, char* out);
int contains_blank(const char* text);

// Resets shared_field (part of start_toolkit).
void reset_field_editor();

}  // namespace kasse::toolkit
