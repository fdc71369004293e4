#include "reports/day_file_prompt.h"

#include "config/path_settings.h"
#include "daybook/day_file.h"
#include "platform/dos_commands.h"
#include "platform/keyboard.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace kasse::reports {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace daybook;

namespace {

constexpr const char* date_label = "Welches Tages-Datum (TTMMJJ) (?):";
constexpr int input_offset = 35;  // the input stands 35 columns right of the label
constexpr int date_length = 6;

// DIR of the day files T_*.DAT of the data directory, from two rows below the question, until a
// key is pressed; then the screen stands again as it stood before.
void list_day_files(int row) {
  ScreenImage before;
  save_screen(before);
  set_cursor(row + 2, 1);
  if (run_dos_command_on_path("DIR ", path_settings.data_directory, "T_*.DAT") == -1)
    show_message(error_texts[error_command]);
  wait_any_key(25, 1);
  restore_screen(before);
}

bool damage_taken(DayFileDamage damage, DamageTaken taken) {
  if (damage == DayFileDamage::none || taken == DamageTaken::any) return true;
  return damage == DayFileDamage::cut_short && taken == DamageTaken::cut_short;
}

// The chosen day file opened as `taken` allows: ok, or the failure of the opening that refuses
// it.
Status open_chosen(DamageTaken taken) {
  if (taken == DamageTaken::none) return open_day_file(DayFileMode::read_only);
  if (Status result = open_damaged_day_file(); !result.ok()) return result;
  if (damage_taken(day_file.damage, taken)) return Status();
  return open_day_file(DayFileMode::read_only);  // refuses it with the message of its damage
}

}  // namespace

bool ask_day_file(int row, int column, bool close_at_once, DamageTaken taken) {
  help_index = help_single_value;
  for (;;) {
    edit_shared(date_label, "", row, column, column + input_offset, date_length,
                FieldKind::digits_or_query);
    if (key_char == keys::esc.ch) return false;
    const char* text = shared_field.text;
    if (text[0] == 0) {
      show_message("Bitte Datum eingeben");
      continue;
    }
    if (text[0] == '?') {
      list_day_files(row);
      continue;
    }
    day_file_name(text);
    Status opened = open_chosen(taken);
    if (opened.ok()) {
      if (close_at_once) close_day_file().ignore();  // read only: nothing to put back
      return true;
    }
    ask_retry(opened.text().c_str());
    if (key_char == keys::esc.ch) return false;
    close_day_file().ignore();  // none stays open after a failed opening
  }
}

}  // namespace kasse::reports
