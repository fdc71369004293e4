#include "register/sale_settings.h"

#include "config/shop_settings.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/numbers.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::rumo {

using namespace platform;
using namespace toolkit;
using namespace config;

namespace {

// ---- Sale sequence ----

constexpr int question_count = 4;  // positions 1 to 4: asked or not
const char* const question_prompts[question_count] = {
    "Rabatt eingeben      ",
    "Bar/Scheck auswählen "_cp,
    "Text auswählen       "_cp,
    "Zahlung eingeben     ",
};
const char* const yes_no_entries[] = {"Ja", "Nein"};
constexpr int entry_yes = 1, entry_no = 2;
constexpr int closing_count = 3;
const char* const closing_entries[closing_count] = {"Drucken und speichern", "Nur drucken",
                                                    "Speichern"};
constexpr int sequence_first_row = 3;
constexpr int closing_row = 11;
constexpr int sequence_save_row = 14;

// The answers of the dialog: Ja/Nein for positions 1 to 4, the closing entry for position 5
// (no_entry when the position holds no entry 1 to 3).
struct SequenceAnswers {
  int asked[question_count];
  int closing;
};

SequenceAnswers answers_of_settings() {
  SequenceAnswers answers{};
  // "Ja" only for a position that holds "1": a receipt-text position with another text digit
  // is offered as "Nein" and stored as "1" only when the user chooses "Ja".
  for (int k = 0; k < question_count; ++k)
    answers.asked[k] = shop_settings.sale_sequence[k] == '1' ? entry_yes : entry_no;
  answers.closing = sale_sequence_entry(sequence_closing_choice, closing_count, no_entry);
  return answers;
}

void ask_sequence(SequenceAnswers& answers) {
  for (int k = 0; k < question_count; ++k)
    answers.asked[k] = choice_line(answers.asked[k], sequence_first_row + 2 * k, 1,
                                   question_prompts[k], yes_no_entries, finish_keep,
                                   no_escape_choice);
  answers.closing = choice_line(answers.closing, closing_row, 1, "Vorbesetzung: ", closing_entries,
                                finish_keep, no_escape_choice);
}

// Positions 1 to 4 "1" for "Ja" and "0" for "Nein", position 5 the digit of the closing entry;
// positions 6 to 10 stay.
void store_sequence(const SequenceAnswers& answers) {
  char* sequence = shop_settings.sale_sequence;  // ten characters, as the load leaves it
  for (int k = 0; k < question_count; ++k) sequence[k] = answers.asked[k] == entry_yes ? '1' : '0';
  if (answers.closing != no_entry)
    sequence[sequence_closing_choice] = static_cast<char>('0' + answers.closing);
}

// ---- Quantity presets ----

constexpr int presets_first_row = 3;

// One preset field: the text is read to the quantity decimal places and written back in their
// form (0 as the empty text). False after Esc.
bool ask_preset(const char* label, int row, FieldType type, char* preset) {
  edit_shared(label, preset, row, 1, input_after_label, preset_width, type);
  if (key_char == keys::esc.ch) return false;
  int decimals = shop_settings.decimal_places;
  copy_cut(preset, format_fixed(parse_fixed(shared_field.text, decimals), decimals, 0),
           preset_width);
  return true;
}

// The general preset and codes and presets 1 to n into `slots`; the last input row in `last_row`.
// False after Esc.
bool ask_presets(PresetSlot* slots, int n, int* last_row) {
  const FieldType type = shop_settings.decimal_places != 0 ? FieldKind::signed_decimal_comma
                                                           : FieldKind::signed_digits;
  int row = presets_first_row;
  if (!ask_preset("Allgemeine Vorbesetzung:", row, type, slots[0].preset)) return false;
  *last_row = row;
  for (int i = 1; i <= n; ++i) {
    row += 2;
    edit_shared("Kürzel:"_cp, slots[i].code, row, 1, input_after_label, preset_code_width,
                FieldKind::text);
    if (key_char == keys::esc.ch) return false;
    copy_cut(slots[i].code, upper_string(shared_field.text), preset_code_width);
    if (!ask_preset("Vorbesetzung:", row + 1, type, slots[i].preset)) return false;
    *last_row = row + 1;
  }
  return true;
}

}  // namespace

void edit_sale_sequence() {
  if (!run_with_retry(load_shop_settings)) return;
  SequenceAnswers answers = answers_of_settings();
  for (;;) {
    ask_sequence(answers);
    SaveAnswer choice = ask_save(SaveAnswer::save, sequence_save_row, 1, finish_keep);
    if (choice == SaveAnswer::repeat) {
      clear_rows(sequence_first_row, sequence_save_row);
      continue;
    }
    if (choice == SaveAnswer::save) {
      store_sequence(answers);
      // Given up (ESC) after its message: the values stay as they were on disk.
      static_cast<void>(run_with_retry(save_shop_settings));
    }
    return;
  }
}

void edit_quantity_presets() {
  if (!run_with_retry(load_shop_settings)) return;
  int n = coded_preset_count(shop_settings.presets[0].code);
  PresetSlot slots[preset_slot_count];
  for (int i = 0; i <= n; ++i) slots[i] = shop_settings.presets[i];
  for (;;) {
    int last_row = presets_first_row;
    if (!ask_presets(slots, n, &last_row)) break;
    int save_row = last_row + 3;
    SaveAnswer choice = ask_save(SaveAnswer::save, save_row, 1, finish_keep);
    if (choice == SaveAnswer::repeat) {
      clear_rows(presets_first_row, save_row);
      continue;
    }
    if (choice == SaveAnswer::save) {
      for (int i = 0; i <= n; ++i) shop_settings.presets[i] = slots[i];
      // Given up (ESC) after its message: the values stay as they were on disk.
      static_cast<void>(run_with_retry(save_shop_settings));
    }
    break;
  }
}

}  // namespace kasse::rumo
