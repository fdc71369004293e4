// Internal to platform/.
// How a BIOS attribute byte looks on a terminal: low nibble foreground, high nibble background,
// bit 7 the bright background (the PC's blink bit, which the toolkit uses as intensity).
#pragma once

#include <cstdint>

namespace kasse::platform {

enum class TerminalPalette : std::uint8_t { mono, eight, sixteen };

// Colours are ANSI numbers (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
// 7 white; +8 bright), as curses numbers them; -1 on a terminal without colours.
struct TerminalStyle {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool reverse = false;
  friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

TerminalStyle terminal_style(std::uint8_t attribute, TerminalPalette palette);

}  // namespace kasse::platform
