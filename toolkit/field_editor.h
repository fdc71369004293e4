// The single-line field editor: every value typed into RUMO and BELVINAN goes through it.
#pragma once

struct field_descriptor {
  char label[81];
  char initial[81];
  char text[82];
  int row;
  int label_column;
  int input_column;  // -1: label_column + length of label + 2, computed on entry and stored back
  int type;          // accepted characters and movement keys
  int length;        // 1 to 80
};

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
// 0: a number within low..high; 1: ESC; -1: the text begins with "?".
int input_in_range(field_descriptor& field, long low, long high);
// "(low-high)" into `out` (at least 26 bytes); returns out.
const char* format_range(long low, long high, char* out);
int contains_blank(const char* text);

// Resets shared_field (part of start_toolkit).
void reset_field_editor();
