#include "platform/key_decoder.h"

#include <cstring>

#include "platform/cp437.h"

namespace kasse::platform {

namespace {

constexpr std::uint8_t esc_byte = 27;
// A CSI sequence longer than this is noise, not a key.
constexpr std::size_t longest_sequence = 32;
// PC scan codes of F11 and F12 (enhanced keyboard).
constexpr std::uint8_t scan_f11 = 133, scan_f12 = 134;

KeyDecodeResult found(KeyCode key, std::size_t consumed) {
  return {KeyDecodeStatus::key, key, consumed};
}
KeyDecodeResult ignored(std::size_t consumed) { return {KeyDecodeStatus::ignored, {}, consumed}; }
KeyDecodeResult need_more() { return {KeyDecodeStatus::need_more, {}, 0}; }

KeyCode extended(std::uint8_t scan_code) { return KeyCode{0, scan_code}; }

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
bool has_ctrl(int modifier) { return modifier >= 2 && ((modifier - 1) & 4) != 0; }

// End with Ctrl is the PC's Ctrl+End; every other modified key counts as the key itself.
KeyCode with_modifier(KeyCode key, bool ctrl) {
  if (ctrl && key == keys::end) return keys::ctrl_end;
  return key;
}

// The keys of "CSI n ~" (VT220, xterm, tmux, the Linux console, rxvt); false for others.
bool tilde_key(int n, KeyCode* key) {
  switch (n) {
    case 1:
    case 7: *key = keys::home; return true;
    case 2: *key = keys::insert; return true;
    case 3: *key = keys::del; return true;
    case 4:
    case 8: *key = keys::end; return true;
    case 5: *key = keys::page_up; return true;
    case 6: *key = keys::page_down; return true;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: *key = extended(static_cast<std::uint8_t>(scan::f1 + (n - 11))); return true;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: *key = extended(static_cast<std::uint8_t>(scan::f6 + (n - 17))); return true;
    case 23: *key = extended(scan_f11); return true;
    case 24: *key = extended(scan_f12); return true;
    default: return false;
  }
}

// The keys that xterm sends as "CSI 1;m X" and "SS3 X" alike.
bool letter_key(std::uint8_t final_byte, KeyCode* key) {
  switch (final_byte) {
    case 'A': *key = keys::up; return true;
    case 'B': *key = keys::down; return true;
    case 'C': *key = keys::right; return true;
    case 'D': *key = keys::left; return true;
    case 'H': *key = keys::home; return true;
    case 'F': *key = keys::end; return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      *key = extended(static_cast<std::uint8_t>(scan::f1 + (final_byte - 'P')));
      return true;
    default: return false;
  }
}

// ESC [ ...: parameters (digits and ';'), then a final byte.
KeyDecodeResult decode_csi(const std::uint8_t* b, std::size_t count, bool timed_out) {
  if (count < 3) return timed_out ? found(keys::esc, 1) : need_more();
  if (b[2] == '[') {
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (count < 4) return timed_out ? found(keys::esc, 1) : need_more();
    if (b[3] >= 'A' && b[3] <= 'E')
      return found(extended(static_cast<std::uint8_t>(scan::f1 + (b[3] - 'A'))), 4);
    return ignored(4);
  }
  int params[4] = {0, 0, 0, 0};
  int param_count = 0;
  bool plain = true;  // only digits and ';' (no private marker or sub-parameters)
  std::size_t i = 2;
  for (;; ++i) {
    if (i >= longest_sequence) return ignored(i);
    if (i >= count) return timed_out ? found(keys::esc, 1) : need_more();
    std::uint8_t c = b[i];
    if (c >= '0' && c <= '9') {
      if (param_count == 0) param_count = 1;
      int& p = params[param_count - 1];
      if (p < 10000) p = p * 10 + (c - '0');
    } else if (c == ';') {
      if (param_count == 0) param_count = 1;
      if (param_count < 4)
        ++param_count;
      else
        plain = false;
    } else if (c >= 0x3A && c <= 0x3F) {
      plain = false;
    } else {
      break;
    }
  }
  std::uint8_t final_byte = b[i];
  while (final_byte >= 0x20 && final_byte <= 0x2F && final_byte != '$') {
    // Intermediate bytes: no key uses them.
    plain = false;
    if (++i >= longest_sequence) return ignored(i);
    if (i >= count) return timed_out ? found(keys::esc, 1) : need_more();
    final_byte = b[i];
  }
  if (final_byte < 0x40 && final_byte != '$') return ignored(i);  // broken by a control byte
  if (final_byte > 0x7E) return ignored(i);
  std::size_t length = i + 1;
  if (!plain) return ignored(length);

  int modifier = param_count >= 2 ? params[1] : 1;
  KeyCode key;
  switch (final_byte) {
    case '~':
      if (!tilde_key(params[0], &key)) return ignored(length);
      return found(with_modifier(key, has_ctrl(modifier)), length);
    case '^':
    case '@':  // rxvt: Ctrl, Ctrl+Shift
      if (!tilde_key(params[0], &key)) return ignored(length);
      return found(with_modifier(key, true), length);
    case '$':  // rxvt: Shift
      if (!tilde_key(params[0], &key)) return ignored(length);
      return found(key, length);
    case 'Z':  // Shift+Tab
      return found(extended(scan::tab), length);
    default:
      if (!letter_key(final_byte, &key)) return ignored(length);
      return found(with_modifier(key, has_ctrl(modifier)), length);
  }
}

// ESC O [modifier] X: the keys in application mode, the numeric keypad included.
KeyDecodeResult decode_ss3(const std::uint8_t* b, std::size_t count, bool timed_out) {
  std::size_t i = 2;
  int modifier = 1;
  for (;; ++i) {
    if (i >= count) return timed_out ? found(keys::esc, 1) : need_more();
    if (b[i] < '0' || b[i] > '9') break;
    if (i >= 4) return ignored(i);
    modifier = (i == 2 ? 0 : modifier * 10) + (b[i] - '0');
  }
  std::uint8_t final_byte = b[i];
  std::size_t length = i + 1;
  if (final_byte < 0x40 || final_byte > 0x7E) return ignored(i);
  KeyCode key;
  if (letter_key(final_byte, &key)) return found(with_modifier(key, has_ctrl(modifier)), length);
  if (final_byte == 'M') return found(keys::cr, length);  // keypad Enter
  if (final_byte >= 'p' && final_byte <= 'y')
    return found(char_key(static_cast<std::uint8_t>('0' + (final_byte - 'p'))), length);
  static constexpr char keypad_signs[] = "*+,-./";  // SS3 j to o
  if (final_byte >= 'j' && final_byte <= 'o')
    return found(char_key(static_cast<std::uint8_t>(keypad_signs[final_byte - 'j'])), length);
  if (final_byte == 'X') return found(char_key('='), length);
  return ignored(length);
}

// One UTF-8 character: its CP437 code when it has one from 128 up, otherwise the foreign
// character.
KeyDecodeResult decode_utf8_char(const std::uint8_t* b, std::size_t count, bool timed_out) {
  std::uint8_t lead = b[0];
  std::size_t extra;
  std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return ignored(1);  // a stray continuation byte, an overlong lead or no UTF-8 at all
  }
  for (std::size_t k = 1; k <= extra; ++k) {
    if (k >= count) return timed_out ? ignored(count) : need_more();
    std::uint8_t byte = b[k];
    std::uint8_t lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
    if (byte < lo || byte > hi) return ignored(k);
    c = (c << 6) | (byte & 0x3F);
  }
  int code = cp437_detail::from_unicode(c);
  // A character without a code of its own from 128 up ("€", an emoji, the glyph of a control
  // code such as U+266A for 13) was typed all the same: it is the key that nothing takes.
  if (code < 128) return found(keys::foreign_character, extra + 1);
  return found(char_key(static_cast<std::uint8_t>(code)), extra + 1);
}

}  // namespace

KeyDecodeResult decode_key(const std::uint8_t* bytes, std::size_t count, bool timed_out) {
  if (count == 0) return need_more();
  std::uint8_t b = bytes[0];
  if (b == esc_byte) {
    if (count == 1) return timed_out ? found(keys::esc, 1) : need_more();
    if (bytes[1] == '[') return decode_csi(bytes, count, timed_out);
    if (bytes[1] == 'O') return decode_ss3(bytes, count, timed_out);
    return found(keys::esc, 1);  // ESC before an ordinary byte: Escape, then that byte
  }
  if (b >= 0x80) return decode_utf8_char(bytes, count, timed_out);
  switch (b) {
    case 0: return ignored(1);
    case 8:
    case 127: return found(keys::backspace, 1);
    case 10:
    case 13: return found(keys::cr, 1);
    default: return found(char_key(b), 1);
  }
}

bool decode_key_name(const char* name, KeyCode* key) {
  struct Named {
    const char* prefix;
    KeyCode key;
  };
  static constexpr Named names[] = {
      {"kEND", keys::end},     {"kHOM", keys::home},      {"kUP", keys::up},
      {"kDN", keys::down},     {"kLFT", keys::left},      {"kRIT", keys::right},
      {"kPRV", keys::page_up}, {"kNXT", keys::page_down}, {"kDC", keys::del},
      {"kIC", keys::insert},
  };
  if (!name) return false;
  // The numeric keypad in application mode types its characters.
  static constexpr struct {
    const char* name;
    char ch;
  } keypad[] = {{"kpZRO", '0'}, {"kc1", '1'},   {"kc2", '2'},   {"kc3", '3'},
                {"kb1", '4'},   {"kb2", '5'},   {"kb3", '6'},   {"ka1", '7'},
                {"ka2", '8'},   {"ka3", '9'},   {"kpDOT", '.'}, {"kpCMA", ','},
                {"kpADD", '+'}, {"kpSUB", '-'}, {"kpMUL", '*'}, {"kpDIV", '/'}};
  for (const auto& k : keypad)
    if (std::strcmp(name, k.name) == 0) {
      *key = char_key(static_cast<std::uint8_t>(k.ch));
      return true;
    }
  for (const Named& n : names) {
    std::size_t length = std::strlen(n.prefix);
    if (std::strncmp(name, n.prefix, length) != 0) continue;
    const char* rest = name + length;
    int modifier = 2;  // the name without a digit is the shifted key
    if (*rest) {
      if (rest[0] < '2' || rest[0] > '8' || rest[1]) return false;
      modifier = rest[0] - '0';
    }
    *key = with_modifier(n.key, has_ctrl(modifier));
    return true;
  }
  return false;
}

}  // namespace kasse::platform
