#include "register/maintenance.h"

#include <cstdint>
#include <cstring>

#include "articles/article_files.h"
#include "articles/article_input.h"
#include "config/path_settings.h"
#include "daybook/line_table.h"
#include "fiscal/change_warning.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "register/sale.h"
#include "register/sale_window.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/numbers.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::rumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace articles;
using namespace daybook;

namespace {

// The four entries of the menu.
constexpr int entry_enter = 1, entry_change = 2, entry_delete = 3, entry_renumber = 4;
constexpr int menu_count = 4;
const char* const menu_entries[menu_count] = {
    "1  Artikel eingeben",
    "2  Artikel ändern"_cp,
    "3  Artikel löschen"_cp,
    "4  Art-Nr ändern"_cp,
};

// Input fields of a row: column and length on the row's screen row.
struct RowField {
  int column;
  int length;
};
constexpr RowField number_field = {5, 13};
constexpr RowField description_field = {19, 20};
constexpr RowField price_field = {40, 10};
constexpr RowField vat_field = {52, 1};

// Fields of a row of the table are form fields, so that the movement keys end them; from row 2
// on they take "=" first too: the value of the row above.

constexpr long price_low = 0, price_high = 9999999;
constexpr long vat_low = 0, vat_high = 9;

// The key list of every article number input.
constexpr int key_list_row = 3, key_list_column = 54, key_list_lines = 20;

// The new number of "Art-Nr ändern".
constexpr int new_number_row = 7, new_number_input_column = 15;

constexpr int table_rows = window_rows;  // visible rows of "Artikel eingeben"
constexpr int last_row = last_line;      // rows 1 to 50

// The steps of an entry.
enum class Step {
  search,  // the article number of row 1 (entries 2 to 4)
  number,  // the article number of the current row (entry 1)
  description,
  price,
  vat_key,
  check,       // the row check
  navigate,    // to the next row by the key that ended the last input (entry 1)
  new_number,  // "Neue Art-Nr:" (entry 4)
  confirm,
  menu,     // back to the menu, nothing changed
  changed,  // a change is stored: the files are opened again
  leave,    // back to the main menu
};

struct Maintenance {
  int entry;
  int menu_choice;  // remembered while the maintenance runs
  int confirm_row;
  int row;         // screen row of the current row
  int highest;     // the highest row visited in entry 1
  int field_char;  // the key that ended the last input of the row
  int field_scan;
  bool loaded;        // entries 2 to 4: an article was found
  IndexCursor found;  // its entry, as the first search gave it
  ArticleRecord article;
};
Maintenance state;

LineRecord& current_line() { return line_table[position_window.current]; }
const LineRecord& line_above() { return line_table[position_window.current - 1]; }

bool in_table() { return state.entry == entry_enter; }

void remember_field_key() {
  state.field_char = key_char;
  state.field_scan = key_scan;
}

bool ended_with(int ch) { return state.field_char == ch; }

// A field of the current row: a form field in the table so that the movement keys end it; in the
// table from row 2 on the "=" of the row above is accepted too.
FieldType row_field_type(FieldKind kind) {
  if (!in_table()) return kind;
  return position_window.current >= 2 ? form_field_with_equals(kind) : form_field(kind);
}

void prepare_row_field(const RowField& field, const char* initial, FieldType type) {
  set_shared_field("", initial, state.row, field.column, field.column, field.length, type);
}

void show_current_row() { show_line(state.row, position_window.current, 0, LineStyle::articles); }

// ---- the files ----

Status open_index_for_update() { return open_article_index(article_index_path, article_update); }
Status open_data_for_update() { return open_article_data(article_data_path, article_update); }

bool open_files() {
  hide_cursor();
  return run_with_retry(open_index_for_update) && run_with_retry(open_data_for_update);
}

// ---- the screen of an entry ----

void start_entry_screen() {
  clear_screen();
  draw_title(1, entry_text(menu_entries, state.entry) + 3);
  show_column_header(maintenance_header_row, LineStyle::articles);
  clear_lines(last_line);
  const int visible = in_table() ? table_rows : 1;
  show_line_range(maintenance_top_row, 1, visible, LineStyle::articles);
  const int rule_row = maintenance_top_row + visible;
  set_cursor(rule_row, 1);
  repeat_char('-', maintenance_rule_length);
  state.confirm_row = state.entry == entry_renumber ? new_number_row + 3 : rule_row + 3;
  help_index = help_editing;
  position_window.current = 1;
  position_window.first_visible = 1;
  position_window.last_visible = visible;
  state.row = maintenance_top_row;
  state.highest = 1;
  state.loaded = false;
  state.field_char = 0;
  state.field_scan = 0;
}

// The current row into the window of "Artikel eingeben", and its screen row.
void bring_row_into_window() {
  PositionWindow& w = position_window;
  if (w.current < w.first_visible || w.current > w.last_visible)
    scroll_position_window(maintenance_top_row, maintenance_top_row + table_rows - 1, 0,
                           LineStyle::articles);
  if (w.current > state.highest) state.highest = w.current;
  state.row = maintenance_top_row + w.current - w.first_visible;
}

// An article number input: a read error of the index is shown with the retry question, CR asks
// again. False when the user gave up (ESC at the question).
bool input_article_number(int mode) {
  for (;;) {
    Status input = article_number_input(shared_field, mode, key_list_row, key_list_column,
                                        key_list_lines);
    if (input.ok()) return true;
    ask_retry(input.text().c_str());
    if (key_char == keys::esc.ch) return false;
  }
}

// ---- entries 2 to 4: the article of row 1 ----

// A read or write error of the files: shown, then back to the main menu.
Step show_file_error(const Status& failure) {
  show_message(failure.text().c_str());
  return Step::leave;
}

Step search_article() {
  LineRecord& line = line_table[1];
  set_shared_field("", line.article_number, maintenance_top_row, number_field.column,
                   number_field.column, number_field.length, FieldKind::text);
  if (!input_article_number(number_known_required)) return Step::leave;
  if (key_char == keys::esc.ch) return Step::confirm;
  if (Status read = read_article(search_cursor.record_number, state.article); !read.ok())
    return show_file_error(read);
  state.found = search_cursor;
  state.loaded = true;
  copy_cut(line.article_number, shared_field.text, article_number_length);
  copy_cut(line.description, state.article.description, description_length);
  line.description[trimmed_length(line.description)] = 0;
  line.price = state.article.price;
  line.vat_key = state.article.vat_key;
  line_table[2] = line;
  show_line(maintenance_top_row, 1, 1, LineStyle::articles);
  switch (state.entry) {
    case entry_change: return Step::description;
    case entry_delete: return Step::confirm;
    default: return Step::new_number;
  }
}

Step enter_new_number() {
  set_shared_field("Neue Art-Nr:", "", new_number_row, 1, new_number_input_column,
                   number_field.length, FieldKind::text);
  if (!input_article_number(number_new)) return Step::leave;
  if (key_char == keys::esc.ch || shared_field.text[0] == 0) return Step::menu;
  copy_cut(line_table[1].article_number, shared_field.text, article_number_length);
  show_line(maintenance_top_row, 1, 1, LineStyle::articles);
  return Step::confirm;
}

// ---- the fields of a row ----

Step enter_number() {
  bring_row_into_window();
  help_index = help_editing;
  LineRecord& line = current_line();
  prepare_row_field(number_field, line.article_number, form_field(FieldKind::text));
  if (!input_article_number(number_new)) return Step::leave;
  remember_field_key();
  if (ended_with(keys::esc.ch)) return Step::check;
  copy_cut(line.article_number, shared_field.text, article_number_length);
  return ended_with(keys::cr.ch) ? Step::description : Step::check;
}

bool is_copy_of_row_above(const char* text) { return text[0] == '='; }

Step enter_description() {
  LineRecord& line = current_line();
  prepare_row_field(description_field, line.description, row_field_type(FieldKind::text));
  edit_field(shared_field);
  remember_field_key();
  if (ended_with(keys::esc.ch)) return Step::check;
  if (std::strcmp(shared_field.text, "=") == 0) {
    copy_cut(line.description, line_above().description, description_length);
    show_current_row();
  } else {
    copy_cut(line.description, shared_field.text, description_length);
  }
  return ended_with(keys::cr.ch) ? Step::price : Step::check;
}

// A number field of the current row (price, VAT key) in `value`: ESC goes to the row check; a
// text beginning with "=" takes the value of the row above, which is shown; any other text is
// taken by `typed`. CR goes on to `after_cr`, any other key to the row check.
template <typename T>
Step enter_row_number(const RowField& field, const char* initial, FieldKind kind, long low,
                      long high, T LineRecord::*value, T (*typed)(const char*), Step after_cr) {
  LineRecord& line = current_line();
  prepare_row_field(field, initial, row_field_type(kind));
  int result = input_in_range(shared_field, low, high);
  remember_field_key();
  if (result == input_escape) return Step::check;
  if (is_copy_of_row_above(shared_field.text)) {
    line.*value = line_above().*value;
    show_current_row();
  } else {
    line.*value = typed(shared_field.text);
  }
  return ended_with(keys::cr.ch) ? after_cr : Step::check;
}

std::int32_t typed_price(const char* text) { return parse_fixed(text, 2); }
char typed_vat_key(const char* text) { return text[0]; }  // an empty text gives no key

Step enter_price() {
  return enter_row_number(price_field, format_fixed(current_line().price, 2, 0),
                          FieldKind::decimal_comma, price_low, price_high, &LineRecord::price,
                          typed_price, Step::vat_key);
}

Step enter_vat_key() {
  const char initial[2] = {current_line().vat_key, 0};
  return enter_row_number(vat_field, initial, FieldKind::digits, vat_low, vat_high,
                          &LineRecord::vat_key, typed_vat_key, Step::check);
}

// The row check: a row that is not empty needs article number, description, price (not 0) and
// VAT key, and one that MWST.SYS sets up; the first one missing or wrong is asked for, or the
// row is cleared.
Step check_row() {
  show_current_row();
  const LineRecord& line = current_line();
  if (!line_is_empty(position_window.current)) {
    const char* missing = nullptr;
    const char* message = nullptr;
    Step correct = Step::number;
    if (line.article_number[0] == 0) {
      missing = "Art-Nr";
      correct = in_table() ? Step::number : Step::search;
    } else if (line.description[0] == 0) {
      missing = "Bezeichnung";
      correct = Step::description;
    } else if (line.price == 0) {
      missing = "VK-Preis";
      correct = Step::price;
    } else if (line.vat_key == 0) {
      missing = "MwSt-Schlüssel"_cp;
      correct = Step::vat_key;
    } else if (!vat_key_valid(line.vat_key)) {
      // A key without a rate would be stored, and the sale would refuse the article.
      message = text_invalid_vat_key;
      correct = Step::vat_key;
    }
    if (missing) message = join_texts("Bitte ", missing, " eingeben");
    if (message) {
      show_message(message);
      if (ask_yes_no(YesNo::no, 24, 1, text_delete_position, finish_erase) != YesNo::yes)
        return correct;
      shared_field.row = state.row;
      delete_position(position_window.current, LineStyle::articles);
      return in_table() ? Step::number : Step::search;
    }
  }
  if (!in_table() || ended_with(keys::esc.ch)) return Step::confirm;
  return Step::navigate;
}

// The next row of the table by the key that ended the last input: CR and Down the next one, Up
// the one before, PgUp the first, PgDn the last used one.
Step next_row() {
  move_current_line(state.field_char, state.field_scan, last_row);
  return Step::number;
}

// ---- storing ----

// A text blank-padded to its field: `width` characters.
void pad_field(char* text, int width) {
  text[width] = 0;
  pad_to_length(text, width);
}

bool same_row(const LineRecord& a, const LineRecord& b) {
  return std::strcmp(a.article_number, b.article_number) == 0 &&
         std::strcmp(a.description, b.description) == 0 && a.price == b.price &&
         a.vat_key == b.vat_key;
}

// "Speichern" in "Artikel eingeben": the rows with an article number close up, are sorted by
// their folded keys and go into the files as one batch. A number typed twice sends the user back
// to the later row of the pair.
Step store_new_articles() {
  int n = last_used_line(state.highest);
  if (n == 0) {
    show_message(text_nothing_saved);
    return Step::menu;
  }
  int kept = 0;
  for (int i = 1; i <= n; ++i) {
    if (line_table[i].article_number[0] == 0) continue;
    ++kept;
    if (kept != i) swap_lines(kept, i);
  }
  n = last_used_line(n);
  for (int i = 1; i <= n; ++i) {
    LineRecord& line = line_table[i];
    pad_field(line.article_number, article_number_length);
    fold_article_number(line.article_number, line.key);
    pad_field(line.description, description_length);
  }
  sort_lines_by_key(1, n);
  for (int i = 2; i <= n; ++i) {
    if (std::memcmp(line_table[i - 1].key, line_table[i].key, article_number_length) != 0) continue;
    show_message("Art-Nr schon eingegeben");
    clear_rows(state.confirm_row, state.confirm_row);
    position_window.current = i;
    centre_position_window();
    show_line_range(maintenance_top_row, position_window.first_visible, table_rows,
                    LineStyle::articles);
    return Step::number;
  }
  NewArticle rows[article_batch_capacity];
  for (int i = 1; i <= n; ++i) {
    const LineRecord& line = line_table[i];
    NewArticle& row = rows[i - 1];
    copy_cut(row.article_number, line.article_number, article_number_length);
    copy_cut(row.description, line.description, description_length);
    row.price = line.price;
    row.vat_key = line.vat_key;
  }
  if (Status inserted = insert_article_batch(rows, n); !inserted.ok())
    return show_file_error(inserted);
  return Step::changed;
}

// "Speichern" in "Artikel ändern" and "Art-Nr ändern", "Löschen" in "Artikel löschen".
Step store_article() {
  LineRecord& row = line_table[1];
  LineRecord& before = line_table[2];
  if (state.entry == entry_delete) {
    if (row.article_number[0] == 0) {
      show_message("Es gab nichts zu löschen"_cp);
      return Step::menu;
    }
    Status deleted = delete_article(state.found);
    return deleted.ok() ? Step::changed : show_file_error(deleted);
  }
  for (LineRecord* line : {&row, &before}) {
    pad_field(line->article_number, article_number_length);
    pad_field(line->description, description_length);
  }
  if (same_row(row, before)) {
    show_message("Es gab keine Veränderungen"_cp);
    return Step::menu;
  }
  if (state.entry == entry_renumber) {
    Status renumbered = renumber_article(state.found, row.article_number);
    return renumbered.ok() ? Step::changed : show_file_error(renumbered);
  }
  if (row.article_number[0] == ' ') {
    show_message(text_nothing_saved);
    return Step::menu;
  }
  // A new price or VAT key changes what the next receipts are taxed and priced at: in the legal
  // mode with receipts since the last closing, it is asked first.
  if ((row.price != before.price || row.vat_key != before.vat_key) &&
      !fiscal::confirm_change_since_closing(state.confirm_row))
    return Step::menu;  // "Nein": the article stays as it was
  copy_cut(state.article.description, row.description, description_length);
  state.article.price = row.price;
  state.article.vat_key = row.vat_key;
  if (Status changed = change_article(state.found.record_number, state.article.description,
                                      state.article.price, state.article.vat_key);
      !changed.ok())
    return show_file_error(changed);
  return Step::changed;
}

// The confirmation: "Speichern"/"Wiederholen"/"Nicht speichern", in "Artikel löschen"
// "Löschen"/"Wiederholen"/"Nicht löschen" with "Nicht löschen" preselected.
Step confirm() {
  const bool deleting = state.entry == entry_delete;
  bool repeat = false, leave = false;
  if (deleting) {
    DeleteAnswer answer = ask_delete(DeleteAnswer::keep, state.confirm_row, 1, finish_confirm);
    repeat = answer == DeleteAnswer::repeat;
    leave = answer == DeleteAnswer::keep;
  } else {
    SaveAnswer answer = ask_save(SaveAnswer::save, state.confirm_row, 1, finish_confirm);
    repeat = answer == SaveAnswer::repeat;
    leave = answer == SaveAnswer::discard;
  }
  if (leave) return Step::menu;
  if (repeat) {
    clear_rows(state.confirm_row, state.confirm_row);
    switch (state.entry) {
      case entry_enter: return Step::number;
      case entry_change: return state.loaded ? Step::description : Step::search;
      case entry_delete: return Step::search;
      default:
        copy_cut(line_table[1].article_number, line_table[2].article_number, article_number_length);
        show_line(maintenance_top_row, 1, 1, LineStyle::articles);
        clear_rows(new_number_row, new_number_row);
        return Step::search;
    }
  }
  return in_table() ? store_new_articles() : store_article();
}

// One entry of the menu, from its screen to the end of its change.
Step work_on_entry() {
  start_entry_screen();
  Step step = in_table() ? Step::number : Step::search;
  for (;;) {
    switch (step) {
      case Step::search: step = search_article(); break;
      case Step::number: step = enter_number(); break;
      case Step::description: step = enter_description(); break;
      case Step::price: step = enter_price(); break;
      case Step::vat_key: step = enter_vat_key(); break;
      case Step::check: step = check_row(); break;
      case Step::navigate: step = next_row(); break;
      case Step::new_number: step = enter_new_number(); break;
      case Step::confirm: step = confirm(); break;
      default: return step;
    }
  }
}

}  // namespace

void article_maintenance(const char* title) {
  state = Maintenance{};
  state.menu_choice = entry_enter;
  bool open = open_files();
  while (open) {
    int choice = vertical_menu(state.menu_choice, menu_first_row, menu_column, menu_step, title,
                               menu_entries, MenuEscape::leaves);
    if (choice == no_entry) break;
    state.menu_choice = choice;
    state.entry = choice;
    Step end = work_on_entry();
    if (end == Step::leave) break;
    if (end == Step::changed) {
      // Each change begins with freshly read headers.
      close_article_files();
      open = open_files();
    }
  }
  close_article_files();
  show_cursor();
  help_index = 0;
}

}  // namespace kasse::rumo
