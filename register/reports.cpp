#include "register/reports.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "config/device_record.h"
#include "config/path_settings.h"
#include "config/vat_table.h"
#include "daybook/day_file.h"
#include "daybook/day_totals.h"
#include "daybook/line_table.h"
#include "fiscal/fiscal_records.h"
#include "fiscal/fiscal_settings.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "register/business_date.h"
#include "register/fiscal_till.h"
#include "register/sale_window.h"
#include "reports/day_file_prompt.h"
#include "reports/output_channel.h"
#include "reports/totals_layout.h"
#include "toolkit/date_time.h"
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
using namespace daybook;
using namespace reports;

int report_menu_entry = 1;

namespace {

constexpr int report_count = 2;
constexpr int report_receipts = 1, report_totals = 2;
// Every entry that is not the receipts is the totals, the last one.
static_assert(report_totals == report_count);
const char* const report_entries[report_count] = {
    "1  Bon aus Tages-Datei",
    "2  Gesamtwerte aus Tages-Datei",
};
// In the legal mode the Ausfallprotokoll of the signing device follows.
constexpr int report_outages = 3;
const char* const legal_report_entries[] = {
    "1  Bon aus Tages-Datei",
    "2  Gesamtwerte aus Tages-Datei",
    "3  TSE-Ausfallprotokoll",
};

MenuEntries report_menu_entries() {
  if (fiscal::legal_mode_on()) return legal_report_entries;
  return report_entries;
}

constexpr int title_size = 96;

// Where the questions of the reports stand.
constexpr int day_file_row = 3;
constexpr int receipt_number_row = 5, receipt_number_column = 30;
constexpr int receipt_channel_row = 7, totals_channel_row = 5;

bool on_printer() { return current_stream == OutputStream::printer; }

// ---- "1  Bon aus Tages-Datei" ----

// The head of a page: day file, business date, time, and the column header.
void write_receipt_page_head(LineStyle style) {
  char now[display_time_size];
  clock_time_text(now);
  output_blanks(-1);
  output_formatted("Datei: %s    Datum: %s    Zeit: %s", day_file.name, business_date_display, now);
  output_new_lines(2);
  show_column_header(0, style);
  output_new_lines(1);
}

// The line under the positions of a receipt. False when its end sum does not fit (the result
// message has been shown).
bool write_receipt_line() {
  const ReceiptHeader& header = receipt_header;
  AmountText end_sum = {""};
  if (header.discount != 0) {
    std::int32_t sum = add_guarded(header.sum, header.discount);
    if (result_overflow) return false;
    end_sum = amount_text(sum);
  }
  char time[display_time_size];
  format_time(header.time, time);
  output_blanks(-1);
  if (on_printer()) output_control(control_condensed_on);
  output_formatted("%s %-20s   %8s %12s  Ges-Sum: %12s  %c %2d", "Zeit:", time,
                   header.discount != 0 ? "End-Sum:" : "", end_sum.text,
                   amount_text(header.sum).text, header.payment_kind == payment_cash ? 'B' : 'S',
                   header.reserved);
  if (on_printer()) output_control(control_condensed_off);
  output_new_lines(2);
  return true;
}

// In the legal mode the copy of a receipt names its record: "Kopie", its number and times, and
// the receipt a Storno cancels. A receipt without a record (booked before the mode) has no line.
void write_record_line(const fiscal::FiscalLog& log, long slot) {
  const fiscal::Transaction* record = log.booked_receipt_at(day_file.name,
                                                            static_cast<std::int32_t>(slot),
                                                            fiscal::receipt_digest(receipt_header,
                                                                                   &line_table[1]));
  if (record == nullptr) return;
  output_blanks(-1);
  if (on_printer()) output_control(control_condensed_on);
  output_formatted("Kopie  Bon-Nr. %ld  Beginn %s  Ende %s", static_cast<long>(record->number),
                   fiscal_time_text(record->start).text, fiscal_time_text(record->end).text);
  if (record->kind == fiscal::Kind::storno)
    output_formatted("  Storno zu Bon-Nr. %ld", static_cast<long>(record->reference));
  if (on_printer()) output_control(control_condensed_off);
  output_new_lines(1);
}

// Steps from slot 1 over the receipts before receipt n: the slot of receipt n, or 0 after a
// read error (shown).
long slot_of_receipt(int n) {
  DayBlockReader reader(day_file.file);
  long slot = 1;
  for (int r = 1; r < n; ++r) {
    if (Status read = read_receipt(reader, slot); !read.ok()) {
      show_message(read.text().c_str());
      return 0;
    }
    slot += receipt_header.position_count + 1;
  }
  return slot;
}

// "Welchen Bon (0=Alle) " with the range 0 to the receipt count: the number, or -1 after Esc.
int ask_receipt_number(int count) {
  char range[32];
  format_range(0, count, range);
  int width = static_cast<int>(std::strlen(range)) - 4;  // the digits of the count
  // The label grows with the range: from 100 receipts on the input moves right of it.
  int label_end = static_cast<int>(std::strlen("Welchen Bon (0=Alle) ") + std::strlen(range)) + 1;
  int column = label_end + 2 > receipt_number_column ? label_end + 2 : receipt_number_column;
  set_shared_field("Welchen Bon (0=Alle) ", "0", receipt_number_row, 1, column, width,
                   FieldKind::digits);
  if (input_in_range(shared_field, 0, count) == 1) return -1;
  return static_cast<int>(parse_decimal(shared_field.text));
}

// True when the report went to the printer.
bool receipt_report() {
  int count = day_file.header.receipt_count > 0 ? day_file.header.receipt_count : 0;
  int n = ask_receipt_number(count);
  if (n < 0) return false;
  int first = 1, last = count;
  long slot = 1;
  if (n > 0) {
    first = last = n;
    slot = slot_of_receipt(n);
    if (slot == 0) return false;
  }
  if (ask_output_channel(receipt_channel_row, 1, channel_screen, finish_keep, true) != YesNo::yes)
    return false;
  // A file without receipts writes nothing, not even an empty sheet.
  if (first > last) return false;
  LineStyle style = on_printer() ? LineStyle::report_condensed : LineStyle::report;
  fiscal::FiscalLog log;
  if (fiscal::legal_mode_on()) {
    Result<fiscal::FiscalLog> read = fiscal::read_fiscal_log(path_settings.data_directory);
    // Without its records the copies go out as before the mode: the missing lines show it.
    if (read.ok())
      log = std::move(read.value());
    else
      show_message(read.status().text().c_str());
  }

  for (int r = first; r <= last; ++r) {
    if (Status read = read_receipt(slot); !read.ok()) {
      show_message(read.text().c_str());
      return on_printer();
    }
    if (!on_printer()) start_screen_page();
    if (r == first || !on_printer()) write_receipt_page_head(style);
    write_record_line(log, slot);
    int positions = receipt_header.position_count;
    for (int i = 1; i <= positions; ++i) {
      show_line(0, i, 1, style);
      if (key_char == keys::esc.ch) {
        if (on_printer())
          wait_any_key_more(25, 1);
        else
          wait_at_screen_report_end();
        feed_to_sheet_end();
        return on_printer();
      }
    }
    if (!write_receipt_line()) return on_printer();
    wait_at_screen_report_end();
    if (key_char == keys::esc.ch) break;
    slot += positions + 1;
  }
  feed_to_sheet_end();
  return on_printer();
}

// ---- "2  Gesamtwerte aus Tages-Datei" ----

// True when the report went to the printer.
bool totals_report() {
  if (ask_output_channel(totals_channel_row, 1, channel_screen, finish_keep, true) != YesNo::yes)
    return false;
  DayTotals totals;
  // A sum beyond what its column holds is refused without a word, as a guarded addition is.
  Status result = total_day_file(totals, vat_table);
  if (!result.ok() && result.code() != totals_overflow) show_message(result.text().c_str());
  if (!result.ok()) return false;
  if (!on_printer()) start_screen_page();
  char now[display_time_size];
  clock_time_text(now);
  if (!write_day_totals({day_file.name, business_date_display, now}, day_file.header, totals,
                        vat_table))
    return on_printer();
  wait_at_screen_report_end();
  feed_to_sheet_end();
  return on_printer();
}

// ---- "3  TSE-Ausfallprotokoll" (legal mode) ----

// Every TSE-Ausfall of FISKAL.DAT: its start, end (or that it lasts) and reason, and how many
// transactions went unsigned. True when the report went to the printer.
bool outage_report() {
  if (ask_output_channel(totals_channel_row, 1, channel_screen, finish_keep, true) != YesNo::yes)
    return false;
  Result<fiscal::FiscalLog> log = fiscal::read_fiscal_log(path_settings.data_directory);
  if (!log.ok()) {
    show_message(log.status().text().c_str());
    return false;
  }
  if (!on_printer()) start_screen_page();
  auto line = [](const char* text) {
    output_blanks(-1);
    output_text(text, true);
    output_new_lines(1);
  };
  line("TSE-Ausfallprotokoll");
  line("");
  const std::vector<fiscal::Outage>& outages = log.value().outages;
  if (outages.empty()) line("Keine Ausfälle"_cp);
  char text[128];
  for (const fiscal::Outage& o : outages) {
    std::snprintf(text, sizeof text, "Beginn %s", fiscal_time_text(o.start).text);
    line(text);
    if (o.ended)
      std::snprintf(text, sizeof text, "Ende   %s", fiscal_time_text(o.end).text);
    else
      std::snprintf(text, sizeof text, "Ende   (dauert an)");
    line(text);
    std::snprintf(text, sizeof text, "Grund  %.100s", o.reason.c_str());
    line(text);
    std::snprintf(text, sizeof text, "Vorgänge ohne Signatur: %d"_cp, o.transactions);
    line(text);
    line("");
  }
  wait_at_screen_report_end();
  feed_to_sheet_end();
  return on_printer();
}

}  // namespace

void report_menu(const char* title) {
  char screen_title[title_size];
  for (;;) {
    help_index = 0;
    select_screen_output(false);
    int entry = vertical_menu(report_menu_entry, menu_first_row, menu_column, menu_step, title,
                              report_menu_entries(), MenuEscape::leaves);
    if (entry == no_entry) return;
    report_menu_entry = entry;
    copy_cut(screen_title, join_with_dots(title, entry_text(report_menu_entries(), entry) + 3),
             title_size - 1);
    clear_screen();
    draw_title(1, screen_title);
    if (entry == report_outages) {
      end_report(outage_report());
      continue;
    }
    // The receipts of a file cut short are shown up to the cut, then its read error; its
    // totals would leave out what was lost, and are refused.
    DamageTaken taken = entry == report_receipts ? DamageTaken::cut_short : DamageTaken::none;
    if (!ask_day_file(day_file_row, 1, false, taken)) continue;
    bool printed = entry == report_receipts ? receipt_report() : totals_report();
    close_day_file().ignore();  // read only: nothing to put back
    end_report(printed);
  }
}

}  // namespace kasse::rumo
