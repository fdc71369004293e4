// Internal to platform/.
// Giving the terminal back from a fatal signal. The bytes that leave the program's screen and the
// host's terminal modes are prepared while the screen runs, so that the signal handler only calls
// write and tcsetattr; then the signal acts as it would have without the program's handler.
#pragma once

namespace kasse::platform {

// Keeps the modes of the terminal on standard input as the host set them (before curses runs).
void terminal_restore_keep_modes();
// Prepares what endwin sends, for the current screen size: call once curses runs and after each
// resize.
void terminal_restore_prepare();
// Whether the terminal is in the program's modes, so that a fatal signal has to give it back.
void terminal_restore_set_taken(bool taken);
// The handlers of the fatal signals (ignored signals stay ignored), and back to the actions there
// were before.
void terminal_restore_install_handlers();
void terminal_restore_remove_handlers();
// The terminal has gone while the program runs (its hang-up signal may be ignored, as under
// nohup or a start script's trap): the program ends as the hang-up signal ends it. The kernel
// closes the open files.
[[noreturn]] void terminal_restore_end_as_hangup();

}  // namespace kasse::platform
