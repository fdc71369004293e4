// Menus and prompts: the vertical menu, the one-line choice, the message box on rows 24 and 25
// and the short prompts.
#pragma once

#include <cstddef>
#include <span>

#include "platform/status.h"

namespace kasse::toolkit {

// Standard texts.
extern const char* const text_cancel_input;
extern const char* const text_result_range;
extern const char* const text_delete_position;
extern const char* const text_nothing_saved;

// The help lines 1 to 5 of the table in toolkit/screen.h, as install_menu_texts fills them.
inline constexpr int help_menu_end = 1;      // "ESC=Ende. Auswählen mit: ..."
inline constexpr int help_menu_back = 2;     // "ESC=zurück. Auswählen mit: ..."
inline constexpr int help_choice = 3;        // "Auswählen mit: ..."
inline constexpr int help_editing = 4;       // "ESC=Fertig. Editieren mit: ..."
inline constexpr int help_single_value = 5;  // "ESC = Abbrechen/Zurück"

// Installs the help lines 1 to 5 (part of start_toolkit).
void install_menu_texts();

// Message boxes.
void show_message(const char* text);
void ask_retry(const char* text);
// Runs `operation` (a load, save, create or open) until it succeeds or the user gives up: after
// each failure ask_retry shows its text; CR repeats exactly that operation, ESC gives up. True
// on success; false when the user gave up, after the failure's message.
[[nodiscard]] bool run_with_retry(Status (*operation)());
void wait_any_key(int row, int column);
void wait_any_key_more(int row, int column);
void wait_cr_or_esc(int row, int column);

// Titles.
void draw_title(int row, const char* text);
void clear_with_title(const char* text);

// Menus and choices. A menu's or choice line's entries, in the order shown, are numbered from
// 1 (the first) to entries.size(); a choice returns the number of the entry chosen.
using MenuEntries = std::span<const char* const>;
// The text of entry number `entry` (1 to entries.size()).
inline const char* entry_text(MenuEntries entries, int entry) {
  return entries[static_cast<std::size_t>(entry - 1)];
}
// No entry: what a menu left with ESC returns, and what a menu or choice line opened on no
// entry returns for a CR before any move.
inline constexpr int no_entry = 0;

// Where the programs' menus stand: column 10, an entry every second row from row 5.
inline constexpr int menu_first_row = 5, menu_column = 10, menu_step = 2;
// What ESC does in a menu: it selects the last entry (the programs' "E  Ende"), or it leaves
// the menu (no_entry).
enum class MenuEscape { to_last_entry, leaves };
int vertical_menu(int initial, int first_row, int column, int step, const char* title,
                  MenuEntries entries, MenuEscape escape);

// What a choice line does on the screen after CR.
enum class ChoiceEnd {
  confirm,  // the chosen entry is redrawn in attribute 240
  erase,    // the whole line, prompt and entries, is erased
  keep,     // the line stays, the chosen entry in attribute 112
};
// A choice line's finish: `end`, but the line is erased when entry `erased_entry` was chosen
// (no_entry: never).
struct ChoiceFinish {
  ChoiceEnd end = ChoiceEnd::confirm;
  int erased_entry = no_entry;
};
inline constexpr ChoiceFinish finish_confirm{ChoiceEnd::confirm};
inline constexpr ChoiceFinish finish_erase{ChoiceEnd::erase};
inline constexpr ChoiceFinish finish_keep{ChoiceEnd::keep};
// An escape_choice of no entry: ESC moves nothing (it beeps).
inline constexpr int no_escape_choice = 0;
int choice_line(int initial, int row, int column, const char* prompt, MenuEntries entries,
                ChoiceFinish finish, int escape_choice);

// The fixed choice lines and their answers (numbered as their entries); ESC selects "Nein" and
// the third entries.
enum class YesNo { yes = 1, no };                     // "Ja"/"Nein"
enum class InputAnswer { ok = 1, repeat, cancel };    // "Ok"/"Wiederholen"/"Abbrechen"
enum class DeleteAnswer { erase = 1, repeat, keep };  // "Löschen"/"Wiederholen"/"Nicht löschen"
enum class SaveAnswer { save = 1, repeat, discard };  // "Speichern"/"Wiederholen"/"Nicht speichern"
// "Eingabe richtig: " with Ja/Nein.
YesNo ask_input_correct(int row, int column, YesNo initial, ChoiceFinish finish);
YesNo ask_yes_no(YesNo initial, int row, int column, const char* prompt, ChoiceFinish finish);
// "Eingabe: " with Ok/Wiederholen/Abbrechen.
InputAnswer ask_ok_repeat_cancel(InputAnswer initial, int row, int column, ChoiceFinish finish);
DeleteAnswer ask_delete(DeleteAnswer initial, int row, int column, ChoiceFinish finish);
SaveAnswer ask_save(SaveAnswer initial, int row, int column, ChoiceFinish finish);

}  // namespace kasse::toolkit
