// The DOS process services: the version number, exec, and the host signals that must not end
// the program.
#pragma once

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

// Every start of a program (and of the test console): a write beyond the host's file-size limit
// fails with EFBIG instead of ending the program (SIGXFSZ), so that it is reported as a write
// error like a full disk; a write to a print command that has gone fails instead of ending it
// (SIGPIPE). A program started by exec gets their default actions back.
void process_ignore_write_signals();

// The host directory `host_directory` becomes the current one, and so drive C: of the programs
// started from it (tools that lay out a shop). False with errno set when it cannot.
[[nodiscard]] bool process_enter_directory(const char* host_directory);

}  // namespace kasse::platform
