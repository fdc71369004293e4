// The DOS commands of the command interpreter (DIR, DEL, date, time), run in the process.
#pragma once

// Runs a command line; -1 when the command interpreter cannot be run.
int run_dos_command(const char* command_line);

// Tests: a stand-in for the interpreter; its result is what run_dos_command returns. nullptr
// restores the interpreter.
using DosCommandInterceptor = int (*)(const char* command_line);
void dos_command_intercept(DosCommandInterceptor interceptor);
