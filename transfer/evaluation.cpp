/*
 * Runs the two journal dialogs of the screen menu: a totals report for screen or printer, and an
 * export as CSV or DSFinV-K. Both ask for a range first, by business dates and shop or, in the
 * legal mode, by Z numbers of this shop's closings, and only then open the journal for reading.
 * The question functions check what was typed and step back on Esc; the journal, report and export
 * modules do the reading and writing. The last dates typed stay in a file-wide state that the next
 * date range starts from.
 */
#include "transfer/evaluation.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "config/device_record.h"
#include "config/path_settings.h"
#include "config/vat_table.h"
#include "dsfinvk/export_files.h"
#include "fiscal/fiscal_settings.h"
#include "journal/journal_fiscal.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "reports/output_channel.h"
#include "reports/totals_layout.h"
#include "toolkit/date_time.h"
#include "toolkit/edit_directory.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "transfer/csv_export.h"
#include "transfer/journal_report.h"
#include "transfer/transfer_settings.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace daybook;
using namespace reports;
using namespace journal;

namespace {

// The date questions and the Z number questions share rows 3 and 4, as a dialog asks only one of
// the two kinds. The choice line also stands in row 3, so the dialogs clear the screen before they
// ask the range.
constexpr int from_row = 3, to_row = 4, shop_row = 5, channel_row = 7, result_row = 9;
constexpr int input_column = 35;
// Nine digits reach at most 999999999, which fits a 32-bit number, so ask_z_number can add up the
// digits without an overflow check.
constexpr int z_number_width = 9;

// The last range asked while VONRUMO runs.
struct RangeState {
  // Six digits TTMMJJ and the terminator. An empty text means that no range has been asked yet.
  char from[7];
  char to[7];
  char shop[shop_number_width + 1];
};
RangeState range_state;

bool same_date(const JournalDate& a, const JournalDate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Puts year, month and day into one number that sorts by time: 5 March 2024 becomes (2024 * 100 +
// 3) * 100 + 5 = 20240305. The two-digit steps keep a later month above any day of an earlier one.
long date_key(const JournalDate& d) { return (d.year * 100L + d.month) * 100L + d.day; }

// One date question; false on Esc.
bool ask_date(int row, const char* label, char value[7], JournalDate& date) {
  for (;;) {
    help_index = help_single_value;
    edit_shared(label, value, row, 1, input_column, 6, FieldKind::digits);
    // Esc is tested before the text is, so the question can be left with an empty or wrong entry
    // in the field.
    if (key_char == keys::esc.ch) return false;
    if (shared_field.text[0] == 0) {
      show_message("Bitte Datum eingeben");
      continue;
    }
    if (!date_of_short_form(shared_field.text, date)) {
      show_message("Kein gültiges Datum (TTMMJJ)"_cp);
      continue;
    }
    // The caller's text changes only here, after the date was accepted; Esc or a rejected entry
    // leaves the earlier answer in place.
    copy_cut(value, shared_field.text, 6);
    return true;
  }
}

// What the evaluation runs over, asked in the legal mode.
constexpr int basis_dates = 1, basis_closings = 2, basis_back = 3;
// The basis numbers are the places of these texts counted from 1, so a changed order here needs
// the constants changed with it.
const char* const basis_choices[] = {"Datum", "Z-Nummern", "Abbrechen"};

// What "Exportieren" writes, asked in the legal mode.
constexpr int export_csv = 1, export_dsfinvk = 2, export_back = 3;
// The dialog tests for the back and DSFinV-K choices only; the CSV export is what remains.
const char* const export_choices[] = {"CSV-Datei", "DSFinV-K", "Abbrechen"};

// One Z number question; false on Esc.
bool ask_z_number(int row, const char* label, char value[z_number_width + 1], std::int32_t& z) {
  for (;;) {
    help_index = help_single_value;
    edit_shared(label, value, row, 1, input_column, z_number_width, FieldKind::digits);
    if (key_char == keys::esc.ch) return false;
    z = 0;
    // The field takes digits only, so each character is worth its distance from '0': "42" gives 4,
    // then 4 * 10 + 2 = 42. An empty field or "000" leaves 0 and is asked again.
    for (const char* p = shared_field.text; *p; ++p) z = z * 10 + (*p - '0');
    if (z < 1) {
      show_message("Bitte Z-Nummer eingeben");
      continue;
    }
    copy_cut(value, shared_field.text, z_number_width);
    return true;
  }
}

// "Von Z-Nummer:" and "Bis Z-Nummer:" from row 3, Esc back one question as ask_journal_range.
bool ask_z_range(std::int32_t& from, std::int32_t& to) {
  char first[z_number_width + 1] = {}, last[z_number_width + 1] = {};
  int question = 0;
  // The question number is the state: 0 asks the first number, 1 the last, 2 is done. Esc at the
  // last number goes back to 0, Esc at the first leaves with false.
  while (question < 2) {
    if (question == 0) {
      if (!ask_z_number(from_row, "Von Z-Nummer:", first, from)) return false;
      ++question;
    } else if (!ask_z_number(to_row, "Bis Z-Nummer:", last, to)) {
      // The order of these branches matters: the comparison that follows may read the last number
      // only after this call has filled it. When it is too small the question number stays 1 and
      // it is asked again.
      --question;
    } else if (to < from) {
      show_message("Bis-Nummer liegt vor der Von-Nummer");
    } else {
      ++question;
    }
  }
  return true;
}

bool open_journal(Journal& journal) {
  Status opened = open_transfer_journal(journal, JournalUse::read);
  if (opened.ok()) return true;
  show_message(opened.text().c_str());
  return false;
}

}  // namespace

// With the first date empty again, the next ask_journal_range proposes today.
void reset_evaluation_state() { range_state = RangeState{}; }

bool date_of_short_form(const char* short_form, JournalDate& date) {
  if (std::strlen(short_form) != 6) return false;
  char name[day_file_name_size + 1];
  // The six digits are wrapped into a day file name, "050324" into "T_050324.DAT", so that a typed
  // date is judged by the same rule as the name of a day file.
  std::snprintf(name, sizeof name, "T_%s.DAT", short_form);
  return journal_date_from_day_file(name, date);
}

// Fills the range one question at a time, so after a false result it may hold some answers and
// must not be used.
bool ask_journal_range(JournalRange& range) {
  // Only the first range since the start or a reset gets today for both dates; later ones begin
  // with the dates typed last.
  if (range_state.from[0] == 0) {
    DosDate today = clock_date();
    short_date_text(today.day, today.month, today.year, range_state.from);
    copy_cut(range_state.to, range_state.from, 6);
  }
  // The shop starts empty (all shops) at every range: a shop typed once is not taken again
  // unseen.
  range_state.shop[0] = 0;
  int question = 0;
  while (question < 3) {
    if (question == 0) {
      if (!ask_date(from_row, "Von Tages-Datum (TTMMJJ):", range_state.from, range.from))
        return false;
      ++question;
    } else if (question == 1) {
      if (!ask_date(to_row, "Bis Tages-Datum (TTMMJJ):", range_state.to, range.to)) {
        --question;
        continue;
      }
      // Equal dates pass, as a range of one day. This runs after every answer to the second date,
      // so going back and moving the first date cannot slip a reversed range through.
      if (date_key(range.to) < date_key(range.from)) {
        show_message("Bis-Datum liegt vor dem Von-Datum");
        continue;
      }
      ++question;
    } else {
      help_index = help_single_value;
      edit_shared("Filiale (leer=alle):", range_state.shop, shop_row, 1, input_column,
                  shop_number_width, FieldKind::digits);
      if (key_char == keys::esc.ch) {
        --question;
        continue;
      }
      copy_cut(range_state.shop, shared_field.text, shop_number_width);
      // An empty field keeps this value for all shops. Otherwise the number is built from 0, since
      // the marker value must not enter the sum.
      range.shop = journal_all_shops;
      if (range_state.shop[0]) {
        range.shop = 0;
        for (const char* p = range_state.shop; *p; ++p) range.shop = range.shop * 10 + (*p - '0');
      }
      ++question;
    }
  }
  return true;
}

void evaluate_dialog(const char* title) {
  clear_with_title(title);
  help_index = 0;
  // In the legal mode the totals may also be those of the receipts that a range of this shop's
  // Kassenabschlüsse closed.
  bool by_closings = false;
  // If the settings cannot be loaded, the dialog goes on without a message and offers the date
  // range only.
  if (fiscal::load_fiscal_settings().ok() && fiscal::legal_mode_on()) {
    int choice = choice_line(basis_dates, from_row, 1, "Auswerten nach: ", basis_choices,
                             finish_keep, basis_back);
    if (choice == basis_back) return;
    by_closings = choice == basis_closings;
    clear_with_title(title);
  }
  JournalRange range{};
  std::int32_t from_z = 0, to_z = 0;
  if (by_closings ? !ask_z_range(from_z, to_z) : !ask_journal_range(range)) return;
  // From here on the output may be directed to the printer, so each early return below first
  // selects the screen again.
  if (ask_output_channel(channel_row, 1, channel_screen, finish_keep, true) != YesNo::yes) {
    select_screen_output(false);
    return;
  }
  Journal journal;
  JournalTotals totals;
  std::vector<JournalChainHead> heads;
  if (!open_journal(journal)) {
    select_screen_output(false);
    return;
  }
  // Z numbers were asked without a shop, so this installation's own is set; the chain heads below
  // are read for it too.
  if (by_closings) range.shop = transfer_settings.shop;
  Status read = by_closings ? journal_closing_totals(journal, range.shop, from_z, to_z, totals)
                            : journal_totals(journal, range, totals);
  // The heads are read only after the totals succeeded, so the message shown is that of the first
  // failure.
  if (read.ok()) read = journal_chain_heads(journal, range.shop, heads);
  if (!read.ok()) {
    select_screen_output(false);
    show_message(read.text().c_str());
    return;
  }
  journal_close(journal);
  RangeReport report;
  // The layout is finished before the first line goes out, so a failure here leaves no half report
  // on screen or paper.
  if (Status laid_out = range_report(totals, vat_table, report); !laid_out.ok()) {
    select_screen_output(false);
    show_message(laid_out.text().c_str());
    return;
  }
  bool printer = current_stream == OutputStream::printer;
  if (!printer) start_screen_page();
  // The head names the day file of a single day, otherwise the range.
  char file_name[24], date[32], now[display_time_size];
  const JournalDate& from = range.from;
  // This case must come before the date comparison: with closings the two dates were never asked
  // and are equal, which would pass for a single day.
  if (by_closings) {
    copy_cut(file_name, "Journal", sizeof file_name - 1);
    if (from_z == to_z)
      std::snprintf(date, sizeof date, "Z %ld", static_cast<long>(from_z));
    else
      std::snprintf(date, sizeof date, "Z %ld-%ld", static_cast<long>(from_z),
                    static_cast<long>(to_z));
  } else if (same_date(from, range.to)) {
    // A day such as 5 March 2024 gives "T_050324.DAT" in the head, the form of its day file's
    // name.
    char short_form[short_date_size];
    short_date_text(from.day, from.month, from.year, short_form);
    std::snprintf(file_name, sizeof file_name, "T_%s.DAT", short_form);
    display_date_text(from.day, from.month, from.year, date);
  } else {
    copy_cut(file_name, "Journal", sizeof file_name - 1);
    const JournalDate& to = range.to;
    char first[display_date_size], last[display_date_size];
    display_date_text(from.day, from.month, from.year, first);
    display_date_text(to.day, to.month, to.year, last);
    std::snprintf(date, sizeof date, "%s-%s", first, last);
  }
  clock_time_text(now);
  write_range_totals({file_name, date, now}, report.counts, report.totals, report.rates);
  // The heads of the chains as they stand: the paper keeps them, VONRUMO.EXE /P checks them.
  output_new_lines(1);
  for (const JournalChainHead& head : heads) {
    char text[journal_head_text_size];
    journal_head_text(head, text, sizeof text);
    output_blanks(-1);
    output_text(text, printer);
    output_new_lines(1);
  }
  wait_at_screen_report_end();
  feed_to_sheet_end();
  end_report(printer);
}

namespace {

// The DSFinV-K export of a range of this shop's closings into the directory asked, as
// VONRUMO.EXE /D writes it; the files written, or the self-check's or the write's failure.
void dsfinvk_dialog() {
  dsfinvk::ExportRange range{transfer_settings.shop, 0, 0};
  if (!ask_z_range(range.from_z, range.to_z)) return;
  char directory[edited_directory_width + 1];
  if (edit_directory(channel_row, 1, config::path_settings.data_directory, "den Export",
                     directory) != 0)
    return;
  Journal journal;
  if (!open_journal(journal)) return;
  // Shown before the export starts, because the call below returns only when the export is done or
  // has failed.
  print_at(result_row, 1, "Export läuft ..."_cp);
  dsfinvk::CheckFault fault;
  Result<long> written = dsfinvk::export_closings(journal, range, fiscal::fiscal_settings,
                                                  directory, fault);
  // Closed before the result is looked at, so success and failure both leave the journal closed
  // while the user reads the message.
  journal_close(journal);
  clear_rows(result_row, result_row);
  if (!written.ok()) {
    show_message(written.status().text().c_str());
    return;
  }
  char line[data_path_size + 80];
  std::snprintf(line, sizeof line,
                "DSFinV-K Z %ld bis %ld: %ld Vorg\x84nge, 20 Dateien und %s in %s",
                static_cast<long>(range.from_z), static_cast<long>(range.to_z), written.value(),
                dsfinvk::index_file_name, directory);
  // The directory can make the line longer than a screen row, so what is shown ends after 80
  // characters.
  char cut[81];
  copy_cut(cut, line, 80);
  print_at(result_row, 1, cut);
  wait_any_key(result_row + 2, 1);
}

}  // namespace

void export_dialog(const char* title) {
  clear_with_title(title);
  help_index = 0;
  // In the legal mode the export may also be the tax office's DSFinV-K of a range of closings.
  if (fiscal::load_fiscal_settings().ok() && fiscal::legal_mode_on()) {
    int choice = choice_line(export_csv, from_row, 1, "Exportieren: ", export_choices, finish_keep,
                             export_back);
    if (choice == export_back) return;
    clear_with_title(title);
    if (choice == export_dsfinvk) {
      dsfinvk_dialog();
      return;
    }
  }
  // Holds no values yet; the range questions set both dates and the shop before they return true.
  JournalRange range;
  if (!ask_journal_range(range)) return;
  char name[export_file_name_size];
  // The name is made from the first date alone, so ranges that start on the same day can meet the
  // same file; hence the question below.
  export_file_name(range.from, name);
  char path[data_path_size];
  make_data_path(path, sizeof path, name);
  if (dos_file_exists(path)) {
    char prompt[data_path_size + 24];
    std::snprintf(prompt, sizeof prompt, "%s ersetzen? ", name);
    // The answer offered is no, and anything but yes leaves before the journal is opened or the
    // existing file touched.
    if (ask_yes_no(YesNo::no, channel_row, 1, prompt, finish_keep) != YesNo::yes) return;
  }
  Journal journal;
  if (!open_journal(journal)) return;
  Result<long> rows = export_positions(journal, range, path);
  if (!rows.ok()) {
    show_message(rows.status().text().c_str());
    return;
  }
  char line[data_path_size + 40];
  std::snprintf(line, sizeof line, "%ld Positionen in %s geschrieben", rows.value(), path);
  print_at(result_row, 1, line);
  wait_any_key(result_row + 2, 1);
}

}  // namespace kasse::vonrumo
