#include "setup/shop_texts.h"

#include <cstdio>

#include "config/shop_settings.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "setup/helpers.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::belvinan {

using namespace platform;
using namespace toolkit;
using namespace config;

namespace {

inline constexpr int line_length = 63;  // address lines and texts as entered here
inline constexpr FieldType line_type = form_field(FieldKind::text);  // a line of a form
inline constexpr int currency_input_offset = 11;
inline constexpr FieldType currency_type = FieldKind::text;

// Lists `count` lines under their headings from `row` and edits them line by line; the save
// line stands on `save_row`.
void edit_lines(int row, int column, int count, const char* heading, int save_row,
                char (*lines)[text_buffer_size]) {
  help_index = help_editing;
  if (!run_with_retry(load_shop_settings)) {
    help_index = 0;
    return;
  }
  set_shared_field("", "", row + 1, 1, 2, line_length, line_type);

  // Plain writing; a line ends with CR LF as DOS's console output got it.
  char buffer[text_buffer_size + 8];
  set_cursor(row, column);
  for (int k = 1; k <= count; ++k) {
    std::snprintf(buffer, sizeof buffer, "%s %d:\r\n", heading, k);
    print_text(buffer);
    std::snprintf(buffer, sizeof buffer, " %s\r\n", lines[k - 1]);
    print_text(buffer);
  }

  int k = 1;
  for (;;) {
    copy_cut(shared_field.initial, lines[k - 1], sizeof shared_field.initial - 1);
    shared_field.row = row + 2 * k - 1;
    edit_field(shared_field);
    if (key_char == keys::esc.ch) {
      // The text of the field left with ESC is not taken over.
      SaveAnswer choice = ask_save(SaveAnswer::save, save_row, 1, finish_erase);
      if (choice == SaveAnswer::save) {
        // Given up (ESC) after its message: the values stay as they were on disk.
        static_cast<void>(run_with_retry(save_shop_settings));
        break;
      }
      if (choice == SaveAnswer::repeat) continue;
      break;
    }
    copy_cut(lines[k - 1], shared_field.text, line_length);
    k = next_form_line(k, count);
  }
  help_index = 0;
}

}  // namespace

void edit_address_lines(int row, int column) {
  edit_lines(row, column, address_line_count, "Adresse", row + 8, shop_settings.address);
}

void edit_receipt_texts(int row, int column) {
  edit_lines(row, column, receipt_text_count, "Text", row + 12, shop_settings.texts);
}

void edit_currency(int row, int column) {
  help_index = help_single_value;
  if (!run_with_retry(load_shop_settings)) {
    help_index = 0;
    return;
  }
  for (;;) {
    set_shared_field("Währung: "_cp, shop_settings.currency, row, column,
                     column + currency_input_offset, currency_width, currency_type);
    edit_field(shared_field);
    if (key_char == keys::esc.ch) break;
    if (shared_field.text[0] == 0) {
      show_message(error_texts[error_text_missing]);
      continue;
    }
    auto apply = [] { copy_cut(shop_settings.currency, shared_field.text, currency_width); };
    if (save_or_repeat(row + 3, finish_confirm, row, row + 3, apply, save_shop_settings) ==
        SaveRound::ended)
      break;
  }
  help_index = 0;
}

}  // namespace kasse::belvinan
