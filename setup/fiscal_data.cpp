#include "setup/fiscal_data.h"

#include <cstdio>
#include <cstring>

#include "config/vat_table.h"
#include "fiscal/change_warning.h"
#include "fiscal/fiscal_settings.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "setup/helpers.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/numbers.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::belvinan {

using namespace platform;
using namespace toolkit;
using namespace fiscal;

namespace {

inline constexpr int label_column = 1;
inline constexpr int input_column = 32;
inline constexpr int vat_key_step = 3;  // the ten key fields stand three columns apart
inline constexpr int save_row = 21;

// The form's fields, one for each line of the file and in its order (the field of line k is
// fields[k]).
struct FormField {
  int row;
  int column;
  int length;
  FieldType type;
  long low, high;  // the range of a number field; a text field has low > high
};
inline constexpr long text_field = -1;
constexpr FormField number(int row, int column, long low, long high) {
  return {row, column, 1, form_field(FieldKind::digits), low, high};
}
constexpr FormField text(int row, int length, FieldKind kind) {
  return {row, input_column, length, form_field(kind), 0, text_field};
}
constexpr FormField vat_key(int k) {
  return number(14, input_column + vat_key_step * k, dsfinvk_vat_key_min, dsfinvk_vat_key_max);
}
const FormField fields[fiscal_line_count + 1] = {
    {},
    number(3, input_column, 0, 1),
    text(5, shop_name_width, FieldKind::text),
    text(6, street_width, FieldKind::text),
    text(7, postcode_width, FieldKind::digits),
    text(8, town_width, FieldKind::text),
    text(10, tax_number_width, FieldKind::text),
    text(11, till_serial_width, FieldKind::text),
    vat_key(0),
    vat_key(1),
    vat_key(2),
    vat_key(3),
    vat_key(4),
    vat_key(5),
    vat_key(6),
    vat_key(7),
    vat_key(8),
    vat_key(9),
    number(19, input_column, 0, 1),
};

// The values being edited, as the form shows them.
char values[fiscal_line_count + 1][shop_name_width + 1];

char* text_value(FiscalSettings& settings, int line) {
  switch (line) {
    case line_shop_name: return settings.shop_name;
    case line_street: return settings.street;
    case line_postcode: return settings.postcode;
    case line_town: return settings.town;
    case line_tax_number: return settings.tax_number;
    case line_till_serial: return settings.till_serial;
    default: return nullptr;
  }
}

void fill_values(FiscalSettings settings) {
  for (int line = 1; line <= fiscal_line_count; ++line) {
    if (const char* value = text_value(settings, line)) {
      copy_cut(values[line], value, shop_name_width);
      continue;
    }
    int digit = line == line_mode ? settings.legal_mode
                : line == line_exempt
                    ? settings.receipt_exempt
                    : static_cast<int>(settings.vat_keys[line - line_first_vat_key]);
    std::snprintf(values[line], sizeof values[line], "%d", digit);
  }
}

// The settings that the form's values give.
FiscalSettings edited_settings() {
  FiscalSettings settings = fiscal_settings;
  for (int line = 1; line <= fiscal_line_count; ++line) {
    if (char* value = text_value(settings, line)) {
      copy_cut(value, values[line], fields[line].length);
      continue;
    }
    int digit = values[line][0] - '0';
    if (line == line_mode)
      settings.legal_mode = digit == 1;
    else if (line == line_exempt)
      settings.receipt_exempt = digit == 1;
    else
      settings.vat_keys[line - line_first_vat_key] = static_cast<DsfinvkVatKey>(digit);
  }
  return settings;
}

void print_value(int line) {
  const FormField& f = fields[line];
  char buffer[shop_name_width + 1];
  std::snprintf(buffer, sizeof buffer, "%-*s", f.length, values[line]);
  print_at(f.row, f.column, buffer);
}

void draw_form() {
  print_at(3, label_column, "Fiskalmodus");
  print_at(3, input_column + 3, "(1 = ein, 0 = aus)");
  print_at(5, label_column, "Name des Geschäfts"_cp);
  print_at(6, label_column, "Straße und Hausnummer"_cp);
  print_at(7, label_column, "Postleitzahl");
  print_at(8, label_column, "Ort");
  print_at(10, label_column, "Steuernummer oder USt-IdNr.");
  print_at(11, label_column, "Kassen-Seriennummer");
  print_at(13, label_column, "MwSt-Schlüssel der Kasse"_cp);
  char key[4];
  for (int k = 0; k < register_vat_key_count; ++k) {
    std::snprintf(key, sizeof key, "%d", k);
    print_at(13, input_column + vat_key_step * k, key);
  }
  print_at(14, label_column, "DSFinV-K-Schlüssel"_cp);
  print_at(16, label_column,
           "DSFinV-K: 1 = 19 %   2 = 7 %   3 = 10,7 %   4 = 5,5 %   5 = nicht steuerbar");
  print_at(17, label_column, "          6 = steuerfrei   7 = nicht ermittelbar   8 = 0 %");
  print_at(19, label_column, "Belegausgabepflicht befreit");
  print_at(19, input_column + 3, "(1 = ja, 0 = nein)");
  for (int line = 1; line <= fiscal_line_count; ++line) print_value(line);
}

// Edits the field of `line`: its value is taken unless the field was left with ESC.
void edit_line(int line) {
  const FormField& f = fields[line];
  set_shared_field("", values[line], f.row, label_column, f.column, f.length, f.type);
  bool taken;
  if (f.low <= f.high) {
    taken = input_in_range(shared_field, f.low, f.high) != input_escape;
  } else {
    edit_field(shared_field);
    taken = key_char != keys::esc.ch;
  }
  if (taken && f.low <= f.high) {
    // A number as it is taken: an emptied field is 0.
    std::snprintf(values[line], sizeof values[line], "%d", parse_decimal(shared_field.text));
  } else if (taken) {
    copy_cut(values[line], shared_field.text, f.length);
    if (line == line_tax_number) upper_string(values[line]);  // "de123456789" is "DE..."
  }
  print_value(line);
}

// Loads FISKAL.SYS for editing: true to edit (the file's values, or the defaults when there is
// none or when it is refused, which the message says first), false when given up.
bool load_for_editing() {
  for (;;) {
    Status loaded = load_fiscal_settings();
    if (loaded.ok()) return true;
    // A file that reads but is refused is what this form mends: its values start anew.
    if (loaded.code() == error_read) {
      show_message(loaded.text().c_str());
      return true;
    }
    ask_retry(loaded.text().c_str());
    if (key_char == keys::esc.ch) return false;
  }
}

}  // namespace

void edit_fiscal_data() {
  hide_cursor();
  help_index = help_editing;
  if (!load_for_editing()) {
    show_cursor();
    help_index = 0;
    return;
  }
  fill_values(fiscal_settings);
  draw_form();

  int line = 1;
  for (;;) {
    edit_line(line);
    if (key_char == keys::esc.ch) {
      FiscalSettings edited = edited_settings();
      int wrong_line = 0;
      if (Status checked = check_fiscal_settings(edited, &wrong_line); !checked.ok()) {
        show_message(checked.text().c_str());
        line = wrong_line;
        continue;
      }
      auto apply = [&] { fiscal_settings = edited; };
      // The mapping is checked against MWST.SYS as it stands; a table that does not load is
      // BELVINAN's VAT entry's to show.
      const bool rates_loaded = config::load_vat_table().ok();
      auto allowed = [&](int row) {
        return confirm_change_since_closing(row) &&
               (!rates_loaded || confirm_vat_mapping(edited, config::vat_table, row));
      };
      if (save_or_repeat(save_row, finish_confirm, save_row, save_row, apply, save_fiscal_settings,
                         allowed) == SaveRound::ended)
        break;
      continue;
    }
    line = next_form_line(line, fiscal_line_count);
  }
  show_cursor();
  help_index = 0;
}

}  // namespace kasse::belvinan
