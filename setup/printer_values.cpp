/*
 * Edits the receipt format in the shop settings and the page values, control sequences and
 * character set in the printer record. Both editors load their record first and write it only
 * through save_or_repeat. The printer values are spread into a table of numbers, edited there cell
 * by cell, and go back into the record only when the user chooses to save. Both set the help index
 * on entry and put it back to 0 on every way out.
 */
#include "setup/printer_values.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/device_record.h"
#include "config/shop_settings.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "setup/helpers.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

namespace kasse::belvinan {

using namespace platform;
using namespace toolkit;
using namespace config;

namespace {

// Receipt format.
inline constexpr FieldType receipt_number_type = FieldKind::digits;
inline constexpr int receipt_number_length = 2;
inline constexpr int receipt_input_gap = 9;  // input column = column + label length + 9
const char* const format_entries[] = {"Festes Format", "Variables Format"};
inline constexpr int format_fixed_choice = 1, format_variable_choice = 2;

// Printer values: a table of 12 rows by 4 values; rows 1 to 3 the three page values (value 1),
// rows 4 to 12 the control-sequence slots 1 to 9, value j being code byte j.
inline constexpr int table_rows = 12;
inline constexpr int table_values = control_code_max;  // 4
inline constexpr int page_value_rows = 3;
inline constexpr int ascii_column = 26;
inline constexpr int value_column = 30;  // value j at column 30 + 4 * j
inline constexpr FieldType code_type = form_field(FieldKind::digits);  // a field of the table form
inline constexpr int code_length = 3;
// Limits the three page values too, as every cell of the table passes the same range check.
inline constexpr int code_max = 255;
inline constexpr int dotted_row = 15;
inline constexpr int charset_row = 16;
inline constexpr int printer_save_row = 20;

// Entry 0 is empty so that a label has the same index as its table row.
const char* const row_labels[table_rows + 1] = {
    "",
    "Zeilen pro Seite",
    "Linker Rand",
    "Zeichen pro Zeile",
    "Neue Zeile",
    "Fettdruck Anfang",
    "Fettdruck Ende",
    "Breite Schrift Anfang",
    "Breite Schrift Ende",
    "Schmale Schrift Anfang",
    "Schmale Schrift Ende",
    "Sonderzeichen Anfang",
    "Sonderzeichen Ende",
};
const char* const charset_entries[] = {"IBM", "Epson"};

// Working copy of the printer record while it is edited; row 0 and column 0 stay unused.
std::int16_t table[table_rows + 1][table_values + 1];  // 1-based

void fill_table() {
  std::memset(table, 0, sizeof table);
  table[1][1] = printer_record.lines_per_page;
  table[2][1] = printer_record.left_margin;
  table[3][1] = printer_record.characters_per_line;
  for (int t = page_value_rows + 1; t <= table_rows; ++t) {
    const std::uint8_t* slot = printer_record.control[t - page_value_rows];
    // A slot ends at its first zero byte, and the cells behind it keep the 0 from memset: bytes
    // 27, 69, 0 give the cells 27, 69, 0, 0.
    for (int j = 1; j <= table_values && slot[j - 1] != 0; ++j) table[t][j] = slot[j - 1];
  }
}

void copy_table_back() {
  printer_record.lines_per_page = table[1][1];
  printer_record.left_margin = table[2][1];
  printer_record.characters_per_line = table[3][1];
  for (int t = page_value_rows + 1; t <= table_rows; ++t) {
    std::uint8_t* slot = printer_record.control[t - page_value_rows];
    // The cast loses nothing: the cells come from bytes or from input limited to code_max.
    for (int j = 1; j <= table_values; ++j) slot[j - 1] = static_cast<std::uint8_t>(table[t][j]);
    // The slot has a byte behind its four codes, so a sequence that uses all four still ends with
    // 0.
    slot[table_values] = 0;
  }
}

void print_value(int t, int j) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%3d", table[t][j]);
  // Table rows 1 to 12 stand on screen rows 3 to 14, just above the dotted line.
  print_at(t + 2, value_column + 4 * j, buffer);
}

void draw_printer_screen() {
  char buffer[40];
  for (int t = 1; t <= table_rows; ++t) {
    print_at(t + 2, 1, row_labels[t]);
    if (t <= page_value_rows) {
      print_value(t, 1);
    } else {
      // "(ASCII) " takes 8 columns from column 26, so the first code starts at column 34 and the
      // others follow 4 columns apart, exactly where print_value rewrites them. Change the format
      // and the columns together.
      std::snprintf(buffer, sizeof buffer, "(ASCII) %3d %3d %3d %3d", table[t][1], table[t][2],
                    table[t][3], table[t][4]);
      print_at(t + 2, ascii_column, buffer);
    }
  }
  set_cursor(dotted_row, 1);
  repeat_char('.', 79);
}

// The lowest value of a table row: the output channel cannot print on pages of no lines, so a
// page has at least one.
long lowest_value(int t) { return t == 1 ? 1 : 0; }

}  // namespace

void edit_receipt_format(int row, int column) {
  help_index = help_single_value;
  if (!run_with_retry(load_shop_settings)) {
    help_index = 0;
    return;
  }
  // The sign holds the choice: 12 is the fixed format with 12 lines, -5 the variable format with 5
  // blank lines. 0 counts as fixed.
  int choice = shop_settings.receipt_format >= 0 ? format_fixed_choice : format_variable_choice;
  for (;;) {
    choice = choice_line(choice, row, column, "Bonformat: ", format_entries, finish_keep,
                         no_escape_choice);
    const char* label = choice == format_fixed_choice ? "Anzahl der Zeilen pro Seite "
                                                      : "Anzahl der Leerzeilen am Ende des Bons ";
    char initial[8];
    std::snprintf(initial, sizeof initial, "%d",
                  std::abs(static_cast<int>(shop_settings.receipt_format)));
    set_shared_field(label, initial, row + 2, column,
                     column + static_cast<int>(std::strlen(label)) + receipt_input_gap,
                     receipt_number_length, receipt_number_type);
    // The lower limit of 1 keeps the sign meaningful, since 0 has no negative. ESC leaves at once,
    // without the save question.
    if (input_in_range(shared_field, 1, max_receipt_lines) == input_escape) break;
    int number = std::atoi(shared_field.text);
    auto apply = [&] {
      shop_settings.receipt_format = static_cast<std::int16_t>(
          choice == format_variable_choice ? -number : number);
    };
    // On a repeat the chosen format stays preselected, but the number starts again from the
    // settings, which `apply` has not changed.
    if (save_or_repeat(row + 5, finish_confirm, row, row + 5, apply, save_shop_settings) ==
        SaveRound::ended)
      break;
  }
  help_index = 0;
}

void edit_printer_values() {
  help_index = help_editing;
  hide_cursor();
  if (!run_with_retry(load_device_record)) {
    show_cursor();
    help_index = 0;
    return;
  }
  // The drawing reads the table, so it has to be filled first.
  fill_table();
  draw_printer_screen();

  int t = 1, j = 1;
  for (;;) {
    char initial[8];
    std::snprintf(initial, sizeof initial, "%d", table[t][j]);
    set_shared_field("", initial, t + 2, 1, value_column + 4 * j, code_length, code_type);
    // With ESC the cell keeps its old value, and print_value then writes that value over whatever
    // was typed.
    if (input_in_range(shared_field, lowest_value(t), code_max) != input_escape)
      table[t][j] = static_cast<std::int16_t>(std::atoi(shared_field.text));
    print_value(t, j);

    // ESC in any cell leads to the character set and then to the save question. A repeat returns
    // to the same cell with the table's edits kept, because only the save row is cleared.
    if (key_char == keys::esc.ch) {
      // Entry 1 is IBM, entry 2 Epson, as the character set numbers them.
      int preselected = printer_record.character_set == charset_epson ? charset_epson : charset_ibm;
      printer_record.character_set = static_cast<std::int16_t>(
          choice_line(preselected, charset_row, 1, "Zeichensatz: ", charset_entries, finish_keep,
                      no_escape_choice));
      if (save_or_repeat(printer_save_row, finish_confirm, printer_save_row, printer_save_row,
                         copy_table_back, save_device_record) == SaveRound::ended)
        break;
      continue;
    }
    // CR steps through the four codes of a sequence. After the fourth, on a page value or with
    // another key, next_form_line chooses the row and editing starts at its first value: CR on row
    // 4, value 4 goes to row 5, value 1.
    if (key_char == keys::cr.ch && t > page_value_rows && j < table_values) {
      ++j;  // the next code of the same sequence
    } else {
      t = next_form_line(t, table_rows);
      j = 1;
    }
  }
  show_cursor();
  help_index = 0;
}

}  // namespace kasse::belvinan
