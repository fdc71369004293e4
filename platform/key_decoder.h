// Internal to platform/.
// Turns the bytes a terminal sends for its keys into PC key words: CSI and SS3 sequences of
// xterm, tmux/screen, rxvt and the Linux console, UTF-8 characters (as their CP437 codes, or
// keys::foreign_character for one that CP437 lacks) and the control characters. Pure functions over a byte buffer; the terminal backend feeds them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/keyboard.h"

namespace kasse::platform {

enum class KeyDecodeStatus : std::uint8_t {
  key,        // `key` holds a key word; `consumed` bytes belong to it
  ignored,    // `consumed` bytes carry no key the PC has (unknown sequence, invalid UTF-8, NUL)
  need_more,  // the buffer ends inside a sequence or character; nothing consumed
};

struct KeyDecodeResult {
  KeyDecodeStatus status = KeyDecodeStatus::need_more;
  KeyCode key{};
  std::size_t consumed = 0;
};

// Decodes the first key of bytes[0..count). `timed_out` tells that no further byte came within
// the escape wait: a lone ESC is then the Escape key (an unfinished sequence gives Escape for its
// ESC, and its other bytes are decoded on their own), and an unfinished UTF-8 character is
// dropped. Without `timed_out` an unfinished sequence or character asks for more bytes.
// Never consumes more than `count` bytes; consumes at least one unless it asks for more.
KeyDecodeResult decode_key(const std::uint8_t* bytes, std::size_t count, bool timed_out);

// The key word of a key that terminfo knows under an extended name, such as "kEND5" (Ctrl+End),
// "kUP5" (Ctrl+Up, taken as Up) or "kpZRO" (keypad 0, the digit). Returns false for names
// without a PC key.
bool decode_key_name(const char* name, KeyCode* key);

}  // namespace kasse::platform
