/*
 * Runs the stock dialogs, which ask their fields on fixed screen rows, call the booking or list
 * functions and show the outcome. A dialog that works on the files opens a StockFiles object,
 * which reports its own failure and whose destructor closes the article files on any way out.
 * Input answers come back in globals such as key_char, shared_field and search_cursor, which later
 * input overwrites, so they are tested and copied right after the question. Reports run through
 * begin_report, out_line and finish_report, with a false from out_line ending the output.
 * count_dialog is a menu that calls the stock count dialogs through count_functions.
 */
#include "zep/stock_screens.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "articles/article_files.h"
#include "articles/article_input.h"
#include "articles/stock_extension.h"
#include "config/device_record.h"
#include "config/path_settings.h"
#include "config/shop_settings.h"
#include "journal/stock_counts.h"
#include "journal/stock_movements.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "reports/output_channel.h"
#include "stock/movement_kinds.h"
#include "stock/stock_figures.h"
#include "toolkit/date_time.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/numbers.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "zep/count_sheets.h"
#include "zep/stock_booking.h"
#include "zep/stock_count_booking.h"
#include "zep/stock_lists.h"
#include "zep/stock_settings.h"

namespace kasse::zep {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace articles;
using namespace journal;
using namespace reports;
using namespace stock;

namespace {

constexpr int max_delivery_rows = 50;
// The table takes screen rows 6 to 19, after which numbering goes on at the top again; questions
// stand below it on row 23.
constexpr int table_top = 6, table_rows = 14, question_row = 23;
constexpr int column_number = 1, column_article = 5, column_description = 20, column_quantity = 42,
              column_price = 55, column_value = 67;
constexpr int key_list_row = 6, key_list_column = 58, key_list_lines = 14;

// The journal and the article files of one dialog: opened, the extensions brought up to their
// movements, closed again when the dialog ends.
class StockFiles {
 public:
  // Runs even when open() failed halfway and after dialogs that closed the article files
  // themselves, so closing has to work on files that are not open.
  ~StockFiles() { close_article_files(); }
  // Each step runs when the one before succeeded: the journal, the article files, then the
  // catching up, which needs both. The error text is shown here, so a caller just returns on
  // false.
  bool open() {
    hide_cursor();
    Status result = open_stock_journal(journal);
    if (result.ok()) result = open_stock_articles();
    if (result.ok()) {
      Result<long> caught = catch_up_extensions(journal);
      result = caught.status();
    }
    if (result.ok()) return true;
    show_message(result.text().c_str());
    return false;
  }
  Journal journal;
};

void screen_line(int row, const std::string& text) {
  // The row is emptied first so that a longer earlier text leaves no remains, and the new text is
  // cut to 79 characters so it stays on its row.
  clear_rows(row, row);
  char line[81];
  copy_cut(line, text.c_str(), 79);
  print_at(row, 1, line);
}

// A report line to the current output (screen or printer); false when Esc stopped it.
bool out_line(const std::string& text) {
  output_blanks(-1);
  output_text(text.c_str(), current_stream == OutputStream::printer);
  return output_new_lines(1) != keys::esc.ch;
}

// Begins a report after "Ausgabe über: " on row 3; false when the user went back.
bool begin_report(bool& printer) {
  // On false no report has begun and `printer` is unchanged, so the caller leaves without
  // finish_report.
  if (ask_output_channel(3, 1, channel_screen, finish_keep, true) != YesNo::yes) return false;
  printer = current_stream == OutputStream::printer;
  if (!printer) start_screen_page();
  return true;
}

// Called for each report that begin_report started, also one stopped by Esc. The page is fed
// before end_report, while the printer's report is still running.
void finish_report(bool printer) {
  wait_at_screen_report_end();
  if (printer && current_record.end_of_sheet == 1) output_to_page_end();
  end_report(printer);
}

// The article number at (row, column), "?" for the key list: ok with the found article's record
// in search_cursor and the number in shared_field.text; false on ESC or an empty number.
bool input_known_article(int row, int column, bool required) {
  set_shared_field("", "", row, column, column, article_number_length, FieldKind::text);
  // A failed input is explained and asked again; Esc at that message gives up.
  for (;;) {
    // With `required` false an empty number may come through and then makes the function return
    // false, which the row-by-row dialogs use as the end of their entries.
    Status input = article_number_input(shared_field,
                                        required ? number_known_required : number_known,
                                        key_list_row, key_list_column, key_list_lines);
    if (input.ok()) break;
    ask_retry(input.text().c_str());
    if (key_char == keys::esc.ch) return false;
  }
  return key_char != keys::esc.ch && shared_field.text[0] != 0;
}

// Digits after the decimal point of an entered number.
int decimals_of(const char* text) {
  // Takes the first point, or the first comma when there is no point: "12,5" gives 1, "12," and
  // "12" give 0.
  const char* point = std::strchr(text, '.');
  if (point == nullptr) point = std::strchr(text, ',');
  return point == nullptr ? 0 : static_cast<int>(std::strlen(point + 1));
}

// A quantity at (row, column): thousandths, checked against the shop's decimals; `signed_entry`
// takes a "-" first. False on ESC.
bool input_quantity(int row, int column, bool signed_entry, bool zero_allowed,
                    std::int64_t& thousandths) {
  const int decimals = shop_settings.decimal_places;
  for (;;) {
    edit_shared("", "", row, column, column, 10,
                signed_entry ? FieldKind::signed_decimal_comma : FieldKind::decimal_comma);
    if (key_char == keys::esc.ch) return false;
    // Counted on the typed text, before the number is scaled to a fixed count of places: at two
    // places "1,255" is refused and asked again.
    if (decimals_of(shared_field.text) > decimals) {
      char text[80];
      std::snprintf(text, sizeof text, "Menge mit höchstens %d Nachkommastellen"_cp, decimals);
      show_message(text);
      continue;
    }
    // Two steps, as the entry is first scaled by the shop's places and then to thousandths: at two
    // places "1,25" is 125 and then 1250.
    std::int32_t scaled = parse_fixed(shared_field.text, decimals);
    thousandths = thousandths_from_scaled(scaled, decimals);
    // Deliveries and hand movements refuse 0; count entries, minimum and target take it.
    if (thousandths == 0 && !zero_allowed) {
      show_message("Menge 0 ist nicht erlaubt");
      continue;
    }
    return true;
  }
}

std::string stock_text(const StockExtension& e) {
  if (!e.present) return "Bestand: keine Lagerdaten";
  char unit[stock_unit_length + 1];
  copy_cut(unit, e.unit, stock_unit_length);
  return "Bestand: " + quantity_text(e.stock) + " " + unit;
}

// The article of a dialog on row 3, "?" for the key list, with its description and stock
// beside it; false on ESC or when it cannot be read (said).
struct ChosenArticle {
  std::int32_t record_number;
  char article_number[article_number_size];
  ArticleRecord article;
  StockExtension extension;
};
// `chosen` is reset and filled from search_cursor and shared_field before anything else can
// overwrite these globals. When it returns false the contents are not to be used, since the record
// or extension may be missing.
bool choose_article(ChosenArticle& chosen) {
  print_at(3, 1, "Artikel-Nr.: ");
  if (!input_known_article(3, 14, true)) return false;
  chosen = ChosenArticle{};
  chosen.record_number = search_cursor.record_number;
  copy_cut(chosen.article_number, shared_field.text, article_number_length);
  Status read = read_article(chosen.record_number, chosen.article);
  if (read.ok()) read = read_stock_extension(chosen.record_number, chosen.extension);
  if (!read.ok()) {
    show_message(read.text().c_str());
    return false;
  }
  print_at(3, 30, chosen.article.description);
  print_at(4, 30, stock_text(chosen.extension).c_str());
  return true;
}

void today_short(char out[short_date_size]) {
  DosDate today = clock_date();
  short_date_text(today.day, today.month, today.year, out);
}

// "DDMMYY" to a date; false for one that is none.
bool date_of(const char* digits, DosDate& date) {
  // A shorter entry ends here, so the digit positions below exist. The characters are taken to be
  // digits, which the callers see to with FieldKind::digits.
  if (std::strlen(digits) != 6) return false;
  auto two = [&](int at) { return (digits[at] - '0') * 10 + (digits[at + 1] - '0'); };
  // Two-digit years below 80 belong to 2000 and the rest to 1900: 26 is 2026, 79 is 2079 and 80 is
  // 1980.
  int year = two(4);
  // DosDate is filled as year, month, day, the reverse of the entry: "311226" gives 2026, 12, 31.
  date = DosDate{year < 80 ? 2000 + year : 1900 + year, two(2), two(0)};
  return clock_date_valid(date);
}

// A date as TTMMJJ after `label` at (row, column), preset with today; false on ESC.
bool input_date(const char* label, int row, int column, DosDate& date) {
  char preset[short_date_size];
  today_short(preset);
  for (;;) {
    edit_shared(label, preset, row, column, input_after_label, 6, FieldKind::digits);
    if (key_char == keys::esc.ch) return false;
    if (date_of(shared_field.text, date)) return true;
    show_message("Kein gültiges Datum (TTMMJJ)"_cp);
  }
}

// ---- 1  Wareneingang ----

struct DeliveryRow {
  std::int32_t record_number;
  char article_number[article_number_size];
  char description[description_size];
  std::int64_t quantity;
  // In hundredths, as parse_fixed with two places returns it.
  std::int32_t price;
};

// Draws the row from the stored values, so the user sees what will be booked rather than the typed
// text. Row 15 lands on screen row 6 again.
void show_delivery_row(int number, const DeliveryRow& row) {
  int screen_row = table_top + (number - 1) % table_rows;
  clear_rows(screen_row, screen_row);
  char text[16];
  std::snprintf(text, sizeof text, "%2d", number);
  print_at(screen_row, column_number, text);
  print_at(screen_row, column_article, row.article_number);
  print_at(screen_row, column_description, row.description);
  print_right_at(screen_row, column_quantity, quantity_text(row.quantity).c_str(), 12);
  print_right_at(screen_row, column_price, format_fixed(row.price, 2, 1), 10);
  print_right_at(screen_row, column_value,
                 amount_text(value_at_price(row.quantity, row.price)).text, 12);
}

// One row of the delivery; false when the rows are done (an empty number or ESC).
bool enter_delivery_row(int number, DeliveryRow& row) {
  int screen_row = table_top + (number - 1) % table_rows;
  // Rows 15, 29 and 43 begin a new page, so the full table is wiped before them; row 1 finds it
  // already cleared by the caller.
  if (number > 1 && (number - 1) % table_rows == 0) clear_rows(table_top, table_top + table_rows);
  // Esc at the quantity or price starts the same row over at the article number. The way out is an
  // empty number or Esc there.
  for (;;) {
    clear_rows(screen_row, screen_row);
    char text[16];
    std::snprintf(text, sizeof text, "%2d", number);
    print_at(screen_row, column_number, text);
    if (!input_known_article(screen_row, column_article, false)) {
      clear_rows(screen_row, screen_row);
      return false;
    }
    row = DeliveryRow{};
    row.record_number = search_cursor.record_number;
    copy_cut(row.article_number, shared_field.text, article_number_length);
    ArticleRecord article{};
    StockExtension e{};
    Status read = read_article(row.record_number, article);
    if (read.ok()) read = read_stock_extension(row.record_number, e);
    if (!read.ok()) {
      show_message(read.text().c_str());
      continue;
    }
    copy_cut(row.description, article.description, description_length);
    print_at(screen_row, column_description, row.description);
    if (!input_quantity(screen_row, column_quantity, false, false, row.quantity)) continue;
    char preset[16];
    // The last purchase price is offered, so Enter alone keeps it.
    copy_cut(preset, format_fixed(e.last_price, 2, 1), sizeof preset - 1);
    edit_shared("", preset, screen_row, column_price, column_price, 10, FieldKind::decimal_comma);
    if (key_char == keys::esc.ch) continue;
    row.price = parse_fixed(shared_field.text, 2);
    show_delivery_row(number, row);
    return true;
  }
}

void print_receipt_list(const char* supplier, const char* note, const char* date,
                        const std::vector<DeliveryRow>& rows) {
  bool printer = false;
  if (!begin_report(printer)) return;
  char line[120];
  std::snprintf(line, sizeof line, "Wareneingang  Lieferant %s  Lieferschein %s  vom %s", supplier,
                note, date);
  bool going = out_line(line) && out_line("");
  if (going)
    going = out_line("Artikel-Nr.   Bezeichnung                Menge   EK-Preis         Wert");
  std::int64_t total = 0;
  for (const DeliveryRow& row : rows) {
    if (!going) break;
    std::int64_t value = value_at_price(row.quantity, row.price);
    // Adds the same values that are printed, so the sum agrees with the column.
    total += value;
    std::snprintf(line, sizeof line, "%-13s %-20s %12s %10s %12s", row.article_number,
                  row.description, quantity_text(row.quantity).c_str(),
                  format_fixed(row.price, 2, 1), amount_text(value).text);
    going = out_line(line);
  }
  if (going) {
    std::snprintf(line, sizeof line, "%-58s %12s", "Summe", amount_text(total).text);
    going = out_line("") && out_line(line);
  }
  finish_report(printer);
}

// ---- 3  Lagerbewegung buchen ----

const MovementKindInfo* hand_kinds[movement_kind_count];
// Also fills hand_kinds, in the order of movement_kinds, so it has to run before that table is
// read. The return value says how many of its places are in use.
int hand_kind_count() {
  int n = 0;
  for (const MovementKindInfo& info : movement_kinds)
    if (info.hand_booked) hand_kinds[n++] = &info;
  return n;
}

// ---- 4, 5, 6 ----

const char* const selection_choices[] = {"Mit Lagerdaten", "Alle", "Negative", "Abbrechen"};

// ---- 9  Inventur ----

const char* const area_choices[] = {"Alle", "Warengruppe", "Lieferant", "Abbrechen"};

// The shop's open count (the last one, when it is not booked): false when there is none (said)
// or it cannot be read (said).
bool open_count(Journal& journal, StockCount& count) {
  Status read = count_check_tables(journal);
  bool found = false;
  if (read.ok())
    read = stock_counts(journal, stock_settings.shop, [&](const StockCount& c) {
      // Each count overwrites the one before, so the last one read decides: with 1 and 2 booked
      // and 3 open, `count` is 3 and `found` is true. When the last is booked, `count` holds it
      // all the same and must not be used.
      count = c;
      found = !c.closed;
      return true;
    });
  if (!read.ok()) {
    show_message(read.text().c_str());
    return false;
  }
  if (!found) show_message("Keine offene Inventur");
  return found;
}

std::string area_text(const StockCount& count) {
  char text[40];
  if (count.area == static_cast<std::int16_t>(CountArea::goods_group))
    std::snprintf(text, sizeof text, "Warengruppe %ld", static_cast<long>(count.area_key));
  else if (count.area == static_cast<std::int16_t>(CountArea::supplier))
    std::snprintf(text, sizeof text, "Lieferant %ld", static_cast<long>(count.area_key));
  else
    std::snprintf(text, sizeof text, "alle Artikel");
  return text;
}

// "Inventur 3 vom 31.12.2026, Warengruppe 7" on row 3.
void show_count(const StockCount& count) {
  char text[80];
  // The Stichtag is kept as year, month, day with separators; the offsets 8, 5 and 0 pick its
  // parts out of "2026-12-31" as 31.12.2026.
  std::snprintf(text, sizeof text, "Inventur %ld vom %.2s.%.2s.%.4s, %s",
                static_cast<long>(count.number), count.stichtag + 8, count.stichtag + 5,
                count.stichtag, area_text(count).c_str());
  screen_line(3, text);
}

// Writes no count until count_begin at the end, so Esc at an earlier question leaves the journal
// without a new one. The Stichtag, area and counter are gathered in `count` on the way.
void begin_count_dialog(const char* title) {
  clear_with_title(title);
  help_index = help_editing;
  StockFiles files;
  if (!files.open()) return;
  Status read = count_check_tables(files.journal);
  bool open = false;
  if (read.ok())
    read = stock_counts(files.journal, stock_settings.shop, [&](const StockCount& c) {
      open = !c.closed;
      return true;
    });
  if (!read.ok()) {
    show_message(read.text().c_str());
    return;
  }
  // One count may be open at a time: open_count looks at the last one, so an older open count
  // would be out of reach.
  if (open) {
    show_message("Eine Inventur ist noch offen: erst buchen");
    return;
  }
  DosDate day{};
  if (!input_date("Stichtag: ", 3, 1, day)) return;
  StockCount count{};
  count.shop = stock_settings.shop;
  char stichtag[16];
  // Year first with leading zeros: show_count, difference_list_dialog and book_count cut the day,
  // month and year out by position.
  std::snprintf(stichtag, sizeof stichtag, "%04d-%02d-%02d", day.year, day.month, day.day);
  copy_cut(count.stichtag, stichtag, count_day_size - 1);
  int area = choice_line(1, 5, 1, "Bereich: ", area_choices, finish_keep, 4);
  if (area == 4 || area <= no_entry) return;
  // The choice less one is stored, so the order of area_choices has to match the values of
  // CountArea that area_text compares with.
  count.area = static_cast<std::int16_t>(area - 1);
  // All articles need no key, so area_key stays 0 for them. A goods group has up to 4 digits and a
  // supplier up to 6.
  if (area > 1) {
    edit_shared(area == 2 ? "Warengruppe: " : "Lieferant: ", "", 7, 1, input_after_label,
                area == 2 ? 4 : 6, FieldKind::digits);
    if (key_char == keys::esc.ch) return;
    count.area_key = static_cast<std::int32_t>(std::atol(shared_field.text));
  }
  edit_shared("Gezählt von: "_cp, "", 9, 1, input_after_label, count_counter_size - 1,
              FieldKind::text);
  if (key_char == keys::esc.ch) return;
  copy_cut(count.counter, shared_field.text, count_counter_size - 1);
  journal_stamp_now(count.begun_at);
  // Number and snapshot are not set in this dialog; the message below reads them from `count`
  // after this call.
  if (Status begun = count_begin(files.journal, count); !begun.ok()) {
    show_message(begun.text().c_str());
    return;
  }
  char text[80];
  std::snprintf(text, sizeof text, "Inventur %ld begonnen (Stand: Lagerbewegung %lld)",
                static_cast<long>(count.number), static_cast<long long>(count.snapshot));
  show_message(text);
}

// Reads the stock before asking for the output channel and keeps the articles of the count's area.
// The lines are held in memory, so files and journal are closed before the report, which can wait
// for keys.
void count_sheet_dialog(const char* title) {
  clear_with_title(title);
  help_index = 0;
  StockFiles files;
  if (!files.open()) return;
  StockCount count{};
  if (!open_count(files.journal, count)) return;
  show_count(count);
  YesNo blind = ask_yes_no(YesNo::no, 5, 1, "Blindliste (ohne Buchbestand) ", finish_keep);
  // Esc gives neither answer and leaves the dialog; a plain no prints the book stock on the
  // sheets.
  if (blind != YesNo::yes && blind != YesNo::no) return;
  std::vector<StockLine> all, lines;
  if (Status read = collect_stock(StockSelection::all, all); !read.ok()) {
    show_message(read.text().c_str());
    return;
  }
  for (const StockLine& line : all)
    if (in_count_area(count, line)) lines.push_back(line);
  close_article_files();
  journal_close(files.journal);
  clear_with_title(title);
  bool printer = false;
  if (!begin_report(printer)) return;
  bool going = true;
  bool first = true;
  for (const std::vector<std::string>& sheet :
       count_sheets(count, shop_settings.address[0], blind == YesNo::yes, lines)) {
    if (!going) break;
    // Each sheet after the first starts on a new printed page; on the screen they follow one
    // another.
    if (!first && printer) output_to_page_end();
    first = false;
    for (const std::string& line : sheet)
      if (going) going = out_line(line);
  }
  finish_report(printer);
}

// Each entry is written to the journal as soon as its quantity is typed, so leaving with Esc loses
// nothing entered before. The running number counts the entries of this session, not the articles.
void count_entry_dialog(const char* title) {
  clear_with_title(title);
  help_index = help_editing;
  StockFiles files;
  if (!files.open()) return;
  StockCount count{};
  if (!open_count(files.journal, count)) return;
  show_count(count);
  // Preset with the name given when the count began; another counter can put in their own, which
  // then goes into each entry of this session.
  edit_shared("Zähler: "_cp, count.counter, 4, 1, input_after_label, count_counter_size - 1,
              FieldKind::text);
  if (key_char == keys::esc.ch) return;
  char counter[count_counter_size];
  copy_cut(counter, shared_field.text, count_counter_size - 1);
  print_at(5, 1, "Nr. Artikel-Nr.    Bezeichnung                  Menge");
  for (int number = 1;; ++number) {
    int screen_row = table_top + (number - 1) % table_rows;
    if (number > 1 && (number - 1) % table_rows == 0) clear_rows(table_top, table_top + table_rows);
    char text[80];
    std::snprintf(text, sizeof text, "%2d", number);
    print_at(screen_row, column_number, text);
    if (!input_known_article(screen_row, column_article, false)) return;
    StockCountEntry entry{};
    entry.shop = count.shop;
    entry.count_number = count.number;
    entry.record_number = search_cursor.record_number;
    copy_cut(entry.article_number, shared_field.text, article_number_length);
    ArticleRecord article{};
    if (Status read = read_article(entry.record_number, article); !read.ok()) {
      show_message(read.text().c_str());
      return;
    }
    print_at(screen_row, column_description, article.description);
    std::int64_t before = 0;
    bool counted = false;
    // Walks the entries of the whole count, so quantities from earlier sessions are in the sum
    // too.
    Status read = count_entries(files.journal, count.shop, count.number,
                                [&](const StockCountEntry& e) {
                                  if (e.record_number == entry.record_number) {
                                    before += e.quantity;
                                    counted = true;
                                  }
                                  return true;
                                });
    if (!read.ok()) {
      show_message(read.text().c_str());
      return;
    }
    if (counted) {
      std::snprintf(text, sizeof text, "Schon gezählt: %s. Hinzuzählen "_cp,
                    quantity_text(before).c_str());
      if (ask_yes_no(YesNo::yes, question_row, 1, text, finish_erase) != YesNo::yes) {
        // Undoes the loop's increment, so the next article gets this number and row: a refusal at
        // 5 asks 5 again.
        --number;
        clear_rows(screen_row, screen_row);
        continue;
      }
    }
    // 0 is allowed: it says the article was counted and none was there, while an article without
    // an entry is left out of the figures.
    if (!input_quantity(screen_row, column_quantity, false, true, entry.quantity)) return;
    std::strcpy(entry.counter, counter);
    journal_stamp_now(entry.entered_at);
    if (Status added = count_add_entry(files.journal, entry); !added.ok()) {
      show_message(added.text().c_str());
      return;
    }
    print_right_at(screen_row, column_quantity, quantity_text(entry.quantity).c_str(), 12);
  }
}

void difference_list_dialog(const char* title) {
  clear_with_title(title);
  help_index = 0;
  StockFiles files;
  if (!files.open()) return;
  StockCount count{};
  if (!open_count(files.journal, count)) return;
  std::vector<CountLine> lines;
  if (Status read = count_lines(files.journal, count, lines); !read.ok()) {
    show_message(read.text().c_str());
    return;
  }
  clear_with_title(title);
  bool printer = false;
  if (!begin_report(printer)) return;
  char line[120];
  std::snprintf(line, sizeof line, "Differenzliste Inventur %ld vom %.2s.%.2s.%.4s, %s",
                static_cast<long>(count.number), count.stichtag + 8, count.stichtag + 5,
                count.stichtag, area_text(count).c_str());
  bool going = out_line(line) && out_line("");
  if (going)
    going = out_line("Artikel-Nr.       Buchbestand        Gezählt      Differenz         Wert"_cp);
  std::int64_t total = 0;
  for (const CountLine& l : lines) {
    if (!going) break;
    total += l.figures.value;
    std::snprintf(line, sizeof line, "%-13s %15s %14s %14s %12s", l.article_number,
                  quantity_text(l.figures.book).c_str(), quantity_text(l.figures.counted).c_str(),
                  quantity_text(l.figures.difference).c_str(), amount_text(l.figures.value).text);
    going = out_line(line);
  }
  if (going) {
    std::snprintf(line, sizeof line, "%-58s %12s", "Summe", amount_text(total).text);
    going = out_line("") && out_line(line);
  }
  finish_report(printer);
}

// The figures worked out here serve the question. book_count works them out again, and the closing
// message gives its number of booked differences.
void book_count_dialog(const char* title) {
  clear_with_title(title);
  help_index = 0;
  StockFiles files;
  if (!files.open()) return;
  StockCount count{};
  if (!open_count(files.journal, count)) return;
  show_count(count);
  std::vector<CountLine> lines;
  if (Status read = count_lines(files.journal, count, lines); !read.ok()) {
    show_message(read.text().c_str());
    return;
  }
  long differing = 0;
  for (const CountLine& l : lines)
    if (l.figures.difference != 0) ++differing;
  char text[80];
  std::snprintf(text, sizeof text, "%ld Artikel gezählt, %ld mit Differenz"_cp,
                static_cast<long>(lines.size()), differing);
  screen_line(5, text);
  if (ask_yes_no(YesNo::no, 7, 1, "Inventur buchen ", finish_keep) != YesNo::yes) return;
  long differences = 0;
  if (Status booked = book_count(files.journal, count, differences); !booked.ok()) {
    show_message(booked.text().c_str());
    return;
  }
  std::snprintf(text, sizeof text, "Inventur %ld gebucht: %ld Inventurdifferenz(en)",
                static_cast<long>(count.number), differences);
  show_message(text);
}

constexpr int count_menu_count = 6;
constexpr int count_entry_back = 6;
const char* const count_menu_entries[count_menu_count] = {
    "1  Inventur beginnen", "2  Zählliste drucken"_cp, "3  Zählmengen erfassen"_cp,
    "4  Differenzliste",    "5  Inventur buchen",      "E  Zurück"_cp,
};
// Position k belongs to menu entry k + 1. The last menu entry has no function, so the table is one
// shorter than count_menu_entries; a new dialog must go into both at the same place.
void (*const count_functions[count_menu_count - 1])(const char* title) = {
    begin_count_dialog,     count_sheet_dialog, count_entry_dialog,
    difference_list_dialog, book_count_dialog,
};

}  // namespace

// Takes the head data of a delivery, then its rows, and books them together in one book_movements
// call. No row is booked before the user confirms with ok, so each earlier return drops the
// delivery.
void goods_in_dialog(const char* title) {
  clear_with_title(title);
  help_index = help_editing;
  StockFiles files;
  if (!files.open()) return;
  edit_shared("Lieferant: ", "", 3, 1, input_after_label, 6, FieldKind::digits);
  if (key_char == keys::esc.ch) return;
  char supplier[8];
  copy_cut(supplier, shared_field.text, 6);
  edit_shared("Lieferschein: ", "", 3, 20, input_after_label, 20, FieldKind::text);
  if (key_char == keys::esc.ch) return;
  char note[21];
  copy_cut(note, shared_field.text, 20);
  DosDate delivered{};
  if (!input_date("Datum: ", 3, 58, delivered)) return;
  char shown_date[display_date_size];
  display_date_text(delivered.day, delivered.month, delivered.year, shown_date);
  print_at(5, 1, "Nr. Artikel-Nr.    Bezeichnung                  Menge   EK-Preis          Wert");

  std::vector<DeliveryRow> rows;
  for (;;) {
    rows.clear();
    clear_rows(table_top, question_row);
    // At max_delivery_rows the loop ends by itself and goes straight to the confirmation. An empty
    // number or Esc in a row ends it sooner.
    while (static_cast<int>(rows.size()) < max_delivery_rows) {
      DeliveryRow row{};
      if (!enter_delivery_row(static_cast<int>(rows.size()) + 1, row)) break;
      rows.push_back(row);
    }
    if (rows.empty()) return;
    // Ok goes on to the booking, cancel drops the rows, and any other answer clears the table and
    // starts again at row 1.
    InputAnswer answer = ask_ok_repeat_cancel(InputAnswer::ok, question_row, 1, finish_erase);
    if (answer == InputAnswer::cancel) return;
    if (answer == InputAnswer::ok) break;
    clear_rows(table_top, question_row);
  }
  std::vector<StockBooking> bookings;
  for (const DeliveryRow& row : rows) {
    StockBooking b{};
    b.record_number = row.record_number;
    copy_cut(b.article_number, row.article_number, article_number_length);
    b.kind = MovementKind::goods_in;
    b.quantity = row.quantity;
    b.price = row.price;
    b.supplier = parse_decimal(supplier);
    // Note 4711 of supplier 12 gives a document that begins with "4711/" and ends in "/L12",
    // unless it is cut to the field.
    std::string document = std::string(note) + "/" + shown_date + "/L" + supplier;
    copy_cut(b.document, document.c_str(), stock_document_size - 1);
    bookings.push_back(b);
  }
  std::vector<StockMovement> booked;
  if (Status result = book_movements(files.journal, bookings, booked); !result.ok()) {
    show_message(result.text().c_str());
    // After an error the dialog goes on to the receipt list when `booked` holds movements and ends
    // when it is empty.
    if (booked.empty()) return;
  }
  close_article_files();
  screen_line(21, "Wareneingang gebucht: " + std::to_string(rows.size()) + " Position(en)");
  if (ask_yes_no(YesNo::yes, question_row, 1, "Empfangsliste ausgeben ", finish_erase) ==
      YesNo::yes) {
    clear_with_title(title);
    print_receipt_list(supplier, note, shown_date, rows);
  }
}

// Works in two stages, the transfer program and then take_over_sales on the journal. A transfer
// that fails is shown on row 3 and does not stop the second stage.
void take_over_dialog(const char* title) {
  clear_with_title(title);
  help_index = 0;
  // VONRUMO's transfer first, so that the sales of the day files are in the journal; what it
  // could not take stays for its own next run, and the journal is taken over as it stands.
  screen_line(3, "Datenübertragung läuft ..."_cp);
  platform_present();
  const char* args[] = {"VONRUMO.EXE", "/A"};
  Result<ProgramRun> transfer = run_program("VONRUMO.EXE", args);
  if (!transfer.ok())
    screen_line(3, "Datenübertragung: "_cp + transfer.status().text());
  else
    screen_line(3, last_output_line(transfer.value().output));
  // Opened after the program has ended, so that it does not run while this dialog holds the
  // journal and the article files.
  StockFiles files;
  if (!files.open()) return;
  screen_line(5, "Verkäufe werden übernommen ..."_cp);
  platform_present();
  TakeOver result;
  Status done = take_over_sales(files.journal, result);
  char line[120];
  std::snprintf(line, sizeof line,
                "Übernommen: %ld Position(en), schon im Bestand: %ld, ohne Artikel: %ld"_cp,
                result.booked, result.already, static_cast<long>(result.without_article.size()));
  screen_line(5, line);
  int row = 7;
  for (const std::string& text : result.without_article) {
    // Rows 7 to 20 hold 14 names; a fifteenth puts "..." on row 21 and ends the list.
    if (row > 20) {
      screen_line(row, "...");
      break;
    }
    screen_line(row++, text + " ohne Artikel");
  }
  if (!done.ok()) show_message(done.text().c_str());
  wait_any_key(question_row, 1);
}

// Books one movement by hand. The kind is chosen first because it decides whether the quantity may
// be typed with a sign.
void movement_dialog(const char* title) {
  clear_with_title(title);
  help_index = help_editing;
  StockFiles files;
  if (!files.open()) return;
  ChosenArticle chosen;
  if (!choose_article(chosen)) return;
  StockBooking b{};
  b.record_number = chosen.record_number;
  copy_cut(b.article_number, chosen.article_number, article_number_length);
  const int count = hand_kind_count();
  const char* names[movement_kind_count];
  for (int k = 0; k < count; ++k) names[k] = hand_kinds[k]->name;
  int kind_entry = choice_line(1, 6, 1,
                               "Art: ", MenuEntries(names, static_cast<std::size_t>(count)),
                               finish_keep, no_escape_choice);
  const MovementKindInfo& kind = *hand_kinds[kind_entry - 1];
  b.kind = kind.kind;
  print_at(8, 1, "Menge: ");
  std::int64_t entered = 0;
  // A sign may be typed just for kinds that go either way. For the others the user types a plain
  // amount and signed_quantity gives it the kind's direction.
  if (!input_quantity(8, 8, kind.sign == MovementSign::either, false, entered)) return;
  b.quantity = signed_quantity(kind.kind, entered);
  for (;;) {
    edit_shared("Grund: ", "", 10, 1, input_after_label, stock_reason_size - 1, FieldKind::text);
    if (key_char == keys::esc.ch) return;
    // An entry of blanks has length 0 after trimming and is asked again, so a hand movement has a
    // reason, which its line on the stock card shows.
    if (trimmed_length(shared_field.text) > 0) break;
    show_message("Bitte einen Grund eingeben");
  }
  copy_cut(b.reason, shared_field.text, stock_reason_size - 1);
  copy_cut(b.document, "Hand", stock_document_size - 1);
  if (ask_input_correct(12, 1, YesNo::yes, finish_keep) != YesNo::yes) return;
  std::vector<StockMovement> booked;
  if (Status result = book_movements(files.journal, {b}, booked); !result.ok()) {
    show_message(result.text().c_str());
    return;
  }
  // One booking went in, so the first movement is the one just written and carries the new stock.
  screen_line(14, "Gebucht. Bestand danach: " + quantity_text(booked.front().stock_after));
  wait_any_key(question_row, 1);
}

// Asks for the selection before opening the files and closes them before the output. The CSV file
// is written from the same `lines` as the list, and holds all of them even when Esc cut the list
// short.
void stock_list_dialog(const char* title) {
  clear_with_title(title);
  help_index = 0;
  int choice = choice_line(1, 3, 1, "Artikel: ", selection_choices, finish_keep, 4);
  if (choice == 4) return;
  StockSelection selection = choice == 1   ? StockSelection::with_data
                             : choice == 2 ? StockSelection::all
                                           : StockSelection::negative;
  StockFiles files;
  if (!files.open()) return;
  std::vector<StockLine> lines;
  if (Status read = collect_stock(selection, lines); !read.ok()) {
    show_message(read.text().c_str());
    return;
  }
  close_article_files();
  journal_close(files.journal);
  clear_with_title(title);
  bool printer = false;
  if (!begin_report(printer)) return;
  static_cast<void>(stock_list(lines, out_line));  // stopped by Esc: the report ends there
  finish_report(printer);
  clear_with_title(title);
  if (ask_yes_no(YesNo::no, 3, 1, "Als CSV-Datei schreiben ", finish_erase) != YesNo::yes) return;
  DosDate today = clock_date();
  char name[stock_csv_name_size];
  stock_csv_name(today.day, today.month, today.year, name);
  char path[data_path_size];
  make_data_path(path, sizeof path, name);
  if (Status written = write_stock_csv(lines, path); !written.ok()) {
    show_message(written.text().c_str());
    return;
  }
  screen_line(5, std::string("Geschrieben: ") + path);
  wait_any_key(question_row, 1);
}

// Articles without stock data can be left out at the reading, because order_proposal passes over
// them.
void order_dialog(const char* title) {
  clear_with_title(title);
  help_index = 0;
  StockFiles files;
  if (!files.open()) return;
  std::vector<StockLine> lines;
  if (Status read = collect_stock(StockSelection::with_data, lines); !read.ok()) {
    show_message(read.text().c_str());
    return;
  }
  close_article_files();
  std::vector<OrderLine> orders = order_proposal(lines);
  bool printer = false;
  if (!begin_report(printer)) return;
  bool going = out_line(order_head());
  for (std::size_t k = 0; k < orders.size() && going; ++k) {
    if (k == 0 || orders[k].article.extension.supplier != orders[k - 1].article.extension.supplier)
      going = out_line("") && out_line(order_supplier_line(orders[k].article.extension.supplier));
    if (going) going = out_line(order_line(orders[k]));
  }
  if (going && orders.empty()) going = out_line("Nichts zu bestellen");
  finish_report(printer);
}

void stock_card_dialog(const char* title) {
  clear_with_title(title);
  help_index = help_editing;
  StockFiles files;
  if (!files.open()) return;
  ChosenArticle chosen;
  if (!choose_article(chosen)) return;
  const std::int32_t record = chosen.record_number;
  const char* number = chosen.article_number;
  const ArticleRecord& article = chosen.article;
  // `chosen` is a copy, so the article files can be closed while number and description are still
  // used. The journal stays open for the movements.
  close_article_files();
  DosDate until{};
  bool dated = false;
  for (;;) {
    edit_shared("Bestand am (TTMMJJ, leer: heute): ", "", 5, 1, input_after_label, 6,
                FieldKind::digits);
    if (key_char == keys::esc.ch) return;
    // No date: `dated` stays false and the closing line with the stock of a day is left out.
    if (shared_field.text[0] == 0) break;
    if (date_of(shared_field.text, until)) {
      dated = true;
      break;
    }
    show_message("Kein gültiges Datum (TTMMJJ)"_cp);
  }
  std::vector<StockMovement> movements;
  Status read = stock_movements(files.journal, stock_settings.shop, record,
                                [&](const StockMovement& m, bool) {
                                  movements.push_back(m);
                                  return true;
                                });
  if (!read.ok()) {
    show_message(read.text().c_str());
    return;
  }
  clear_with_title(title);
  bool printer = false;
  if (!begin_report(printer)) return;
  bool going = out_line(std::string("Lagerkarte ") + number + "  " + article.description) &&
               out_line("") && out_line(card_head());
  std::int64_t at_date = 0;
  char limit[11] = {};
  if (dated)
    std::snprintf(limit, sizeof limit, "%04d-%02d-%02d", until.year, until.month, until.day);
  for (const StockMovement& m : movements) {
    // The first ten characters, year first, compare like dates, so a movement at any hour of the
    // day itself counts. The last match in the order read stays: with limit 2026-12-31 one of that
    // day counts and one of 2027-01-02 does not. With no movement up to the day the stock is 0.
    if (dated && std::strncmp(m.booked_at, limit, 10) <= 0) at_date = m.stock_after;
    if (going) going = out_line(card_line(m));
  }
  if (going && movements.empty()) going = out_line("Keine Lagerbewegungen");
  if (going && dated) {
    char shown[display_date_size];
    display_date_text(until.day, until.month, until.year, shown);
    going = out_line("") &&
            out_line(std::string("Bestand am ") + shown + ": " + quantity_text(at_date));
  }
  finish_report(printer);
}

// Edits a copy of the extension and writes it in one go after the save question, so leaving
// earlier changes nothing. Stock and average are not asked and go back with the rest.
void stock_data_dialog(const char* title) {
  clear_with_title(title);
  help_index = help_editing;
  StockFiles files;
  if (!files.open()) return;
  ChosenArticle chosen;
  if (!choose_article(chosen)) return;
  const std::int32_t record = chosen.record_number;
  StockExtension e = chosen.extension.present ? chosen.extension : fresh_extension();
  char unit[stock_unit_length + 1];
  copy_cut(unit, e.unit, stock_unit_length);
  unit[trimmed_length(unit)] = 0;
  edit_shared("Einheit: ", unit, 6, 1, 20, stock_unit_length, FieldKind::text);
  if (key_char == keys::esc.ch) return;
  copy_cut(e.unit, shared_field.text, stock_unit_length);
  struct Figure {
    const char* label;
    std::int32_t* value;
  };
  for (Figure f : {Figure{"Mindestbestand: ", &e.minimum}, Figure{"Sollbestand: ", &e.target}}) {
    int row = f.value == &e.minimum ? 8 : 10;
    print_at(row, 1, f.label);
    print_at(row, 20, quantity_text(*f.value).c_str());
    std::int64_t entered = 0;
    if (!input_quantity(row, 20, false, true, entered)) return;
    // The field has 32 bits and the entry 64; a larger one would be changed by the cast below.
    // 2147483.647 is the largest quantity that fits.
    if (entered > INT32_MAX) {
      show_message("Menge zu groß"_cp);
      return;
    }
    *f.value = static_cast<std::int32_t>(entered);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(e.supplier));
  edit_shared("Lieferant: ", text, 12, 1, 20, 6, FieldKind::digits);
  if (key_char == keys::esc.ch) return;
  e.supplier = parse_decimal(shared_field.text);
  std::snprintf(text, sizeof text, "%d", e.goods_group);
  edit_shared("Warengruppe: ", text, 14, 1, 20, 4, FieldKind::digits);
  if (key_char == keys::esc.ch) return;
  // Four digits reach 9999 at most, which fits the 16 bits of the field.
  e.goods_group = static_cast<std::int16_t>(parse_decimal(shared_field.text));
  if (ask_save(SaveAnswer::save, 16, 1, finish_keep) != SaveAnswer::save) return;
  if (Status written = write_stock_extension(record, e); !written.ok()) {
    show_message(written.text().c_str());
    return;
  }
  screen_line(18, "Lagerdaten gespeichert");
  wait_any_key(question_row, 1);
}

// Makes two checks: the movements' chain, then the stored extensions against those computed from
// the movements. Opening the files has already caught the extensions up, so mere lag does not show
// as a difference.
void stock_check_dialog(const char* title) {
  clear_with_title(title);
  help_index = 0;
  StockFiles files;
  if (!files.open()) return;
  JournalVerification chain;
  Status result = stock_verify(files.journal, stock_settings.shop, chain);
  std::vector<StockDifference> differences;
  long checked = 0;
  if (result.ok()) result = compare_extensions(files.journal, differences, checked);
  if (!result.ok()) {
    show_message(result.text().c_str());
    return;
  }
  start_screen_page();
  char line[160];
  std::snprintf(line, sizeof line, "Lagerbewegungen: %ld, Kette %s",
                static_cast<long>(chain.receipts),
                chain.intact ? "unversehrt" : "NICHT unversehrt");
  bool going = out_line(line);
  for (const JournalFinding& f : chain.findings) {
    if (!going) break;
    std::snprintf(line, sizeof line, "  Bewegung %lld: %s", static_cast<long long>(f.sequence),
                  f.kind == JournalFindingKind::changed   ? "verändert"_cp
                  : f.kind == JournalFindingKind::deleted ? "fehlt"
                                                          : "eingefügt"_cp);
    going = out_line(line);
  }
  std::snprintf(line, sizeof line, "Artikel geprüft: %ld, Abweichungen: %ld"_cp, checked,
                static_cast<long>(differences.size()));
  if (going) going = out_line(line);
  for (const StockDifference& d : differences) {
    if (!going) break;
    std::snprintf(line, sizeof line, "  %-13s Bestand %s statt %s, Bewegung %lu statt %lu",
                  d.article_number, quantity_text(d.stored.stock).c_str(),
                  quantity_text(d.computed.stock).c_str(),
                  static_cast<unsigned long>(d.stored.last_movement),
                  static_cast<unsigned long>(d.computed.last_movement));
    going = out_line(line);
  }
  wait_at_screen_report_end();
  select_screen_output(true);
  // Rebuilding is offered when some extension differs; a broken chain by itself ends here.
  if (differences.empty()) return;
  draw_title(1, title);
  if (ask_yes_no(YesNo::no, 3, 1, "Bestände aus den Bewegungen neu aufbauen "_cp, finish_keep) !=
      YesNo::yes)
    return;
  if (Status written = rebuild_extensions(differences); !written.ok()) {
    show_message(written.text().c_str());
    return;
  }
  screen_line(5, std::to_string(differences.size()) + " Artikel neu aufgebaut");
  wait_any_key(question_row, 1);
}

void count_dialog(const char* title) {
  // Keeps the last choice, so the menu comes back with it selected after a dialog.
  int entry = 1;
  for (;;) {
    select_screen_output(false);
    int chosen = vertical_menu(entry, menu_first_row, menu_column, menu_step, title,
                               count_menu_entries, MenuEscape::to_last_entry);
    if (chosen <= no_entry) continue;
    // Esc ends here too, since to_last_entry turns it into the last entry, the way back.
    if (chosen == count_entry_back) return;
    entry = chosen;
    // Adding 3 skips the digit and the two blanks: "4  Differenzliste" becomes the title
    // "Differenzliste".
    count_functions[chosen - 1](entry_text(count_menu_entries, chosen) + 3);
  }
}

}  // namespace kasse::zep
