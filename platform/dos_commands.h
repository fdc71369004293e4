// The command interpreter: the DOS commands that the programs hand to it (DIR, DEL, DATE, TIME),
// built in and run in the process, so that no command text ever reaches a shell. They write to
// the console of the screen grid and read the keyboard, in the manner of German MS-DOS 5.
#pragma once

namespace kasse::platform {

// Runs one command line, with DOS paths through the drive mapping of platform/files.h:
//   DIR [path]   lists a directory, or the entries of one matching * and ? in the last part
//   DEL path     removes the one file named (no wildcards, no directories)
//   DATE, TIME   show the system date or time and ask for a new one, which sets the clock
// Command names are read regardless of case. Returns 0 when the command did its work, 1 when it
// failed (its message stands on the console), -1 when the command interpreter cannot be run.
[[nodiscard]] int run_dos_command(const char* command_line);

// Runs `command` (its name and a blank) followed by `path` and `tail` as one command line, with
// every "/" of the path and the tail written as "\" in the manner of DOS.
[[nodiscard]] int run_dos_command_on_path(const char* command, const char* path,
                                          const char* tail = "");

// Tests: a stand-in for the command interpreter. It receives the command line; its result is what
// run_dos_command returns. nullptr restores the built-in commands.
using DosCommandInterceptor = int (*)(const char* command_line);
void dos_command_intercept(DosCommandInterceptor interceptor);

}  // namespace kasse::platform
