// The DOS process services: the version number, exec, a program run to its end, and the host
// signals that must not end the program.
#pragma once

#include <span>
#include <string>

#include "platform/status.h"

namespace kasse::platform {

// The DOS version this host answers with (5.0), so the hand-over to the launcher is always tried.
int dos_major_version();

// Replaces the running program by the program file `dos_name` of the current directory (no
// search of the PATH), with the argument list {argv0} and the program's environment. The
// screen is given back first. Returns only when the replacement failed: -1, with the screen
// running again when the file was not there or not executable.
[[nodiscard]] int dos_exec(const char* dos_name, const char* argv0);

// Tests: a stand-in for the replacement. It receives the host path and argv0; its result is
// what dos_exec returns. nullptr restores the real exec.
using ExecInterceptor = int (*)(const char* host_path, const char* argv0);
void dos_exec_intercept(ExecInterceptor interceptor);

// What a program that run_program ran to its end left.
struct ProgramRun {
  int exit_status = 0;
  std::string output;  // its standard output and error as it wrote them (the last 16 KB)
};
// The last line of a program's output, for the screen: CP437 (the output is UTF-8), control
// characters as blanks; empty when it wrote nothing but blanks.
std::string last_output_line(const std::string& output);

// Runs the program file `dos_name` of the current directory (no search of the PATH) to its end as
// a child process, with `args` (argv0 first), the program's environment and the host's usual
// signal actions; its standard input is empty and what it writes is captured, never on the
// screen. Refused: 14 when the file is not there or cannot be started, 11 when a signal ended it.
[[nodiscard]] Result<ProgramRun> run_program(const char* dos_name,
                                             std::span<const char* const> args);

// Tests: a stand-in for the child process. It receives the host path and the arguments; its
// result is what run_program returns. nullptr restores the real run.
using ProgramRunner = Result<ProgramRun> (*)(const char* host_path,
                                             std::span<const char* const> args);
void run_program_intercept(ProgramRunner runner);

// Every start of a program (and of the test console): a write beyond the host's file-size limit
// fails with EFBIG instead of ending the program (SIGXFSZ), so that it is reported as a write
// error like a full disk; a write to a print command that has gone fails instead of ending it
// (SIGPIPE). A program started by exec gets their default actions back.
void process_ignore_write_signals();

// The host directory `host_directory` becomes the current one, and so drive C: of the programs
// started from it (tools that lay out a shop). False with errno set when it cannot.
[[nodiscard]] bool process_enter_directory(const char* host_directory);

}  // namespace kasse::platform
