#include "articles/article_input.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::articles {

using namespace platform;
using namespace toolkit;

IndexCursor search_cursor;

namespace {

constexpr int list_read_entries = 25;  // numbers read from the index at a time
constexpr int help_key_list = 10;      // the list's own help line, installed when it opens

// The list itself, between the "Ab: " line's set-up and clean-up.
Status list_keys(int row, int column, int lines, const char* start_text, int right) {
  field_descriptor field{};
  copy_cut(field.label, "Ab: ", sizeof field.label - 1);
  copy_cut(field.initial, start_text, article_number_length);
  field.row = row;
  field.label_column = column;
  field.input_column = column + 4;
  field.type = FieldKind::text;
  field.length = article_number_length;
  edit_field(field);
  if (key_char == keys::esc.ch) return Status();

  std::int32_t slot = 1;
  if (field.text[0] != 0) {
    IndexCursor start{};
    copy_cut(start.article_number, field.text, article_number_length);
    // Not found is no failure here: the list starts where the number would stand.
    if (Status found = find_article(start); !found.ok() && found.code() != article_not_found)
      return found;
    slot = start.slot;
  }
  std::int32_t count = 0;
  if (Status read = read_index_count(count); !read.ok()) return read;
  if (slot > count) {
    show_message(error_texts[error_no_entry]);
    return Status();
  }

  clear_area(row, column, row, right);
  const int page = lines < 0 ? 1 : lines + 1;
  IndexCursor entries[list_read_entries];
  int shown = 0;  // numbers on the current page
  while (slot <= count) {
    int wanted = page - shown;
    if (wanted > list_read_entries) wanted = list_read_entries;
    int got = 0;
    if (Status read = read_index_entries(slot, wanted, entries, got); !read.ok()) {
      clear_area(row, column, row + shown, right);
      return read;
    }
    for (int k = 0; k < got; ++k) print_at(row + shown + k, column, entries[k].article_number);
    shown += got;
    slot += got;
    if (shown == page || slot > count || got == 0) {
      // A full page, or the end of the index: the prompt two rows below the last number.
      int prompt_row = row + shown + 1;
      wait_cr_or_esc(prompt_row, column);
      clear_area(row, column, prompt_row, right);
      if (key_char == keys::esc.ch || got == 0) return Status();
      shown = 0;
    }
  }
  return Status();
}

}  // namespace

Status article_number_input(field_descriptor& field, int mode, int list_row, int list_column,
                            int list_lines) {
  const bool required = mode % 10 == 1;
  const bool must_be_known = mode / 10 == 1;
  for (;;) {
    edit_field(field);
    if (key_char == keys::esc.ch) return Status();
    if (key_char != keys::cr.ch && !field.type.in_form) {
      beep();
      continue;
    }
    // Only the number is replaced: a search that finds nothing leaves the record number of the
    // article found before, which article maintenance still needs when it asks for a new number.
    copy_cut(search_cursor.article_number, field.text, article_number_length);
    if (search_cursor.article_number[0] == 0) {
      if (!required) return Status();
      show_message(error_texts[error_text_missing]);
      continue;
    }
    if (search_cursor.article_number[0] == '?') {
      if (Status listed = show_key_list(list_row, list_column, list_lines, ""); !listed.ok())
        return listed;
      continue;
    }
    Status search = find_article(search_cursor);
    if (!search.ok() && search.code() != article_not_found) return search;
    bool found = search.ok();
    if (found == must_be_known) return Status();
    if (Status listed = offer_key_list(found ? error_exists : error_missing, field.text, list_row,
                                       list_column, list_lines);
        !listed.ok())
      return listed;
  }
}

Status offer_key_list(int error_code, const char* number, int list_row, int list_column,
                      int list_lines) {
  char typed[article_number_size];
  copy_cut(typed, number, article_number_length);
  show_message(format_file_error(error_code, typed).c_str());
  if (ask_yes_no(YesNo::no, 24, 1, "Schlüssel anzeigen "_cp, finish_erase) == YesNo::yes)
    return show_key_list(list_row, list_column, list_lines, typed);
  return Status();
}

Status show_key_list(int row, int column, int lines, const char* start_text) {
  const int saved_help = help_index;
  help_lines[help_key_list] = "CR=Anfang";
  help_index = help_key_list;
  const int right = column + 4 + 14;  // the input column + 14
  Status result = list_keys(row, column, lines, start_text, right);
  clear_area(row, column, row, right);
  help_index = saved_help;
  return result;
}

}  // namespace kasse::articles
