// A small program on the terminal backend alone, for the end-to-end tests of the terminal:
// it draws all 256 glyphs and the toolkit's attributes and shows every key word it receives.
//
//   terminal_probe [CH SCAN]     ends on the key CH/SCAN (default F10: 0 68)
//
// Row 1 "Terminal-Probe PID n"; rows 3-10 the glyphs 0-255, 32 per row after "XX: " (hex);
// row 12 the attributes 7, 112, 240, 31 and 78 (the 0x80 bit set on the last but two); row 14
// "Taste n: ch=C scan=S" for the n-th key, the cursor after it, shown while the probe waits;
// row 17 "Zuletzt:" with the last 8 keys as ch/scan, the newest last. The bottom right cell holds "┘". Keys with a meaning of their own (after being shown):
//   h  hides the cursor while waiting, or shows it again
//   b  sounds the bell
//   x  exec of KAPUTT.EXE (a program file that cannot run: the screen must come back)
//   e  exec of WEITER.EXE
// After the end key the screen is given back and "Probe beendet: äöüß" is written to the host's
// standard output.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/video.h"

using namespace kasse::platform;

namespace {

void write_at(int row, int column, const char* text, std::uint8_t attribute) {
  for (int k = 0; text[k]; ++k) {
    video_set_cursor(row, column + k);
    video_write_char_attribute(static_cast<std::uint8_t>(text[k]), attribute, 1);
  }
}

void draw_probe_screen() {
  video_reset();
  char line[80];
  std::snprintf(line, sizeof line, "Terminal-Probe PID %d", static_cast<int>(::getpid()));
  write_at(0, 0, line, 7);
  for (int r = 0; r < 8; ++r) {
    std::snprintf(line, sizeof line, "%02X: ", r * 32);
    write_at(2 + r, 0, line, 7);
    for (int k = 0; k < 32; ++k) {
      video_set_cursor(2 + r, 4 + k);
      video_write_char_attribute(static_cast<std::uint8_t>(r * 32 + k), 7, 1);
    }
  }
  write_at(11, 0, "Normal", 7);
  write_at(11, 10, " Ausgewählt "_cp, 112);
  write_at(11, 25, " Bestätigt "_cp, 240);
  write_at(11, 40, " Blau "_cp, 0x1F);
  write_at(11, 50, " Rot "_cp, 0x4E);
  write_at(15, 0, "Ende mit der Endtaste"_cp, 7);
  video_set_cursor(24, 79);
  video_write_char_attribute("┘"_cp[0], 7, 1);
}

constexpr int history_size = 8;
KeyCode history[history_size];
int history_count = 0;

void show_history(KeyCode key) {
  if (history_count == history_size) {
    for (int k = 1; k < history_size; ++k) history[k - 1] = history[k];
    --history_count;
  }
  history[history_count++] = key;
  char line[80] = "Zuletzt:";
  int length = 8;
  for (int k = 0; k < history_count; ++k)
    length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), " %d/%d",
                            history[k].ch, history[k].scan);
  video_set_cursor(16, 0);
  video_write_char_attribute(' ', 7, video_columns);
  write_at(16, 0, line, 7);
}

void show_key(int number, KeyCode key) {
  show_history(key);
  char line[80];
  std::snprintf(line, sizeof line, "Taste %d: ch=%d scan=%d", number, key.ch, key.scan);
  video_set_cursor(13, 0);
  video_write_char_attribute(' ', 7, video_columns);
  write_at(13, 0, line, 7);
  int length = 0;
  while (line[length]) ++length;
  video_set_cursor(13, length);
}

}  // namespace

int main(int argc, char** argv) {
  KeyCode end_key = keys::f10;
  if (argc == 3)
    end_key = KeyCode{static_cast<std::uint8_t>(std::atoi(argv[1])),
                      static_cast<std::uint8_t>(std::atoi(argv[2]))};
  if (!platform_start_terminal()) return 1;
  draw_probe_screen();
  video_set_cursor(13, 0);
  bool cursor_shown = true;
  for (int number = 1;; ++number) {
    if (cursor_shown)
      video_set_cursor_shape(video_default_cursor_start, video_default_cursor_end);
    else
      video_set_cursor_shape(video_default_cursor_end, video_default_cursor_start);
    KeyCode key = keyboard_wait();
    video_set_cursor_shape(video_default_cursor_end, video_default_cursor_start);
    show_key(number, key);
    if (key == end_key) break;
    if (key.ch == 'h') cursor_shown = !cursor_shown;
    if (key.ch == 'b') console_write_char(7);
    // A replacement that fails returns, and the probe goes on: what the flow looks at.
    if (key.ch == 'x') static_cast<void>(dos_exec("KAPUTT.EXE", "KAPUTT"));
    if (key.ch == 'e') static_cast<void>(dos_exec("WEITER.EXE", "WEITER"));
  }
  platform_end();
  console_write_text("Probe beendet: äöüß\r\n"_cp);
  return 0;
}
