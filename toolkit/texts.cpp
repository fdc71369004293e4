// The toolkit's installed texts (help lines, standard questions) and the start of the toolkit
// state at every program start.
#include <cstring>

#include "platform/cp437.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/numbers.h"
#include "toolkit/screen.h"

namespace kasse::toolkit {

using namespace platform;

const char* const text_cancel_input = "Eingabe abbrechen ? ";
const char* const text_result_range = "Ergebnis wird zu groß/klein"_cp;
const char* const text_delete_position = "Diese Position löschen ? "_cp;
const char* const text_nothing_saved = "Es gab nichts zu speichern";

// Fills the slots of help_lines by index. Strings with characters outside ASCII carry _cp, so a
// new text with an umlaut needs it too.
void install_menu_texts() {
  help_lines[help_menu_end] =
      "ESC=Ende. Auswählen mit: Anfangszeichen, Pfeil-/Leertaste. CR=Bestätigen."_cp;
  help_lines[help_menu_back] =
      "ESC=zurück. Auswählen mit: Anfangszeichen, Pfeil-/Leertaste. CR=Bestätigen."_cp;
  help_lines[help_choice] = "Auswählen mit: Anfangszeichen, Pfeil-/Leertaste. CR=Bestätigen."_cp;
  help_lines[help_editing] = "ESC=Fertig. Editieren mit: Pfeil auf/ab, PGUP, PGDN";
  help_lines[help_single_value] = "ESC = Abbrechen/Zurück"_cp;
}

// Brings the toolkit's shared state to its starting values, so it also discards any message or
// overflow mark left there. The cursor is set up before it is hidden, which leaves it hidden on
// return.
void start_toolkit() {
  reset_screen_state();
  // sizeof covers the whole buffer only while message_buffer is declared as an array; the same
  // holds for scratch_buffer.
  std::memset(message_buffer, 0, sizeof message_buffer);
  std::memset(scratch_buffer, 0, sizeof scratch_buffer);
  install_menu_texts();
  reset_field_editor();
  result_overflow = 0;
  init_cursor();
  hide_cursor();
}

}  // namespace kasse::toolkit
