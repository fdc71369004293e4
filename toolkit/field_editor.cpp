// The single-line field editor, ranged numeric input and the checks that go with them.
#include "toolkit/field_editor.h"

#include <cstdio>
#include <cstring>

#include "platform/keyboard.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/numbers.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::toolkit {

using namespace platform;

// The one field the dialogs share; its text holds the last input until the next edit overwrites
// it, so read it before then.
field_descriptor shared_field;

namespace {

inline constexpr int longest_field = 80;
inline constexpr int refused = -1;

bool is_digit(int ch) { return ch >= '0' && ch <= '9'; }

bool is_letter(int ch) {
  // The negative classes hold the umlauts and ß, which is why is_ascii_letter leaves them out.
  int c = char_class(ch);
  return c == 1 || c == -1 || c == 2 || c == -2;
}

bool is_ascii_letter(int ch) {
  int c = char_class(ch);
  return c == 1 || c == 2;
}

// The character that a field of this type stores for ch typed at position n, or `refused`.
int accepted_character(FieldType type, int n, int ch) {
  // Tested before the kind, since a digits field would otherwise refuse "=".
  if (type.equals_first && ch == '=' && n == 0) return ch;
  const FieldKind m = type.kind;
  if (m == FieldKind::name && n == 0 && (ch == '+' || ch == '?')) return ch;
  const bool query_first = m == FieldKind::decimal_or_query ||
                           m == FieldKind::decimal_comma_or_query;
  const bool sign_first = m == FieldKind::signed_decimal || m == FieldKind::signed_decimal_comma;
  bool ok = false;
  // Each character is judged by itself and its position; the rest of the text is not looked at, so
  // the form of a number is not checked here.
  switch (m) {
    case FieldKind::text: ok = char_class(ch) != 0; break;
    case FieldKind::letters_digits: ok = is_letter(ch) || is_digit(ch); break;
    case FieldKind::letters: ok = is_letter(ch); break;
    case FieldKind::ascii_letters: ok = is_ascii_letter(ch); break;
    case FieldKind::any_character: ok = ch >= 32 && ch <= 254; break;
    case FieldKind::path:
    case FieldKind::name:
      ok = is_ascii_letter(ch) || is_digit(ch) || ch == 225 || char_class(ch) == 6 ||
           (m == FieldKind::path && ch == '\\');
      break;
    case FieldKind::digits: ok = is_digit(ch); break;
    case FieldKind::digits_dash: ok = is_digit(ch) || ch == '-'; break;
    case FieldKind::decimal_comma:
    case FieldKind::decimal_comma_or_query:
    case FieldKind::signed_decimal_comma:
      // The comma is replaced before the test, so the stored text holds a point: typing "3,5"
      // leaves "3.5".
      if (ch == ',') ch = '.';
      [[fallthrough]];
    case FieldKind::decimal:
    case FieldKind::decimal_or_query:
    case FieldKind::signed_decimal:
      ok = is_digit(ch) || ch == '.' || (query_first && ch == '?' && n == 0) ||
           (sign_first && ch == '-' && n == 0);
      break;
    case FieldKind::digits_or_query: ok = is_digit(ch) || (ch == '?' && n == 0); break;
    case FieldKind::signed_digits: ok = is_digit(ch) || (ch == '-' && n == 0); break;
    case FieldKind::none: ok = false; break;
  }
  return ok ? ch : refused;
}

}  // namespace

// While editing, the text is kept padded with blanks to the full length, so the cursor can stand
// anywhere and every redraw covers old characters. The result is 0 however the edit ends; callers
// tell CR from ESC by key_char, and a movement key in a form by key_char 0 with key_scan. ESC does
// not restore the initial text, so a caller must test for it before using field.text.
int edit_field(field_descriptor& field) {
  flush_keyboard();
  int length = field.length;
  // The limits apply to the local length; field.length itself stays as given. At 80 the text and
  // its terminator still fit the descriptor's 82 bytes.
  if (length < 1) length = 1;
  if (length > longest_field) length = longest_field;
  char* text = field.text;
  copy_cut(text, field.initial, length);
  pad_to_length(text, length);
  // "Name" at column 1 gives 1 + 4 + 2 = 7: column 5 stays blank and column 6 takes the marker. As
  // the result is stored back, a later edit with a longer label keeps this column unless
  // input_after_label is set again.
  if (field.input_column == input_after_label)
    field.input_column = field.label_column + static_cast<int>(strnlen(field.label, 80)) + 2;
  const int row = field.row;
  const int column = field.input_column;

  print_at(row, field.label_column, field.label);
  print_char_at(row, column - 1, field_marker);
  print_text(text);
  print_char(field_marker);

  auto redraw_from = [&](int n) { print_at(row, column + n, text + n); };
  auto delete_at = [&](int n) {
    // Moves just the characters right of n; the terminator at text[length] stays where it is.
    std::memmove(text + n, text + n + 1, static_cast<std::size_t>(length - n - 1));
    text[length - 1] = ' ';
    redraw_from(n);
  };

  int n = 0;
  bool editing = true;
  while (editing) {
    set_cursor(row, column + n);
    read_key();
    if (key_char == keys::cr.ch || key_char == keys::esc.ch) break;
    if (key_char == keys::backspace.ch) {
      // Backspace is Del one place further left.
      if (n < 1) {
        beep();
        continue;
      }
      --n;
      // A key_char of 0 marks a special key, so this sends the key past the character branch to
      // the Del case below.
      key_char = 0;
      key_scan = scan::del;
    }
    if (key_char != 0) {
      // The cursor may stand at n == length, one past the last character, where nothing can be
      // typed but Backspace still works.
      int ch = n < length ? accepted_character(field.type, n, key_char) : refused;
      if (ch == refused) {
        beep();
        continue;
      }
      // Typing overwrites; room for an extra character has to be opened with Insert first.
      text[n] = static_cast<char>(ch);
      print_char_at(row, column + n, ch);
      ++n;
      continue;
    }
    switch (key_scan) {
      case scan::up:
      case scan::page_up:
      case scan::down:
      case scan::page_down:
        if (field.type.in_form)
          editing = false;  // the form moves to another field
        else
          beep();
        break;
      case scan::left:
        if (n == 0)
          beep();
        else
          --n;
        break;
      case scan::right:
        if (n == length)
          beep();
        else
          ++n;
        break;
      // Goes behind the last character that is not blank, which is position `length` in a full
      // field.
      case scan::end: n = trimmed_length(text); break;
      case scan::insert:
        // The last character falls off: with length 5 and n 1, "ABCDE" becomes "A BCD".
        if (n < length - 1) {
          std::memmove(text + n + 1, text + n, static_cast<std::size_t>(length - 1 - n));
          text[n] = ' ';
          redraw_from(n);
        } else {
          beep();
        }
        break;
      case scan::del:
        if (n < length)
          delete_at(n);
        else
          beep();
        break;
      case scan::ctrl_end:
        if (n < length) {
          std::memset(text + n, ' ', static_cast<std::size_t>(length - n));
          redraw_from(n);
        } else {
          beep();
        }
        break;
      default: beep(); break;
    }
  }
  // Trailing blanks are padding and go; leading and inner ones remain for contains_blank to find.
  // An all-blank field becomes the empty text.
  text[trimmed_length(text)] = 0;
  print_char_at(row, column - 1, ' ');
  print_char_at(row, column + length, ' ');
  return 0;
}

void set_shared_field(const char* label, const char* initial, int row, int label_column,
                      int input_column, int length, FieldType type) {
  // The text member is left alone here; edit_field fills it from the initial text.
  copy_cut(shared_field.label, label, sizeof shared_field.label - 1);
  copy_cut(shared_field.initial, initial, sizeof shared_field.initial - 1);
  shared_field.row = row;
  shared_field.label_column = label_column;
  shared_field.input_column = input_column;
  shared_field.length = length;
  shared_field.type = type;
}

int edit_shared(const char* label, const char* initial, int row, int label_column, int input_column,
                int length, FieldType type) {
  set_shared_field(label, initial, row, label_column, input_column, length, type);
  return edit_field(shared_field);
}

const char* format_range(long low, long high, char* out) {
  // 26 bytes hold two 11-character numbers such as -2147483648, three signs and the terminator;
  // anything longer is cut.
  std::snprintf(out, 26, "(%ld-%ld)", low, high);
  return out;
}

// Repeats the edit until the number fits, ESC is pressed or the text begins with "?". The range is
// appended to the label inside the descriptor, "Anzahl " becoming "Anzahl (1-9):" for 1 to 9, so
// the label must be set anew before each call. An empty label stays empty.
int input_in_range(field_descriptor& field, long low, long high) {
  if (field.label[0] != 0) {
    char range[26];
    format_range(low, high, range);
    std::size_t used = strnlen(field.label, sizeof field.label - 1);
    // The label is cut where the range would run past it.
    std::snprintf(field.label + used, sizeof field.label - used, "%s:", range);
  }
  for (;;) {
    edit_field(field);
    // ESC is tested before the text, so leaving works whatever has been typed.
    if (key_char == keys::esc.ch) return input_escape;
    if (field.text[0] == '?') return input_query;
    long value = parse_decimal(field.text);
    if (low <= value && value <= high) return input_ok;
    std::snprintf(scratch_buffer, sizeof scratch_buffer, "Eingabe bitte von %ld bis %ld", low,
                  high);
    // After the message, edit_field starts again from field.initial and the refused number is
    // gone.
    show_message(scratch_buffer);
  }
}

// The result doubles as the index into error_texts, so a caller can show the matching message
// directly.
int contains_blank(const char* text) { return std::strchr(text, ' ') ? error_blank : 0; }

void reset_field_editor() { shared_field = field_descriptor{}; }

}  // namespace kasse::toolkit
