#include "platform/terminal_restore.h"

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/fd_io.h"

namespace kasse::platform {

namespace {

struct Restore {
  char bytes[512];
  std::size_t length = 0;
  termios tty{};
  bool have_tty = false;
  volatile sig_atomic_t screen_taken = 0;  // the terminal is in the program's modes
};

Restore restore;

void append_capability(const char* text) {
  if (!text || text == reinterpret_cast<char*>(-1)) return;
  std::size_t n = std::strlen(text);
  if (restore.length + n > sizeof restore.bytes) return;
  std::memcpy(restore.bytes + restore.length, text, n);
  restore.length += n;
}

void restore_from_signal() {
  if (!restore.screen_taken) return;
  restore.screen_taken = 0;
  // In a signal handler: nothing more can be done about a failed write.
  static_cast<void>(write_all(STDOUT_FILENO, restore.bytes, restore.length));
  if (restore.have_tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &restore.tty);
}

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV, SIGBUS, SIGFPE,
                                 SIGILL, SIGABRT, SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ};

struct SignalState {
  struct sigaction previous[NSIG];
  bool installed[NSIG];
};

SignalState signals;

void on_fatal_signal(int sig, siginfo_t* info, void*) {
  restore_from_signal();
  // Back to the action there was before (the default, or a sanitizer's), then let it act.
  ::sigaction(sig, &signals.previous[sig], nullptr);
  signals.installed[sig] = false;
  bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
  // A real fault repeats when the handler returns; a signal sent by someone is sent again.
  if (!fault || !info || info->si_code <= 0) ::raise(sig);
}

}  // namespace

void terminal_restore_keep_modes() {
  restore.have_tty = ::tcgetattr(STDIN_FILENO, &restore.tty) == 0;
}

// What endwin sends: attributes off, the cursor to the bottom line, keypad and cursor to normal,
// out of the alternate screen.
void terminal_restore_prepare() {
  restore.length = 0;
  append_capability(tigetstr("sgr0"));
  const char* cup = tigetstr("cup");
  if (cup && cup != reinterpret_cast<char*>(-1)) append_capability(tiparm(cup, LINES - 1, 0));
  append_capability(tigetstr("rmkx"));
  append_capability(tigetstr("cnorm"));
  append_capability(tigetstr("rmcup"));
}

void terminal_restore_set_taken(bool taken) { restore.screen_taken = taken ? 1 : 0; }

void terminal_restore_install_handlers() {
  for (int sig : fatal_signals) {
    struct sigaction current;
    if (::sigaction(sig, nullptr, &current) != 0) continue;
    // An ignored signal (nohup, a shell's trap '') stays ignored.
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (::sigaction(sig, &action, &signals.previous[sig]) == 0) signals.installed[sig] = true;
  }
}

void terminal_restore_remove_handlers() {
  for (int sig : fatal_signals)
    if (signals.installed[sig]) {
      ::sigaction(sig, &signals.previous[sig], nullptr);
      signals.installed[sig] = false;
    }
}

void terminal_restore_end_as_hangup() {
  restore_from_signal();  // a terminal that is still there in part gets its modes back
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGHUP, &action, nullptr);
  sigset_t hangup;
  sigemptyset(&hangup);
  sigaddset(&hangup, SIGHUP);
  ::sigprocmask(SIG_UNBLOCK, &hangup, nullptr);
  ::raise(SIGHUP);
  ::_exit(128 + SIGHUP);
}

}  // namespace kasse::platform
