// The toolkit's installed texts (help lines, error messages, standard questions) and the start
// of the toolkit state at every program start.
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

void install_menu_texts() {
  help_lines[help_menu_end] =
      "ESC=Ende. Auswählen mit: Anfangszeichen, Pfeil-/Leertaste. CR=Bestätigen."_cp;
  help_lines[help_menu_back] =
      "ESC=zurück. Auswählen mit: Anfangszeichen, Pfeil-/Leertaste. CR=Bestätigen."_cp;
  help_lines[help_choice] = "Auswählen mit: Anfangszeichen, Pfeil-/Leertaste. CR=Bestätigen."_cp;
  help_lines[help_editing] = "ESC=Fertig. Editieren mit: Pfeil auf/ab, PGUP, PGDN";
  help_lines[help_single_value] = "ESC = Abbrechen/Zurück"_cp;
}

void install_error_texts() {
  for (const char*& text : error_texts) text = "";
  error_texts[1] = "Bitte Zahl < 21 400 000 eingeben";
  error_texts[2] = "Bitte Text eingeben";
  error_texts[3] = "Leerzeichen nicht erlaubt";
  error_texts[10] = "COMMAND.COM ist nicht vorhanden oder fehlerhaft";
  error_texts[11] = "Fehler beim Schreiben auf ";
  error_texts[12] = "Fehler beim Lesen von ";
  error_texts[13] = " ist schon vorhanden";
  error_texts[14] = " ist nicht vorhanden";
  error_texts[15] = "Fehler beim Anlegen von ";
  error_texts[16] = "Satzlänge stimmt nicht bei "_cp;
  error_texts[18] = "Kein Eintrag";
  error_texts[19] = "Fehler bei Zugriff auf ";
  error_texts[22] = " wird von einem anderen Programm benutzt";
  error_texts[23] = " wurde von einem anderen Programm geändert"_cp;
}

void start_toolkit() {
  reset_screen_state();
  error_number = 0;
  std::memset(message_buffer, 0, sizeof message_buffer);
  std::memset(scratch_buffer, 0, sizeof scratch_buffer);
  install_menu_texts();
  install_error_texts();
  reset_field_editor();
  result_overflow = 0;
  init_cursor();
  hide_cursor();
}

}  // namespace kasse::toolkit
