// Menus and prompts: the vertical menu, the one-line choice, the message box on rows 24 and 25
// and the short prompts.
#pragma once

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
// Runs `operation` (a load, save, create or open that returns 0 or an error number and leaves
// its message in message_buffer) until it succeeds or the user gives up: after each failure
// ask_retry shows the message; CR repeats exactly that operation, ESC gives up. True on success.
bool run_with_retry(int (*operation)());
void wait_any_key(int row, int column);
void wait_any_key_more(int row, int column);
void wait_cr_or_esc(int row, int column);

// Titles.
void draw_title(int row, const char* text);
void clear_with_title(const char* text);

// Menus and choices. Entry tables are numbered 1 to count: entries[0] is unused.
// No entry: what a menu left with ESC returns, and what a menu or choice line opened on no
// entry returns for a CR before any move.
inline constexpr int no_entry = 0;

// Where the programs' menus stand: column 10, an entry every second row from row 5.
inline constexpr int menu_first_row = 5, menu_column = 10, menu_step = 2;
// escape_leaves: ESC selects the last entry (the programs' "E  Ende"), or leaves the menu.
inline constexpr int menu_escape_to_last = 0, menu_escape_leaves = 1;
int vertical_menu(int count, int initial, int first_row, int column, int step, const char* title,
                  const char* const* entries, int escape_leaves);

// What a choice line does on the screen after CR (its `finish`).
inline constexpr int finish_confirm = 0;  // the chosen entry is redrawn in attribute 240
inline constexpr int finish_erase = 1;    // the whole line, prompt and entries, is erased
inline constexpr int finish_keep = 2;     // the line stays, the chosen entry in attribute 112
// Plus an entry number k (finish_erase_entry_or_keep + 2): erased when entry k was chosen,
// otherwise as finish_confirm or finish_keep.
inline constexpr int finish_erase_entry_or_confirm = 10, finish_erase_entry_or_keep = 20;
// An escape_choice of no entry: ESC moves nothing (it beeps).
inline constexpr int no_escape_choice = 0;
int choice_line(int count, int initial, int row, int column, const char* prompt,
                const char* const* entries, int finish, int escape_choice);

// Entries of the fixed choice lines: "Ja"/"Nein" (ask_input_correct, ask_yes_no),
// "Ok"/"Wiederholen"/"Abbrechen", "Löschen"/"Wiederholen"/"Nicht löschen" and
// "Speichern"/"Wiederholen"/"Nicht speichern"; ESC selects "Nein" and the third entries.
inline constexpr int choice_yes = 1, choice_no = 2;
inline constexpr int choice_ok = 1, choice_delete = 1, choice_save = 1;
inline constexpr int choice_repeat = 2;
inline constexpr int choice_cancel = 3, choice_dont_delete = 3, choice_dont_save = 3;
int ask_input_correct(int row, int column, int initial, int finish);
int ask_yes_no(int initial, int row, int column, const char* prompt, int finish);
int ask_ok_repeat_cancel(int initial, int row, int column, int finish);
int ask_delete(int initial, int row, int column, int finish);
int ask_save(int initial, int row, int column, int finish);

}  // namespace kasse::toolkit
