/*
 * Picks the next form line from the key that ended the last field, and closes an editing round
 * with the save question. The key is read from the keyboard's shared state, so next_form_line must
 * run before another input replaces it.
 */
#include "setup/helpers.h"

#include "platform/keyboard.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

namespace kasse::belvinan {

using namespace platform;
using namespace toolkit;

int next_form_line(int line, int last) {
  if (key_char == keys::cr.ch || key_scan == scan::down) return line < last ? line + 1 : last;
  if (key_scan == scan::up) return line > 1 ? line - 1 : 1;
  if (key_scan == scan::page_up) return 1;
  if (key_scan == scan::page_down) return last;
  return line;
}

SaveRound save_or_repeat(int row, ChoiceFinish finish, int first, int last,
                         const std::function<void()>& apply, Status (*save)(),
                         const std::function<bool(int row)>& allowed) {
  SaveAnswer answer = ask_save(SaveAnswer::save, row, 1, finish);
  // A refusal becomes a repeat before `apply` runs, so nothing is saved and the round's rows are
  // cleared below.
  if (answer == SaveAnswer::save && allowed && !allowed(row)) answer = SaveAnswer::repeat;
  if (answer == SaveAnswer::save) {
    apply();
    (void)run_with_retry(save);  // saved, or given up after its message: the editing ends anyway
    return SaveRound::ended;
  }
  if (answer != SaveAnswer::repeat) return SaveRound::ended;
  clear_rows(first, last);
  return SaveRound::again;
}

}  // namespace kasse::belvinan
