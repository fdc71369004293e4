// Menus and prompts: the vertical menu, the one-line choice, the message box on rows 24 and 25
// and the short prompts.
#pragma once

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
int vertical_menu(int count, int initial, int first_row, int column, int step, const char* title,
                  const char* const* entries, int escape_leaves);
int choice_line(int count, int initial, int row, int column, const char* prompt,
                const char* const* entries, int finish, int escape_choice);
int ask_input_correct(int row, int column, int initial, int finish);
int ask_yes_no(int initial, int row, int column, const char* prompt, int finish);
int ask_ok_repeat_cancel(int initial, int row, int column, int finish);
int ask_delete(int initial, int row, int column, int finish);
int ask_save(int initial, int row, int column, int finish);
