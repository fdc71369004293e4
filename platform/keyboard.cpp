#include "platform/keyboard.h"

#include "platform/backend.h"

namespace kasse::platform {

namespace {

// Scan codes of the US/German PC keyboard for the printable ASCII characters (the key that
// produces them, shifted or not).
constexpr std::uint8_t ascii_scan[128] = {
    // 0-31: control characters; Ctrl+letter carries the letter's key.
    0, 30, 48, 46, 32, 18, 33, 34, 14, 15, 36, 37, 38, 28, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17,
    45, 21, 44, 1, 43, 27, 7, 12,
    // 32 blank ! " # $ % & ' ( ) * + , - . /
    57, 2, 40, 4, 5, 6, 8, 40, 10, 11, 9, 13, 51, 12, 52, 53,
    // 0-9
    11, 2, 3, 4, 5, 6, 7, 8, 9, 10,
    // : ; < = > ? @
    39, 39, 51, 13, 52, 53, 3,
    // A-Z
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45,
    21, 44,
    // [ \ ] ^ _ `
    26, 43, 27, 7, 12, 41,
    // a-z
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45,
    21, 44,
    // { | } ~ DEL
    26, 43, 27, 41, 14};

std::uint8_t pending_scan = 0;  // the second byte of an extended key read as raw console input

}  // namespace

std::uint8_t scan_code_of_char(std::uint8_t ch) { return ch < 128 ? ascii_scan[ch] : 0; }

KeyCode char_key(std::uint8_t ch) { return KeyCode{ch, scan_code_of_char(ch)}; }

KeyCode keyboard_wait() {
  if (pending_scan) {
    // A raw read took the 0 of an extended key; the BIOS would give the whole key next.
    KeyCode key{0, pending_scan};
    pending_scan = 0;
    return key;
  }
  Backend* backend = active_backend();
  return backend ? backend->wait_key() : keys::esc;
}

bool keyboard_pending() {
  if (pending_scan) return true;
  Backend* backend = active_backend();
  return backend && backend->key_pending();
}

std::uint8_t console_read_raw() {
  if (pending_scan) {
    std::uint8_t s = pending_scan;
    pending_scan = 0;
    return s;
  }
  Backend* backend = active_backend();
  if (!backend) return 27;
  KeyCode key = backend->wait_key();
  if (key.ch == 0) pending_scan = key.scan;
  return key.ch;
}

void keyboard_reset() { pending_scan = 0; }

}  // namespace kasse::platform
