// The single-line field editor: every value typed into RUMO and BELVINAN goes through it.
#pragma once

namespace kasse::toolkit {

struct field_descriptor {
  char label[81];
  char initial[81];
  char text[82];
  int row;
  int label_column;
  int input_column;  // input_after_label: computed on entry and stored back
  int type;          // accepted characters and movement keys
  int length;        // 1 to 80
};

// An input column of label_column + length of label + 2.
inline constexpr int input_after_label = -1;

// Field types: the characters a field accepts. A field of a multi-line form has the negated
// type (or 0): Up, PgUp, Down and PgDn end it like CR; in any other field they beep.
inline constexpr int field_text = 1;            // letters, umlauts, ß, blank, punctuation, digits
inline constexpr int field_letters_digits = 2;  // letters (umlauts and ß too) and digits
inline constexpr int field_letters = 3;         // letters, umlauts and ß
inline constexpr int field_ascii_letters = 4;   // A to Z and a to z
inline constexpr int field_any_character = 9;   // every code from 32 to 254
inline constexpr int field_path = 10;           // ASCII letters, digits, ß, class 6, backslash
inline constexpr int field_name = 11;           // field_path without backslash; "+" or "?" first
inline constexpr int field_digits = 20;
inline constexpr int field_digits_dash = 21;    // digits and "-" anywhere
inline constexpr int field_decimal = 31;        // digits and "."
inline constexpr int field_decimal_comma = 32;  // digits and ".", "," taken as "."
// field_digits, field_decimal and field_decimal_comma, and "?" as the first character (the
// caller then offers a list).
inline constexpr int field_digits_or_query = 40, field_decimal_or_query = 41,
                     field_decimal_comma_or_query = 42;
// The same three, and "-" as the first character.
inline constexpr int field_signed = 50, field_signed_decimal = 51, field_signed_decimal_comma = 52;
// Added to a type: "=" is accepted as the first character (the value of the line above).
inline constexpr int field_equals_first = 100;

extern field_descriptor shared_field;

// The marker character on either side of a field being edited.
inline constexpr int field_marker = 250;

int edit_field(field_descriptor& field);
// Copies the arguments into shared_field (label and initial text cut to 80 characters), ready
// for edit_field or input_in_range.
void set_shared_field(const char* label, const char* initial, int row, int label_column,
                      int input_column, int length, int type);
// set_shared_field, then edit_field(shared_field).
int edit_shared(const char* label, const char* initial, int row, int label_column,
                int input_column, int length, int type);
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
