// The terminal backend: the grid on ncursesw (changed cells only, CP437 glyphs as Unicode, BIOS
// attributes as colours), the keys of xterm, tmux and the Linux console as PC key words, and the
// terminal given back on every way out: program end, exec and exit here, fatal signals through
// terminal_restore.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/fd_io.h"
#include "platform/key_decoder.h"
#include "platform/process.h"
#include "platform/terminal_locale.h"
#include "platform/terminal_restore.h"
#include "platform/terminal_style.h"
#include "platform/video.h"

namespace kasse::platform {

namespace {

// ncurses waits this long after an ESC for the rest of a sequence it knows, and gives the ESC
// alone when nothing came: a lone ESC is the Escape key after about 10 ms. The decoder waits as
// long for each further byte of a sequence that ncurses does not know.
constexpr int escape_wait_ms = 10;

// ---------------------------------------------------------------------------------------------
// Attributes as curses attributes and colour pairs (made as the attributes first appear).

struct Style {
  attr_t attrs = A_NORMAL;
  short pair = 0;
};

struct Colours {
  TerminalPalette palette = TerminalPalette::mono;
  short pairs[16][16] = {};  // colour pair of (foreground, background); 0: not made yet
  short next_pair = 1;
  bool known[256] = {};
  Style styles[256];
};

// ---------------------------------------------------------------------------------------------

class Terminal final : public Backend {
 public:
  bool started = false;
  bool active = false;  // the screen is ours (not suspended)

  bool start();
  KeyCode wait_key() override;
  bool key_pending() override;
  void bell() override;
  void present() override;
  void suspend() override;
  void resume() override;
  void write_after_end(const char* bytes, unsigned long count) override;

 private:
  static constexpr std::size_t queue_size = 32;
  KeyCode queue_[queue_size];
  std::size_t queue_head_ = 0, queue_count_ = 0;
  std::uint8_t bytes_[64];
  std::size_t byte_count_ = 0;
  bool resized_ = false;
  int cursor_state_ = -1;  // what curs_set was last given
  wchar_t glyphs_[256];
  Colours colours_;

  void choose_glyphs();
  void choose_palette();
  Style style_of(std::uint8_t attribute);
  short pair_of(short fg, short bg);
  static bool fits() { return LINES >= video_rows && COLS >= video_columns; }
  void set_cursor_visible(bool visible);
  void draw();
  void show_size_request();
  void handle_resize();
  void push(KeyCode key);
  bool room_for_input() const;
  void decode_bytes(bool timed_out);
  void take(int c);
  bool lost();
  void read_input(int wait_ms);
};

Terminal terminal;

[[noreturn]] void end_on_lost_terminal() {
  terminal.active = false;
  terminal_restore_end_as_hangup();
}

void Terminal::choose_glyphs() {
  for (int code = 0; code < 256; ++code) {
    wchar_t c = code == 0 ? L' ' : static_cast<wchar_t>(cp437_unicode[code]);
    // Every cell is one column wide: a glyph the locale does not know as such gets a stand-in.
    glyphs_[code] = ::wcwidth(c) == 1 ? c : L'?';
  }
}

void Terminal::choose_palette() {
  colours_ = Colours{};
  if (!has_colors() || start_color() == ERR || COLOR_PAIRS < 2) return;
  colours_.palette = COLORS >= 16  ? TerminalPalette::sixteen
                     : COLORS >= 8 ? TerminalPalette::eight
                                   : TerminalPalette::mono;
}

short Terminal::pair_of(short fg, short bg) {
  short& pair = colours_.pairs[fg][bg];
  if (pair == 0) {
    if (colours_.next_pair >= COLOR_PAIRS || init_pair(colours_.next_pair, fg, bg) == ERR)
      return -1;
    pair = colours_.next_pair++;
  }
  return pair;
}

Style Terminal::style_of(std::uint8_t a) {
  if (colours_.known[a]) return colours_.styles[a];
  TerminalStyle t = terminal_style(a, colours_.palette);
  short pair = 0;
  if (t.foreground >= 0) {
    pair = pair_of(static_cast<short>(t.foreground), static_cast<short>(t.background));
    // Out of colour pairs: this attribute goes without colours.
    if (pair < 0) {
      t = terminal_style(a, TerminalPalette::mono);
      pair = 0;
    }
  }
  Style s{static_cast<attr_t>((t.bold ? A_BOLD : A_NORMAL) | (t.reverse ? A_REVERSE : A_NORMAL)),
          pair};
  colours_.known[a] = true;
  colours_.styles[a] = s;
  return s;
}

void Terminal::set_cursor_visible(bool visible) {
  int state = visible ? 1 : 0;
  if (state == cursor_state_) return;
  curs_set(state);
  cursor_state_ = state;
}

void Terminal::draw() {
  for (int r = 0; r < video_rows; ++r)
    for (int c = 0; c < video_columns; ++c) {
      if (!video_cell_changed(r, c)) continue;
      VideoCell cell = video_cell(r, c);
      Style style = style_of(cell.attribute);
      wchar_t text[2] = {glyphs_[cell.ch], 0};
      cchar_t cc;
      setcchar(&cc, text, style.attrs, style.pair, nullptr);
      // The bottom right cell is written although the cursor cannot move past it (ERR).
      mvwadd_wch(stdscr, r, c, &cc);
    }
  video_mark_drawn();
  bool visible = video_cursor_visible();
  if (!visible) set_cursor_visible(false);
  int row, column;
  video_get_cursor(&row, &column);
  wmove(stdscr, row, column);
  wrefresh(stdscr);
  if (visible) set_cursor_visible(true);
}

void Terminal::show_size_request() {
  set_cursor_visible(false);
  werase(stdscr);
  wchar_t lines[2][96];
  std::swprintf(lines[0], 96, L"Das Fenster ist zu klein: %dx%d.", COLS, LINES);
  std::swprintf(lines[1], 96, L"Bitte das Fenster auf mindestens %dx%d vergrößern.", video_columns,
                video_rows);
  for (int k = 0; k < 2; ++k) {
    int length = static_cast<int>(std::wcslen(lines[k]));
    int column = length < COLS ? (COLS - length) / 2 : 0;
    int row = LINES / 2 - 1 + k;
    if (row < 0 || row >= LINES) continue;
    mvwaddnwstr(stdscr, row, column, lines[k], COLS - column);
  }
  wrefresh(stdscr);
}

void Terminal::handle_resize() {
  resized_ = false;
  terminal_restore_prepare();  // the bottom line moved
  werase(stdscr);
  clearok(curscr, TRUE);
  video_mark_all_changed();
}

void Terminal::push(KeyCode key) {
  queue_[(queue_head_ + queue_count_) % queue_size] = key;
  ++queue_count_;
}

// Each byte read gives at most one key: bytes are read only while the queue has room for all of
// them, so that no key is ever dropped. Keys beyond stay with the terminal until there is room.
bool Terminal::room_for_input() const { return queue_size - queue_count_ > byte_count_; }

void Terminal::decode_bytes(bool timed_out) {
  while (byte_count_ > 0 && queue_count_ < queue_size) {
    KeyDecodeResult r = decode_key(bytes_, byte_count_, timed_out);
    if (r.status == KeyDecodeStatus::need_more) {
      if (!timed_out) return;
      r.consumed = 1;  // cannot happen after the wait; never loop on it
    }
    if (r.status == KeyDecodeStatus::key) push(r.key);
    std::memmove(bytes_, bytes_ + r.consumed, byte_count_ - r.consumed);
    byte_count_ -= r.consumed;
  }
}

// The key word of a key that ncurses recognised from the terminal description.
bool curses_key(int c, KeyCode* key) {
  switch (c) {
    case KEY_UP:
    case KEY_SR: *key = keys::up; return true;
    case KEY_DOWN:
    case KEY_SF: *key = keys::down; return true;
    case KEY_LEFT:
    case KEY_SLEFT: *key = keys::left; return true;
    case KEY_RIGHT:
    case KEY_SRIGHT: *key = keys::right; return true;
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_FIND: *key = keys::home; return true;
    case KEY_END:
    case KEY_SEND:
    case KEY_SELECT: *key = keys::end; return true;
    case KEY_PPAGE:
    case KEY_SPREVIOUS: *key = keys::page_up; return true;
    case KEY_NPAGE:
    case KEY_SNEXT: *key = keys::page_down; return true;
    // The corners and the centre of the keypad in application mode: its digits, as the other
    // keypad keys (which terminfo does not name) give them.
    case KEY_A1: *key = char_key('7'); return true;
    case KEY_A3: *key = char_key('9'); return true;
    case KEY_B2: *key = char_key('5'); return true;
    case KEY_C1: *key = char_key('1'); return true;
    case KEY_C3: *key = char_key('3'); return true;
    case KEY_IC:
    case KEY_SIC: *key = keys::insert; return true;
    case KEY_DC:
    case KEY_SDC: *key = keys::del; return true;
    case KEY_BACKSPACE: *key = keys::backspace; return true;
    case KEY_ENTER: *key = keys::cr; return true;
    case KEY_BTAB: *key = KeyCode{0, scan::tab}; return true;
    default: break;
  }
  if (c >= KEY_F(1) && c <= KEY_F(10)) {
    *key = KeyCode{0, static_cast<std::uint8_t>(scan::f1 + (c - KEY_F(1)))};
    return true;
  }
  if (c == KEY_F(11) || c == KEY_F(12)) {
    *key = KeyCode{0, static_cast<std::uint8_t>(c == KEY_F(11) ? 133 : 134)};
    return true;
  }
  // Keys of extended terminfo names, such as kEND5 for Ctrl+End.
  return decode_key_name(keyname(c), key);
}

void Terminal::take(int c) {
  if (c == KEY_RESIZE) {
    resized_ = true;
    return;
  }
  if (c >= KEY_MIN) {
    decode_bytes(true);  // what came before the key is complete
    KeyCode key;
    if (curses_key(c, &key)) push(key);
    return;
  }
  if (c < 0 || c > 255) return;
  if (byte_count_ == sizeof bytes_) decode_bytes(true);
  bytes_[byte_count_++] = static_cast<std::uint8_t>(c);
}

// After curses gave nothing from a wait without end: has the terminal gone (hung up, end of
// input, a read error)? A byte that arrived in between is taken as input.
bool Terminal::lost() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, 0) < 0) return false;  // a signal: wait again
  if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  if (!(input.revents & POLLIN)) return false;
  std::uint8_t byte;
  ssize_t n = ::read(STDIN_FILENO, &byte, 1);
  if (n == 1) {
    take(byte);
    return false;
  }
  return n == 0 || errno != EINTR;
}

// Moves what the terminal has sent into the key queue, as far as the queue has room. Waits up to
// wait_ms (-1: without end) for the first input when no key is ready, then takes what else is
// there and completes unfinished sequences. A terminal that has gone ends the program as its
// hang-up does, also when the hang-up signal is ignored.
void Terminal::read_input(int wait_ms) {
  for (bool first = true;; first = false) {
    decode_bytes(false);  // also what was left while the queue was full
    if (!room_for_input()) return;
    bool unfinished = byte_count_ > 0;
    // After a lone ESC ncurses has waited already; what it read beyond it is there at once.
    bool lone_escape = byte_count_ == 1 && bytes_[0] == 27;
    int wait = unfinished && !lone_escape ? escape_wait_ms : 0;
    if (first && !unfinished && queue_count_ == 0) wait = wait_ms;
    wtimeout(stdscr, wait);
    int c = wgetch(stdscr);
    if (c == ERR) {
      if (wait < 0) {
        if (lost()) end_on_lost_terminal();
        continue;
      }
      if (!unfinished) return;
      decode_bytes(true);
      continue;
    }
    take(c);
  }
}

KeyCode Terminal::wait_key() {
  for (;;) {
    if (resized_) handle_resize();
    if (!fits()) {
      // Keys typed while the screen cannot be seen answer nothing; each one beeps.
      show_size_request();
      read_input(-1);
      for (; queue_count_ > 0; --queue_count_) beep();
      continue;
    }
    draw();
    if (queue_count_ > 0) {
      KeyCode key = queue_[queue_head_];
      queue_head_ = (queue_head_ + 1) % queue_size;
      --queue_count_;
      // The program hides the cursor once it has its key; the next drawing shows it again if not.
      set_cursor_visible(false);
      return key;
    }
    read_input(-1);
  }
}

bool Terminal::key_pending() {
  if (queue_count_ == 0 && active) read_input(0);
  return queue_count_ > 0;
}

void Terminal::present() {
  if (active) draw();
}

void Terminal::bell() {
  if (active) beep();
}

void Terminal::suspend() {
  if (!active) return;
  // Terminals without an alternate screen keep the last picture (the cleared screen at the end).
  if (!resized_ && fits()) draw();
  endwin();
  terminal_restore_set_taken(false);
  active = false;
}

void Terminal::resume() {
  if (active || !started) return;
  terminal_restore_set_taken(true);
  active = true;
  cursor_state_ = -1;
  clearok(curscr, TRUE);
  video_mark_all_changed();
  wrefresh(stdscr);  // after endwin the next refresh sets the program's modes again
}

void Terminal::write_after_end(const char* bytes, unsigned long count) {
  std::string text = cp437_to_utf8(std::string_view(bytes, count));
  std::fflush(stdout);
  // After the end there is no screen left to tell of a failed write.
  static_cast<void>(write_all(STDOUT_FILENO, text.data(), text.size()));
}

void give_back_at_exit() {
  if (terminal.active) terminal.suspend();
}

bool Terminal::start() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fputs("Kein Terminal: das Programm braucht ein Terminal als Standardein- und -ausgabe.\n",
               stderr);
    return false;
  }
  if (!terminal_choose_locale()) {
    std::fputs("Der Zeichensatz ist nicht UTF-8 und C.UTF-8 fehlt. Bitte eine UTF-8-Umgebung "
               "setzen, zum Beispiel LANG=C.UTF-8 oder LANG=de_DE.UTF-8.\n",
               stderr);
    return false;
  }
  terminal_restore_keep_modes();
  // Before the handlers of the fatal signals: an ignored signal keeps no handler.
  process_ignore_write_signals();
  terminal_restore_install_handlers();
  use_tioctl(TRUE);  // the window size from the terminal, also when LINES/COLUMNS are set
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  const char* term = std::getenv("TERM");
  if (!screen) {
    terminal_restore_remove_handlers();
    std::fprintf(stderr,
                 "Unbekannter Terminaltyp TERM=%s: bitte TERM passend setzen, zum Beispiel "
                 "TERM=xterm-256color.\n",
                 term ? term : "");
    return false;
  }
  set_term(screen);
  const char* cup = tigetstr("cup");
  if (!cup || cup == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(screen);
    terminal_restore_remove_handlers();
    std::fprintf(stderr,
                 "Das Terminal TERM=%s kann den Cursor nicht setzen: bitte TERM passend "
                 "setzen, zum Beispiel TERM=xterm-256color.\n",
                 term ? term : "");
    return false;
  }
  terminal_restore_set_taken(true);
  // Keys as the PC keyboard gives them: Ctrl+C, Ctrl+\ and Ctrl+Z are the characters 3, 28 and
  // 26 (which the fields refuse with a beep), never signals that end or stop the program.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(escape_wait_ms);
  // Ctrl+S and Ctrl+Q must not stop the screen.
  termios modes;
  if (::tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    def_prog_mode();
  }
  choose_palette();
  choose_glyphs();
  terminal_restore_prepare();
  started = true;
  active = true;
  cursor_state_ = -1;
  std::atexit(give_back_at_exit);
  werase(stdscr);
  clearok(curscr, TRUE);
  video_mark_all_changed();
  return true;
}

}  // namespace

bool platform_start_terminal() {
  if (!terminal.started && !terminal.start()) return false;
  terminal.resume();
  set_active_backend(&terminal);
  return true;
}

}  // namespace kasse::platform
