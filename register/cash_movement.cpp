/*
 * Books cash movements that are not sales, in a loop that runs until the menu is left. A chosen
 * kind leads to a form for amount and text, and a confirmed form is recorded, signed and printed.
 * Signing starts before the record is written, since the record carries the signing number, and
 * finishes after it, since the signed data come from the stored transaction. From the record on
 * the movement counts as booked, whether or not its receipt prints.
 */
#include "register/cash_movement.h"

#include <cstdio>
#include <cstring>

#include "config/path_settings.h"
#include "fiscal/closing.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "register/fiscal_till.h"
#include "register/receipt.h"
#include "register/sale_window.h"
#include "register/till_signing.h"
#include "reports/output_channel.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/numbers.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "tse/process_data.h"

namespace kasse::rumo {

using namespace platform;
using namespace toolkit;
using namespace fiscal;
using namespace reports;

// Counts from 1 like the menu and keeps the last choice, so the menu opens on it again.
int movement_menu_entry = 1;

namespace {

constexpr int kind_count = 6;
// Must stay in the order of kind_entries, because the menu's number picks the kind: entry 4 gives
// kinds[3], Geldtransit. Differenz has a name in movement_name but cannot be chosen here.
const Kind kinds[kind_count] = {Kind::anfangsbestand, Kind::einlage,    Kind::entnahme,
                                Kind::geldtransit,    Kind::einzahlung, Kind::auszahlung};
const char* const kind_entries[kind_count] = {
    "1  Anfangsbestand", "2  Einlage",    "3  Entnahme (Privatentnahme)",
    "4  Geldtransit",    "5  Einzahlung", "6  Auszahlung",
};

// The form's rows and columns.
constexpr int amount_row = 5, text_row = 7, question_row = 9, label_column = 2, input_column = 10;
constexpr int amount_length = 12;
// With two decimals kept in the integer, 9999999 becomes 999999900, well below the 32-bit maximum
// of 2147483647.
constexpr long amount_whole_limit = 9999999;  // whole units: the amount stays within 32 bits

struct Movement {
  Kind kind = Kind::einlage;
  std::int32_t amount = 0;  // as entered
  char text[movement_text_size] = {};
};

// An Anfangsbestand is the first transaction after a closing (or the first ever): the money the
// drawer starts with, before any receipt or other movement. Later money put in is an Einlage.
bool opening_allowed() {
  // The log is read afresh at each attempt, so a movement booked a moment ago counts. If it cannot
  // be read, the opening balance is refused and the reason shown.
  Result<FiscalLog> log = read_fiscal_log(config::path_settings.data_directory);
  if (!log.ok()) {
    show_message(log.status().text().c_str());
    return false;
  }
  if (log.value().since_last_closing().empty()) return true;
  show_message("Anfangsbestand nur vor der ersten Buchung nach dem Abschluss: Einlage buchen");
  return false;
}

// Amount and text on the kind's form, confirmed. False after ESC.
bool enter_movement(Movement& movement) {
  // Only Geldtransit takes a sign. This sets both the kind of field and the lower limit, -9999999
  // instead of 0.
  const bool signed_amount = movement.kind == Kind::geldtransit;
  // A refused amount or an answer other than yes starts the form again with empty fields; ESC at
  // the amount or the text gives it up.
  for (;;) {
    clear_rows(amount_row, question_row);
    help_index = help_single_value;
    print_at(amount_row, label_column, "Betrag");
    set_shared_field("", "", amount_row, label_column, input_column, amount_length,
                     signed_amount ? FieldKind::signed_decimal_comma : FieldKind::decimal_comma);
    long low = signed_amount ? -amount_whole_limit : 0;
    if (input_in_range(shared_field, low, amount_whole_limit) == input_escape) return false;
    // Amount and text go through the same shared_field, so the amount has to be taken out before
    // the text is edited.
    movement.amount = parse_fixed(shared_field.text, 2);
    // Called only for its verdict on this kind and amount. The effect itself is dropped, and the
    // movement keeps the amount as entered.
    if (Result<std::int32_t> effect = movement_effect(movement.kind, movement.amount);
        !effect.ok()) {
      show_message(effect.status().text().c_str());
      continue;
    }
    edit_shared("Text", "", text_row, label_column, input_column, movement_text_size - 1,
                FieldKind::text);
    // Here ESC is recognised by the last key, not by a return value as for the amount, so the test
    // has to come before another key is read.
    if (key_char == keys::esc.ch) return false;
    copy_cut(movement.text, shared_field.text, movement_text_size - 1);
    if (ask_input_correct(question_row, label_column, YesNo::yes, finish_confirm) == YesNo::yes)
      return true;
  }
}

void print_movement(const Movement& movement, std::int32_t number, const FiscalTime& time,
                    const TseRecord& tse) {
  begin_till_printout();
  print_till_line(movement_name(movement.kind));
  char line[48];
  std::snprintf(line, sizeof line, "Nr. %ld", static_cast<long>(number));
  print_till_line(line);
  print_till_time("", time);
  output_new_lines(1);
  show_amount_line(0, 0, "Betrag", format_fixed(movement.amount, 2, 1));
  if (movement.text[0] != 0) print_till_line(movement.text);
  print_signature_block(tse);
  end_till_printout();
}

// Records the movement and prints its receipt; a receipt that did not print leaves the record.
void record_and_print(const Movement& movement) {
  FiscalTime time = till_time();
  // Has to come before the record, which stores signing.number with the movement.
  SigningStart signing = start_signing(tse::process_type_other);
  Result<std::int32_t> number = till_records().record_cash_movement(movement.kind, time,
                                                                    movement.amount, movement.text,
                                                                    signing.number);
  if (!number.ok()) {
    show_message(number.status().text().c_str());
    return;
  }
  // The new movement is the last transaction in the log, so nothing else may be recorded before
  // this line. Its type and data are what gets signed.
  const Transaction& t = till_records().log().transactions.back();
  TseRecord tse = finish_signing(signing, transaction_process_type(t), transaction_process_data(t));
  // Stored before printing starts, so that a printer failure does not cost the record its
  // signature.
  store_signing(till_records(), TseOwner::transaction, number.value(), tse);
  select_printer_output();
  print_movement(movement, number.value(), time, tse);
  Status job = end_printing();
  if (!job.ok()) {
    // The movement is already booked here, so the message gives its number; entering it again
    // would book it twice.
    char text[80];
    std::snprintf(text, sizeof text, "Beleg nicht gedruckt (Drucker). Nr. %ld ist gebucht",
                  static_cast<long>(number.value()));
    report_print_failure(text, job);
  }
}

}  // namespace

const char* movement_name(Kind kind) {
  switch (kind) {
    case Kind::anfangsbestand: return "Anfangsbestand";
    case Kind::einlage: return "Einlage";
    case Kind::entnahme: return "Entnahme (Privatentnahme)";
    case Kind::geldtransit: return "Geldtransit";
    case Kind::einzahlung: return "Einzahlung";
    case Kind::auszahlung: return "Auszahlung";
    case Kind::differenz: return "Differenz";
    default: return "";
  }
}

void cash_movement(const char* title) {
  for (;;) {
    int entry = vertical_menu(movement_menu_entry, menu_first_row, menu_column, menu_step, title,
                              kind_entries, MenuEscape::leaves);
    // The only way out of the loop. ESC in the form, a refused opening balance and a finished
    // booking all come back to the menu.
    if (entry <= no_entry) return;
    movement_menu_entry = entry;
    Movement movement;
    movement.kind = kinds[entry - 1];
    clear_with_title(movement_name(movement.kind));
    // Tested before the form opens, so no amount is asked for when an opening balance is not
    // allowed.
    if (movement.kind == Kind::anfangsbestand && !opening_allowed()) continue;
    if (enter_movement(movement)) record_and_print(movement);
  }
}

}  // namespace kasse::rumo
