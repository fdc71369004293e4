// The PC keyboard as the BIOS keyboard service (interrupt 16h) and the DOS console input give it.
#pragma once

#include <cstdint>

namespace kasse::platform {

// A key word: character code 0-255 (0 for an extended key) and the PC scan code.
struct KeyCode {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const KeyCode&, const KeyCode&) = default;
};

// PC scan codes.
namespace scan {
inline constexpr std::uint8_t esc = 1, backspace = 14, tab = 15, enter = 28, blank = 57;
inline constexpr std::uint8_t f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65,
                              f8 = 66, f9 = 67, f10 = 68;
inline constexpr std::uint8_t home = 71, up = 72, page_up = 73, left = 75, right = 77, end = 79,
                              down = 80, page_down = 81, insert = 82, del = 83, ctrl_end = 117;
// No key of the PC's: what a character typed at the terminal that code page 437 lacks (such as
// "€") gives, so that it is refused with a beep wherever a key does not fit.
inline constexpr std::uint8_t foreign_character = 255;
}  // namespace scan

// Key words of the keys the programs act on.
namespace keys {
inline constexpr KeyCode cr{13, scan::enter}, esc{27, scan::esc}, backspace{8, scan::backspace},
    blank{32, scan::blank}, f1{0, scan::f1}, up{0, scan::up}, down{0, scan::down},
    left{0, scan::left}, right{0, scan::right}, page_up{0, scan::page_up},
    page_down{0, scan::page_down}, home{0, scan::home}, end{0, scan::end}, insert{0, scan::insert},
    del{0, scan::del}, ctrl_end{0, scan::ctrl_end}, f2{0, scan::f2}, f10{0, scan::f10},
    foreign_character{0, scan::foreign_character};
}  // namespace keys

// The PC scan code that goes with a typed character (letters, digits, punctuation; 0 for
// characters without a key of their own, such as umlauts typed through the terminal).
std::uint8_t scan_code_of_char(std::uint8_t ch);

// A character key: its code and scan code.
KeyCode char_key(std::uint8_t ch);

// BIOS: waits for a key. The backend draws the screen before it waits.
KeyCode keyboard_wait();
// DOS console input status: is a key pending?
bool keyboard_pending();
// DOS console input without echo: one byte; an extended key gives 0, then its scan code.
std::uint8_t console_read_raw();

// Forgets a half-read extended key (start of a program or a test).
void keyboard_reset();

}  // namespace kasse::platform
