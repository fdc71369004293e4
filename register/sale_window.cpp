#include "register/sale_window.h"

#include <cstdio>
#include <cstring>

#include "config/device_record.h"
#include "config/shop_settings.h"
#include "daybook/line_table.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "reports/output_channel.h"
#include "toolkit/field_editor.h"
#include "toolkit/numbers.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::rumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace daybook;
using namespace reports;

PositionWindow position_window = {1, 1, window_rows};

namespace {

// Wide enough for the longest text of a 32-bit value with its point and sign.
constexpr int number_text_size = 16;
// A whole line of any style, with room for numbers wider than their columns.
constexpr int line_text_size = 128;

bool on_screen() { return current_record.character_set == charset_screen; }

// Widths of the number columns of a line.
constexpr int quantity_width = 10;
constexpr int price_width = 10;
constexpr int total_width = 12;
constexpr int marker_width = 2;

// A number text that is wider than its column (a foreign file's price, an extreme quantity)
// fills the column with "*" instead of shifting the line: a cut number would show a wrong
// value.
void fit_column(char* text, int width) {
  if (static_cast<int>(std::strlen(text)) <= width) return;
  std::memset(text, '*', static_cast<std::size_t>(width));
  text[width] = '\0';
}

// The text of a number with `decimals`, fitted to its column.
void column_text(char* text, std::int32_t value, int decimals, int zeros, int width) {
  copy_cut(text, format_fixed(value, decimals, zeros), number_text_size - 1);
  fit_column(text, width);
}

// Column header texts of each style, written one after the other.
const char* const header_sale[] = {"Pos Art-Nr",       "(?)     ",
                                   "Menge      ",      "Bezeichnung            Vk-Preis",
                                   "    Ges-Preis MW", nullptr};
const char* const header_articles[] = {"Pos Art-Nr", "(?)     ", "Bezeichnung            Vk-Preis",
                                       " MW", nullptr};
const char* const header_report[] = {
    "Pos Art-Nr",       "        ", "Menge      ", "Bezeichnung            Vk-Preis",
    "    Ges-Preis MW", "  G",      nullptr};
const char* const header_receipt[] = {"Pos ", "Menge      ", "Bezeichnung            Vk-Preis",
                                      "    Ges-Preis MW", nullptr};

const char* const* header_texts(LineStyle style) {
  switch (style) {
    case LineStyle::sale: return header_sale;
    case LineStyle::articles: return header_articles;
    case LineStyle::report:
    case LineStyle::report_condensed: return header_report;
    case LineStyle::receipt: return header_receipt;
  }
  return nullptr;
}

// The start of a line and of a column header: the cursor on the screen, the left margin (the
// receipt goes condensed before it), and condensed print for the condensed report.
void begin_styled_line(int row, LineStyle style) {
  if (on_screen() && row != 0) set_cursor(row, 1);
  if (current_record.left_margin != 0) {
    if (style == LineStyle::receipt) output_control(control_condensed_on);
    output_blanks(-1);
  }
  if (style == LineStyle::report_condensed) output_control(control_condensed_on);
}

// The end: condensed print off for the condensed report and the receipt, then the line end.
void end_styled_line(LineStyle style) {
  if (style == LineStyle::report_condensed || style == LineStyle::receipt)
    output_control(control_condensed_off);
  output_new_lines(1);
}

}  // namespace

void move_current_line(int key_character, int key_scan_code, int last) {
  PositionWindow& w = position_window;
  int movement = key_character == keys::cr.ch ? scan::down : key_character == 0 ? key_scan_code : 0;
  switch (movement) {
    case scan::down:
      if (w.current < last) ++w.current;
      break;
    case scan::up:
      if (w.current > 1) --w.current;
      break;
    case scan::page_up: w.current = 1; break;
    case scan::page_down: {
      int used = last_used_line(last);
      w.current = used != 0 ? used : 1;
      break;
    }
    default: break;
  }
}

void show_line(int row, int i, int zeros, LineStyle style) {
  const LineRecord& line = line_table[i];
  char price[number_text_size], total[number_text_size], quantity[number_text_size];
  column_text(price, line.price, 2, zeros, price_width);
  column_text(total, line.total, 2, zeros, total_width);
  column_text(quantity, line.quantity, shop_settings.decimal_places, zeros, quantity_width);
  char marker[number_text_size];
  std::snprintf(marker, sizeof marker, "%2d", line.booked_marker);
  fit_column(marker, marker_width);
  // A position without a VAT key shows an empty column, not a NUL byte.
  char vat_key = line.vat_key != 0 ? line.vat_key : ' ';
  unsigned index = static_cast<unsigned>(i);

  char text[line_text_size];
  switch (style) {
    case LineStyle::articles:
      std::snprintf(text, sizeof text, "%2u  %-13.13s %-20.20s %10s  %c", index,
                    line.article_number, line.description, price, vat_key);
      break;
    case LineStyle::receipt:
      std::snprintf(text, sizeof text, "%2u  %-10s %-20.20s %10s %12s  %c", index, quantity,
                    line.description, price, total, vat_key);
      break;
    case LineStyle::report:
    case LineStyle::report_condensed:
      std::snprintf(text, sizeof text, "%2u  %-13.13s %-10s %-20.20s %10s %12s  %c %s", index,
                    line.article_number, quantity, line.description, price, total, vat_key, marker);
      break;
    case LineStyle::sale:
      std::snprintf(text, sizeof text, "%2u  %-13.13s %-10s %-20.20s %10s %12s  %c", index,
                    line.article_number, quantity, line.description, price, total, vat_key);
      break;
  }

  // A line redrawn on the screen replaces the whole row: nothing of an earlier one stays.
  if (on_screen() && row != 0) clear_area(row, 1, row, video_columns);
  begin_styled_line(row, style);
  // The rest of the line is digits, points, signs and blanks: converting the whole line for an
  // Epson printer converts exactly the German letters of article number and description, and
  // leaves the record unchanged.
  output_text(text, true);
  end_styled_line(style);
}

void show_line_range(int top_row, int first, int count, LineStyle style) {
  for (int k = 0; k < count; ++k) show_line(top_row + k, first + k, 0, style);
}

void show_column_header(int row, LineStyle style) {
  begin_styled_line(row, style);
  if (const char* const* texts = header_texts(style))
    for (; *texts; ++texts) output_text(*texts, false);
  end_styled_line(style);
}

void centre_position_window() {
  int first = position_window.current - 5;
  if (first < 1) first = 1;
  if (first > window_first_max) first = window_first_max;
  position_window.first_visible = first;
  position_window.last_visible = first + window_rows - 1;
}

void scroll_position_window(int top, int bottom, int zeros, LineStyle style) {
  PositionWindow& w = position_window;
  if (w.current == w.first_visible - 1) {
    scroll_down(top, 1, bottom, 79);
    show_line(top, w.current, zeros, style);
    --w.first_visible;
    --w.last_visible;
  } else if (w.current == w.last_visible + 1) {
    scroll_up(top, 1, bottom, 79);
    show_line(bottom, w.current, zeros, style);
    ++w.first_visible;
    ++w.last_visible;
  } else {
    centre_position_window();
    show_line_range(top, w.first_visible, window_rows, style);
  }
}

void delete_position(int i, LineStyle style) {
  clear_line(i);
  show_line(shared_field.row, i, 0, style);
}

void show_amount_line(int row, int column, const char* label, const char* amount_text) {
  if (on_screen()) {
    if (row != 0) set_cursor(row, column);
  } else {
    output_control(control_condensed_on);
    output_blanks(column + current_record.left_margin);
  }
  // Written without conversion: callers give the Epson form of a label themselves.
  output_formatted("%-17s%4s%12s", label, shop_settings.currency, amount_text);
  output_control(control_condensed_off);
  output_new_lines(1);
}

}  // namespace kasse::rumo
