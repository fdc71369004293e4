/*
 * Edits the VAT rates directly in the loaded table, one screen row for each key, and writes the
 * file after ESC and the save question. Rates are whole hundredths of a percent, so 1900 is 19
 * percent. Two fiscal checks can refuse the save, which leads back to editing with the entered
 * rates kept.
 */
#include "setup/vat_rates.h"

#include <cstdio>

#include "config/rate_records.h"
#include "config/vat_table.h"
#include "fiscal/change_warning.h"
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
using namespace config;

namespace {

inline constexpr int first_key = 1, last_key = vat_key_count - 1;
inline constexpr int rate_column = 15;
// A field of the table form.
inline constexpr FieldType rate_type = form_field(FieldKind::decimal_comma);
inline constexpr int rate_length = 5;
inline constexpr int rate_whole_max = max_vat_rate / 100;  // tested on the whole number
inline constexpr int save_row = 17;

// Key k stands on row 4 + k.
void print_rate(int k) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%5s", format_fixed_short(vat_table.rates[k], 2, 0));
  print_at(4 + k, rate_column, buffer);
}

}  // namespace

void edit_vat_rates() {
  hide_cursor();
  set_shared_field("", "", 4 + first_key, 1, rate_column, rate_length, rate_type);
  help_index = help_editing;
  // A file with a rate outside the range is what this editor mends: such a rate is named and
  // shown as 0 to be entered again.
  Status loaded;
  // Rates set to zero still leave a table to edit, so only other failures ask for a retry. ESC at
  // that question leaves the screen before anything is edited.
  while (!(loaded = load_vat_table_for_editing()).ok() && loaded.code() != vat_rates_set_to_zero) {
    ask_retry(loaded.text().c_str());
    if (key_char == keys::esc.ch) {
      show_cursor();
      help_index = 0;
      return;
    }
  }
  if (loaded.code() == vat_rates_set_to_zero) show_message(loaded.text().c_str());

  print_at(3, 1, "Schlüssel     Wert"_cp);
  print_at(4, 1, " 0             0.00");
  set_cursor(5, 1);
  char buffer[40];
  for (int k = first_key; k <= last_key; ++k) {
    // The space, the digit and twelve more spaces put the rate at column 15, where print_rate
    // later rewrites it.
    std::snprintf(buffer, sizeof buffer, " %d            %5s\r\n", k,
                  format_fixed_short(vat_table.rates[k], 2, 0));
    print_text(buffer);
  }

  int k = first_key;
  for (;;) {
    shared_field.row = 4 + k;
    copy_cut(shared_field.initial, format_fixed_short(vat_table.rates[k], 2, 0),
             sizeof shared_field.initial - 1);
    // ESC leaves the stored rate as it was, and print_rate restores it on the screen. Any other
    // accepted input goes into the table at once.
    if (input_in_range(shared_field, 0, rate_whole_max) != input_escape)
      vat_table.rates[k] = parse_fixed_short(shared_field.text, 2);
    print_rate(k);

    if (key_char == keys::esc.ch) {
      auto apply = [] { vat_table.rates[0] = 0; };
      // The checks see a copy with key 0 already at 0, because `apply` sets it only after they
      // agree. If the first one refuses, the second is not asked.
      auto allowed = [](int row) {
        config::VatTable edited = vat_table;
        edited.rates[0] = 0;
        return fiscal::confirm_change_since_closing(row) &&
               fiscal::confirm_vat_mapping(fiscal::fiscal_settings, edited, row);
      };
      if (save_or_repeat(save_row, finish_confirm, save_row, save_row, apply, save_vat_table,
                         allowed) == SaveRound::ended)
        break;
      continue;
    }
    k = next_form_line(k, last_key);
  }
  show_cursor();
  help_index = 0;
}

}  // namespace kasse::belvinan
