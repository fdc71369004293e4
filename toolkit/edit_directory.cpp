/*
 * Runs a two-step dialog: a stored directory is split into drive and path, the drive is picked on
 * a choice line, the path is typed into shared_field, and both are joined again. Inside, the
 * separator is a backslash, which the path field accepts; the stored form uses "/", so the text is
 * converted on the way in and out.
 */
#include "toolkit/edit_directory.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::toolkit {

using namespace platform;

namespace {

inline constexpr int drive_count = 7;  // A to G
const char* const drive_entries[drive_count] = {"A", "B", "C", "D", "E", "F", "G"};

inline constexpr int text_input_column = 26;
inline constexpr FieldType directory_field_type = FieldKind::path;

}  // namespace

int edit_directory(int row, int column, const char* stored, const char* label, char* result) {
  char directory[edited_directory_width + 1];
  // Working on a copy lets `result` be the same memory as `stored`.
  copy_cut(directory, stored, edited_directory_width);
  replace_char(directory, '/', '\\');

  // "C:/X/" gives 67 - 64 = 3; an empty text, a small letter or a drive past G falls back to 1.
  int drive = static_cast<unsigned char>(directory[0]) - 64;
  if (directory[0] == 0 || drive < 1 || drive > drive_count) drive = 1;

  // The part after drive, colon and separator.
  const char* initial = std::strlen(directory) > 2 ? directory + 3 : "";

  char prompt[81];
  std::snprintf(prompt, sizeof prompt, "%s%s", "Laufwerk für "_cp, label);
  drive = choice_line(drive, row, column, prompt, drive_entries, finish_keep, no_escape_choice);

  char field_label[81];
  std::snprintf(field_label, sizeof field_label, "%s%s", "Directory für "_cp, label);
  const char* text = shared_field.text;
  for (;;) {
    // Setting the field anew each round restarts from the initial path, so a refused text is
    // dropped.
    set_shared_field(field_label, initial, row + 1, 1, text_input_column, directory_text_length,
                     directory_field_type);
    edit_field(shared_field);
    if (key_char == keys::esc.ch) return 1;
    if (contains_blank(text) == 0) break;
    show_message(error_texts[error_blank]);
  }

  // Drive and colon, then the text framed by separators (none for an empty text).
  std::size_t length = strnlen(text, directory_text_length);
  int n = std::snprintf(result, edited_directory_width + 1,
                        "%s:", entry_text(drive_entries, drive));
  if (length > 0) {
    // A separator the user typed is not doubled: "KASSE" and "\KASSE\" on drive C both end as
    // "C:/KASSE/".
    const char* lead = text[0] == '\\' ? "" : "\\";
    const char* tail = text[length - 1] == '\\' ? "" : "\\";
    std::snprintf(result + n, static_cast<std::size_t>(edited_directory_width + 1 - n), "%s%.*s%s",
                  lead, static_cast<int>(length), text, tail);
  }
  replace_char(result, '\\', '/');
  return 0;
}

}  // namespace kasse::toolkit
