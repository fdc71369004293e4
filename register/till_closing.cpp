#include "register/till_closing.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/path_settings.h"
#include "fiscal/closing.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "register/closing_report.h"
#include "register/fiscal_till.h"
#include "register/till_signing.h"
#include "reports/output_channel.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/numbers.h"
#include "toolkit/screen.h"
#include "tse/process_data.h"

namespace kasse::rumo {

using namespace platform;
using namespace toolkit;
using namespace fiscal;
using namespace reports;

namespace {

constexpr int status_row = 3, figures_row = 5, question_row = 24;
constexpr int label_column = 2, amount_column = 20, amount_width = 14;

// The Zählprotokoll: a denomination a row, pieces in a field, the running totals on the right.
constexpr int count_first_row = 4, pieces_column = 12, pieces_length = 5, value_column = 19;
constexpr int totals_column = 45, totals_amount_column = 58;
constexpr long pieces_limit = 99999;

// VONRUMO's transfer (/A) of the installation directory, its output kept off the screen: ok, or
// its failure with the last line it wrote.
Status run_transfer() {
  clear_rows(status_row, status_row);
  print_at(status_row, label_column, "Datenübertragung läuft ..."_cp);
  const char* args[] = {"VONRUMO.EXE", "/A"};
  Result<ProgramRun> run = run_program("VONRUMO.EXE", args);
  clear_rows(status_row, status_row);
  if (!run.ok()) return run.status();
  if (run.value().exit_status == 0) return Status::success();
  return Status::failure(run.value().exit_status, last_output_line(run.value().output));
}

// "Datenübertragung fehlgeschlagen" with what VONRUMO said (cut to the message box).
void show_transfer_failure(const char* head, const Status& failure) {
  std::string text = std::string(head) + (failure.text().empty() ? "" : ": " + failure.text());
  if (text.size() > 76) text.resize(76);
  show_message(text.c_str());
}

void show_amount_at(int row, int label_col, int amount_col, const char* label,
                    std::int64_t amount) {
  print_at(row, label_col, label);
  char text[32];
  std::snprintf(text, sizeof text, "%*s", amount_width, amount_text(amount).text);
  print_at(row, amount_col, text);
}

// The figures so far, before the count. False when the cashier gives up (ESC).
bool show_figures(const Closing& preview) {
  clear_rows(status_row, question_row);
  char line[64];
  std::snprintf(line, sizeof line, "Abschluss Nr. %ld", static_cast<long>(preview.z_number));
  print_at(status_row, label_column, line);
  closing_range_text(preview, line, sizeof line);
  print_at(status_row, 24, line);
  std::snprintf(line, sizeof line, "Bons %ld, Abbrüche %ld"_cp, static_cast<long>(preview.receipts),
                static_cast<long>(preview.abandoned));
  print_at(figures_row, totals_column, line);
  int row = figures_row;
  for (const ClosingFigure& f : closing_figures(preview))
    show_amount_at(row++, label_column, amount_column, f.label, f.amount);
  print_at(question_row, label_column, "Weiter zum Zählprotokoll: "_cp);
  wait_cr_or_esc(question_row, 28);
  return key_char != keys::esc.ch;
}

void show_count_totals(const std::int32_t (&pieces)[denomination_count], std::int64_t book) {
  std::int64_t counted = counted_cash(pieces);
  show_amount_at(count_first_row, totals_column, totals_amount_column, "Sollbestand", book);
  show_amount_at(count_first_row + 2, totals_column, totals_amount_column, "Gezählt"_cp, counted);
  show_amount_at(count_first_row + 4, totals_column, totals_amount_column, "Differenz",
                 counted - book);
}

void show_count_row(int k, std::int32_t count) {
  int row = count_first_row + k;
  char text[32];
  std::snprintf(text, sizeof text, "%8s", amount_text(denominations[k]).text);
  print_at(row, label_column, text);
  std::snprintf(text, sizeof text, "%*ld", pieces_length, static_cast<long>(count));
  print_at(row, pieces_column, text);
  std::snprintf(text, sizeof text, "%*s", amount_width,
                amount_text(static_cast<std::int64_t>(count) * denominations[k]).text);
  print_at(row, value_column, text);
}

// The Zählprotokoll: pieces per denomination (CR or Down to the next, Up to the one above, ESC
// to the question), then "Eingabe: " Ok/Wiederholen/Abbrechen. False for "Abbrechen".
bool count_cash(std::int32_t (&pieces)[denomination_count], std::int64_t book) {
  clear_rows(status_row, question_row);
  print_at(count_first_row - 2, label_column, "Wert       Stück          Betrag"_cp);
  for (int k = 0; k < denomination_count; ++k) show_count_row(k, pieces[k]);
  show_count_totals(pieces, book);
  help_index = help_editing;
  int k = 0;
  for (;;) {
    if (k < denomination_count) {
      char initial[16];
      std::snprintf(initial, sizeof initial, "%ld", static_cast<long>(pieces[k]));
      set_shared_field("", pieces[k] ? initial : "", count_first_row + k, pieces_column,
                       pieces_column, pieces_length, form_field(FieldKind::digits));
      bool escape = input_in_range(shared_field, 0, pieces_limit) == input_escape;
      if (!escape) pieces[k] = parse_decimal(shared_field.text);
      show_count_row(k, pieces[k]);
      show_count_totals(pieces, book);
      if (!escape) {
        k = key_char == 0 && key_scan == scan::up ? (k > 0 ? k - 1 : 0) : k + 1;
        continue;
      }
    }
    InputAnswer answer = ask_ok_repeat_cancel(InputAnswer::ok, question_row, label_column,
                                              finish_erase);
    if (answer == InputAnswer::ok) return true;
    if (answer == InputAnswer::cancel) return false;
    k = 0;
  }
}

}  // namespace

void till_closing(const char* title) {
  clear_with_title(title);
  // The transfer first, so that the journal holds every receipt the closing closes; a shop whose
  // transfer fails may close all the same (the next transfer takes the records).
  if (Status transfer = run_transfer(); !transfer.ok()) {
    show_transfer_failure("Datenübertragung fehlgeschlagen"_cp, transfer);
    if (ask_yes_no(YesNo::no, question_row, label_column, "Trotzdem abschließen ? "_cp,
                   finish_erase) != YesNo::yes)
      return;
  }
  Result<FiscalLog> log = read_fiscal_log(config::path_settings.data_directory);
  if (!log.ok()) {
    show_message(log.status().text().c_str());
    return;
  }
  const FiscalLog& records = log.value();
  std::int32_t pieces[denomination_count] = {};
  std::int32_t first = records.closings.empty() ? 1 : records.closings.back().last_number + 1;
  Closing preview = compute_closing(records.since_last_closing(), records.last_z_number() + 1,
                                    first, till_time(), pieces);
  // Before the count there is no difference yet: the range ends with the last record.
  if (preview.difference_number != 0) preview.last_number = preview.difference_number - 1;
  if (!show_figures(preview)) return;
  if (!count_cash(pieces, preview.book_cash)) return;
  SigningStart signing = start_signing(tse::process_type_other);
  Result<Closing> closing = till_records().record_closing(till_time(), pieces, signing.number);
  if (!closing.ok()) {
    show_message(closing.status().text().c_str());
    return;
  }
  store_signing(till_records(), TseOwner::closing, closing.value().z_number,
                finish_signing(signing, tse::process_type_other,
                               tse::closing_process_data(closing.value().z_number)));
  select_printer_output();
  // As stored: with the device's answer.
  print_closing_report(till_records().log().closings.back());
  if (Status job = end_printing(); !job.ok())
    report_print_failure("Abschluss nicht gedruckt (Drucker). Er ist gebucht", job);
  // The transfer again, so that the journal holds the closing too.
  clear_with_title(title);
  if (Status transfer = run_transfer(); !transfer.ok())
    show_transfer_failure("Übertragung fehlgeschlagen, die nächste nimmt den Abschluss"_cp,
                          transfer);
}

}  // namespace kasse::rumo
