// BELVIN, the launcher: the title screen, the information screens "Software-Philosophie" and
// "Hinweis", the program menu "Programmwahl", and the hand-over to the chosen program, which
// replaces the launcher's process. The launcher reads and writes no files and keeps no state from
// one run to the next.
#pragma once

namespace kasse::belvin {

// The menu: entries 1 to 5 and the bare name of the program each entry starts (nullptr for
// "E  Ende"), entry k at index k - 1.
inline constexpr int launcher_entry_count = 5;
inline constexpr int launcher_entry_end = 5;
extern const char* const launcher_entries[launcher_entry_count];
extern const char* const launcher_programs[launcher_entry_count];

// The texts of the title screen.
inline constexpr int launcher_maker_line_count = 5;
extern const char* const launcher_title;
extern const char* const launcher_version;
extern const char* const launcher_maker_lines[launcher_maker_line_count];

// The information screens: headings and paragraphs (each paragraph its lines joined by CR LF).
inline constexpr int philosophy_paragraph_count = 4;
inline constexpr int notice_paragraph_count = 3;
extern const char* const philosophy_heading;
extern const char* const philosophy_paragraphs[philosophy_paragraph_count];
extern const char* const notice_heading;
extern const char* const notice_paragraphs[notice_paragraph_count];

// The line written when the launcher ends without starting a program.
extern const char* const launcher_closing_line;

// The menu state of one run: the entry chosen last, preselected when the menu comes back.
struct LauncherState {
  int last_choice = 1;
};
extern LauncherState launcher_state;

// How a start went. `program_replaced` is seen only when a stand-in took the hand-over (tests);
// the real replacement does not return.
enum class StartResult { program_replaced, program_missing, start_failed };

// The screens, each waiting for a key.
void show_title_screen();
void show_philosophy_screen();
void show_notice_screen();

// Starts the program with the bare name `name` from the current directory: NAME.COM, else
// NAME.EXE, with no arguments; the PATH is never searched.
StartResult start_program(const char* name);

// The menu loop: returns when the user leaves (after the closing line) or when a program was
// started.
void run_program_menu();

// Clears the screen, writes the closing line and gives the screen back.
void leave_launcher();

// The launcher's main routine: toolkit start, title and information screens, menu loop.
void run_belvin();

}  // namespace kasse::belvin
