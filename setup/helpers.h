// Small helpers that the setup program's screens share.
#pragma once

#include <cstddef>

// Runs `operation` (a load, save or create that returns 0 or an error number and leaves its
// message in message_buffer) until it succeeds or the user gives up: after each failure the
// message waits with " CR=wiederholen, ESC=abbrechen "; CR repeats exactly that operation, ESC
// gives up. True on success.
bool run_with_retry(int (*operation)());

// Copies at most `limit` characters of `source` into `target` (room for limit + 1 bytes).
void copy_cut(char* target, const char* source, std::size_t limit);

// The line of a multi-line form after the key that ended its field: CR or Down the next one
// (not beyond `last`), Up the one before (not before 1), PgUp line 1, PgDn `last`.
int next_form_line(int line, int last);

// Key words the screens decide on.
inline constexpr int key_cr = 13, key_esc = 27;
inline constexpr int scan_up = 72, scan_page_up = 73, scan_down = 80, scan_page_down = 81;

// Help lines of the toolkit's table.
inline constexpr int help_editing = 4;       // "ESC=Fertig. Editieren mit: ..."
inline constexpr int help_single_value = 5;  // "ESC = Abbrechen/Zurück"

// Answers of ask_save.
inline constexpr int choice_save = 1, choice_repeat = 2, choice_dont_save = 3;
