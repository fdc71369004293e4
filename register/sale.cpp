#include "register/sale.h"

#include <cstdio>
#include <cstring>

#include "articles/article_files.h"
#include "articles/article_input.h"
#include "config/configuration.h"
#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "fiscal/fiscal_settings.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "register/business_date.h"
#include "register/completion.h"
#include "register/fiscal_till.h"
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

// Input fields of a position: column, length and type on the position's row.
struct PositionField {
  int column;
  int length;
  FieldType type;
};
// Every field of a position is a field of a multi-line form: Up, Down, PgUp and PgDn end it.
constexpr PositionField article_field = {5, 13, form_field(FieldKind::text)};
constexpr PositionField quantity_field_whole = {19, 10, form_field(FieldKind::signed_digits)};
constexpr PositionField quantity_field_decimal = {19, 10,
                                                  form_field(FieldKind::signed_decimal_comma)};
constexpr PositionField description_field = {30, 20, form_field(FieldKind::text)};
constexpr PositionField price_field = {51, 10, form_field(FieldKind::decimal_comma)};
constexpr PositionField total_field = {62, 12, form_field(FieldKind::signed_decimal_comma)};
constexpr PositionField vat_field = {76, 1, form_field(FieldKind::digits)};

constexpr long quantity_low = -999999, quantity_high = 999999;
constexpr long price_low = 0, price_high = 9999999;
constexpr long total_low = -21400000, total_high = 21400000;

// The key list of the article number input.
constexpr int key_list_row = 15, key_list_column = 5, key_list_lines = 8;

constexpr int title_size = 96;

// The steps of one position, in the order the cashier goes through them.
enum class Step { article, quantity, description, price, total, vat_key, check, navigate, again };

// How the position entry ended.
enum class EntryEnd { finished, leave };

// The state of the sale apart from the window of the line table.
struct SaleState {
  int highest;     // highest position reached in this sale
  int row;         // screen row of the current position
  int field_char;  // the key that ended the last field of the position
  int field_scan;
  ArticleRecord article;  // the article part read for a found number
  char title[title_size];
};
SaleState sale;

int quantity_decimals() { return shop_settings.decimal_places; }

LineRecord& current_line() { return line_table[position_window.current]; }

// Prepares shared_field for one field of the current position: no label, the input at the
// field's column on the position's row.
void prepare_field(const PositionField& field, const char* initial) {
  set_shared_field("", initial, sale.row, field.column, field.column, field.length, field.type);
}

void remember_field_key() {
  sale.field_char = key_char;
  sale.field_scan = key_scan;
}

bool ended_with(int ch) { return sale.field_char == ch; }

void redraw_position() { show_line(sale.row, position_window.current, 0, LineStyle::sale); }

void show_sale_total() { show_running_total(sale_total_row, sale_total_column, sale.highest); }

// The line total of a quantity and a price: quantity (configured decimals) times price
// (2 decimals), in hundredths, rounded half away from zero.
std::int32_t line_total(std::int32_t quantity, std::int32_t price) {
  return multiply_scaled(quantity, quantity_decimals(), price, 2, 2);
}

// "Diese Position löschen ? " on row 24: true for "Ja".
bool ask_delete_position() {
  return ask_yes_no(YesNo::no, 24, 1, text_delete_position, finish_erase) == YesNo::yes;
}

void delete_current_position() {
  shared_field.row = sale.row;
  delete_position(position_window.current, LineStyle::sale);
  show_sale_total();
}

// Copies the article that the search found into the position: description without trailing
// blanks, price and VAT key. A record that cannot be read is reported and nothing is taken.
void take_article(LineRecord& line) {
  if (Status read = read_found_article(search_cursor, sale.article); !read.ok()) {
    show_message(read.text().c_str());
    return;
  }
  copy_cut(line.description, sale.article.description, description_length);
  line.description[trimmed_length(line.description)] = 0;
  line.price = sale.article.price;
  line.vat_key = sale.article.vat_key;
  redraw_position();
}

// The article number; a number found in the key index brings description, price and VAT key
// into a position that has no description yet. Sets `leave` on ESC at a read-error retry.
Step enter_article_number(bool& leave) {
  LineRecord& line = current_line();
  for (;;) {
    prepare_field(article_field, line.article_number);
    Status input = article_number_input(shared_field, number_known, key_list_row, key_list_column,
                                        key_list_lines);
    if (input.ok()) break;
    ask_retry(input.text().c_str());
    if (key_char == keys::esc.ch) {
      leave = true;
      return Step::check;
    }
  }
  remember_field_key();
  if (ended_with(keys::esc.ch)) return Step::check;
  copy_cut(line.article_number, shared_field.text, sizeof line.article_number - 1);
  if (line.article_number[0] != 0 && line.description[0] == 0) take_article(line);
  return ended_with(keys::cr.ch) ? Step::quantity : Step::check;
}

// Quantity or price: the total follows as quantity times price. A total or running total
// beyond the result limit (message shown) asks for the value again.
Step enter_factor(bool quantity, const char* initial_text) {
  LineRecord& line = current_line();
  char initial[sizeof shared_field.initial];
  copy_cut(initial, initial_text, sizeof initial - 1);
  const int decimals = quantity ? quantity_decimals() : 2;
  const PositionField& field = !quantity       ? price_field
                               : decimals == 0 ? quantity_field_whole
                                               : quantity_field_decimal;
  for (;;) {
    prepare_field(field, initial);
    int result = quantity ? input_in_range(shared_field, quantity_low, quantity_high)
                          : input_in_range(shared_field, price_low, price_high);
    remember_field_key();
    if (result == input_escape) return Step::check;
    std::int32_t value = parse_fixed(shared_field.text, decimals);
    std::int32_t total = quantity ? line_total(value, line.price)
                                  : line_total(line.quantity, value);
    if (result_overflow) continue;
    (quantity ? line.quantity : line.price) = value;
    line.total = total;
    redraw_position();
    show_sale_total();
    if (result_overflow) continue;
    if (!ended_with(keys::cr.ch)) return Step::check;
    return quantity ? Step::description : Step::total;
  }
}

// The quantity starts from the position's quantity, or from the preset for its article number.
Step enter_quantity() {
  const LineRecord& line = current_line();
  return enter_factor(true, line.quantity != 0 ? format_fixed(line.quantity, quantity_decimals(), 0)
                                               : quantity_preset(line.article_number));
}

Step enter_price() { return enter_factor(false, format_fixed(current_line().price, 2, 0)); }

Step enter_description() {
  LineRecord& line = current_line();
  prepare_field(description_field, line.description);
  edit_field(shared_field);
  remember_field_key();
  if (ended_with(keys::esc.ch)) return Step::check;
  copy_cut(line.description, shared_field.text, sizeof line.description - 1);
  return ended_with(keys::cr.ch) ? Step::price : Step::check;
}

// The total is stored as typed; the position check compares it with quantity times price.
Step enter_total() {
  LineRecord& line = current_line();
  prepare_field(total_field, format_fixed(line.total, 2, 0));
  int result = input_in_range(shared_field, total_low, total_high);
  remember_field_key();
  if (result == input_escape) return Step::check;
  line.total = parse_fixed(shared_field.text, 2);
  return ended_with(keys::cr.ch) ? Step::vat_key : Step::check;
}

Step enter_vat_key() {
  LineRecord& line = current_line();
  const char initial[2] = {line.vat_key, 0};
  prepare_field(vat_field, initial);
  int result = input_in_range(shared_field, 0, 9);
  remember_field_key();
  if (result != input_escape) line.vat_key = shared_field.text[0];
  return Step::check;
}

// The position check: a position that is not empty must have a description, a total that is
// quantity times price (or a total 0 that the cashier confirms) and a VAT key that is set up;
// the only ways past a failing check are to correct the field or to delete the position.
Step check_position() {
  redraw_position();
  show_sale_total();
  LineRecord& line = current_line();
  if (line_is_empty(position_window.current)) return Step::navigate;
  note_sale_position();

  Step correct;
  if (line.description[0] == 0) {
    show_message("Bitte Bezeichnung eingeben");
    correct = Step::description;
  } else if (line.total == 0) {
    beep();
    print_at(23, 2, "Ges-Preis ist Null");
    YesNo answer = ask_input_correct(24, 2, YesNo::no, finish_keep);
    clear_rows(23, 24);
    if (answer == YesNo::yes) return Step::navigate;
    correct = Step::total;
  } else if (line.total != line_total(line.quantity, line.price)) {
    show_message("Menge * Vk-Preis <> Ges-Preis");
    correct = Step::quantity;
  } else if (!vat_key_valid(line.vat_key)) {
    show_message(text_invalid_vat_key);
    correct = Step::vat_key;
  } else {
    return Step::navigate;
  }
  if (!ask_delete_position()) return correct;
  delete_current_position();
  return Step::again;
}

// Navigation: the key that ended the last field moves to another position. False for ESC.
bool navigate() {
  if (ended_with(keys::esc.ch)) return false;
  // CR counts as Down; character keys other than CR and ESC do not end a field.
  move_current_line(sale.field_char, sale.field_scan, sale_last_position);
  return true;
}

// Position entry until ESC; leave when the cashier gave up a read error.
EntryEnd enter_positions() {
  PositionWindow& w = position_window;
  for (;;) {
    if (w.current < w.first_visible || w.current > w.last_visible)
      scroll_position_window(sale_window_top, sale_window_bottom, 0, LineStyle::sale);
    if (w.current > sale.highest) sale.highest = w.current;
    sale.row = sale_window_top + w.current - w.first_visible;
    help_index = help_editing;

    bool leave = false;
    Step step = Step::article;
    while (step != Step::navigate && step != Step::again) {
      switch (step) {
        case Step::article: step = enter_article_number(leave); break;
        case Step::quantity: step = enter_quantity(); break;
        case Step::description: step = enter_description(); break;
        case Step::price: step = enter_price(); break;
        case Step::total: step = enter_total(); break;
        case Step::vat_key: step = enter_vat_key(); break;
        default: step = check_position(); break;
      }
      if (leave) return EntryEnd::leave;
    }
    if (step == Step::navigate && !navigate()) return EntryEnd::finished;
  }
}

void start_window() {
  position_window.current = 1;
  position_window.first_visible = 1;
  position_window.last_visible = window_rows;
}

void new_sale_screen(const char* menu_text) {
  clear_screen();
  draw_title(1, sale_title(menu_text));
  show_column_header(sale_header_row, LineStyle::sale);
  clear_lines(last_line);
  show_line_range(sale_window_top, 1, window_rows, LineStyle::sale);
  set_cursor(sale_rule_row, 1);
  repeat_char('-', 78);
  start_window();
  sale.highest = 1;
  shared_field.label[0] = 0;
  forget_sale_start();
}

// Drops the positions without description; the others move up in their order.
void close_gaps() {
  int kept = 0;
  for (int i = 1; i <= sale.highest; ++i) {
    if (line_table[i].description[0] == 0) continue;
    ++kept;
    if (kept != i) swap_lines(kept, i);
  }
  sale.highest = last_used_line(sale.highest);
}

// The article files, read only.
Status open_index_read_only() { return open_article_index(article_index_path, article_read_only); }
Status open_data_read_only() { return open_article_data(article_data_path, article_read_only); }

// The day file of the business date for update, created when it is not there.
Status open_or_create_day_file() {
  day_file_name(business_date);
  Status result = open_day_file(DayFileMode::update);
  if (result.code() == error_missing) result = create_day_file();
  return result;
}

// What the end prompt leads to.
enum class SaleEnd { next_sale, leave };

// A sale left after its first position: in the legal mode its positions are recorded.
SaleEnd drop_sale() {
  if (fiscal::legal_mode_on()) {
    close_gaps();
    record_abandoned_sale(sale.highest);
  }
  return SaleEnd::leave;
}

// Positions, end prompt and completion of one sale.
SaleEnd one_sale() {
  for (;;) {
    if (enter_positions() == EntryEnd::leave) return drop_sale();
    for (;;) {
      clear_rows(sale_completion_top, 24);
      InputAnswer choice = ask_ok_repeat_cancel(InputAnswer::ok, sale_completion_top, 1,
                                                finish_erase);
      if (choice == InputAnswer::cancel) return drop_sale();
      sale.highest = last_used_line(sale.highest);
      if (sale.highest == 0 && choice == InputAnswer::ok) {
        show_message("Es gibt nichts zu verrechnen");
        return SaleEnd::next_sale;
      }
      close_gaps();
      if (choice == InputAnswer::repeat) {
        show_line_range(sale_window_top, 1, window_rows, LineStyle::sale);
        if (sale.highest < sale_last_position) ++sale.highest;
        start_window();
        break;
      }
      CompletionEnd end = complete_sale(sale.highest);
      if (end == CompletionEnd::leave) return drop_sale();
      if (end == CompletionEnd::next_sale) return SaleEnd::next_sale;
    }
  }
}

}  // namespace

const char* const text_invalid_vat_key = "Bitte gültigen MwSt-Schlüssel eingeben"_cp;

bool vat_key_valid(char key) {
  if (key == '0') return true;
  if (key < '1' || key > '9') return false;
  return vat_table.rates[key - '0'] != 0;
}

const char* sale_title(const char* menu_text) {
  std::snprintf(sale.title, sizeof sale.title, "%s (%s)", menu_text, business_date_display);
  return sale.title;
}

void show_running_total(int row, int column, int n) {
  std::int32_t sum = 0;
  for (int i = 1; i <= n; ++i) {
    sum = add_guarded(sum, line_table[i].total);
    if (result_overflow) return;
  }
  show_amount_line(row, column, "Gesamtsumme", format_fixed(sum, 2, 1));
  int currency = static_cast<int>(std::strlen(shop_settings.currency));
  set_cursor(row + 1, column - currency + 21);
  repeat_char('=', currency + 12);
}

const char* quantity_preset(const char* article_number) {
  char upper[article_number_size];
  copy_cut(upper, article_number, sizeof upper - 1);
  upper_string(upper);
  if (upper[0] != 0) {
    int coded = coded_preset_count(shop_settings.presets[0].code);
    for (int i = 1; i <= coded; ++i) {
      const PresetSlot& slot = shop_settings.presets[i];
      std::size_t length = std::strlen(slot.code);
      if (length != 0 && std::strncmp(upper, slot.code, length) == 0) return slot.preset;
    }
  }
  return shop_settings.presets[0].preset;
}

bool open_sale_day_file() { return run_with_retry(open_or_create_day_file); }

void run_sale(const char* title) {
  hide_cursor();
  if (run_with_retry(open_index_read_only) && run_with_retry(open_data_read_only) &&
      open_sale_day_file()) {
    do new_sale_screen(title);
    while (one_sale() == SaleEnd::next_sale);
  }
  close_article_files();
  // A booking reported as failed whose header could not be put back: one more try, and the
  // message when that fails too, since the file may count a receipt that is not booked.
  if (Status closed = close_day_file(); !closed.ok()) show_message(closed.text().c_str());
  show_cursor();
  help_index = 0;
}

}  // namespace kasse::rumo
