#include "platform/terminal_style.h"

namespace kasse::platform {

namespace {

// BIOS colour number (blue 1, green 2, cyan 3, red 4, magenta 5, brown 6, grey 7) -> ANSI.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

TerminalStyle terminal_style(std::uint8_t attribute, TerminalPalette palette) {
  int fg = attribute & 7, bg = (attribute >> 4) & 7;
  bool bright_fg = (attribute & 0x08) != 0, bright_bg = (attribute & 0x80) != 0;
  TerminalStyle s;
  switch (palette) {
    case TerminalPalette::sixteen:
      s.foreground = ansi_colour[fg] + (bright_fg ? 8 : 0);
      s.background = ansi_colour[bg] + (bright_bg ? 8 : 0);
      break;
    case TerminalPalette::eight:
      if (bright_bg) {
        // Eight colours have no bright background: reverse video of a bold foreground gives it
        // (the bright foreground is lost).
        s.foreground = ansi_colour[bg];
        s.background = ansi_colour[fg];
        s.bold = s.reverse = true;
      } else {
        s.foreground = ansi_colour[fg];
        s.background = ansi_colour[bg];
        s.bold = bright_fg;
      }
      break;
    case TerminalPalette::mono:
      // Light on dark is normal, dark on light reverse; a bright background reverse and bold.
      if (bright_bg) {
        s.bold = s.reverse = true;
      } else if (bg > fg) {
        s.reverse = true;
      } else {
        s.bold = bright_fg;
      }
      break;
  }
  return s;
}

}  // namespace kasse::platform
