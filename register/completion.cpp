#include "register/completion.h"

#include <cstdio>

#include "config/shop_settings.h"
#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "fiscal/fiscal_settings.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "register/business_date.h"
#include "register/fiscal_till.h"
#include "register/receipt.h"
#include "register/sale.h"
#include "register/sale_window.h"
#include "reports/output_channel.h"
#include "toolkit/date_time.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/numbers.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::rumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace daybook;
using namespace reports;

namespace {

// Screen rows of the completion (below the position window of the sale).
constexpr int discount_row = 16, payment_kind_row = 18, text_row = 20, payment_row = 20,
              change_row = 22, question_row = 24;
constexpr int amount_column = 41;
constexpr int payment_input_column = 62, payment_length = 12;
constexpr long payment_low = -21400000, payment_high = 21400000;

// The closing choice.
constexpr int closing_print_and_save = 1, closing_print = 2, closing_save = 3, closing_repeat = 4,
              closing_cancel = 5;
const char* const closing_entries[] = {"Drucken und speichern", "Nur drucken", "Speichern",
                                       "Wiederholen", "Abbrechen"};
const char* const payment_entries[] = {"Bar", "Scheck"};
const char* const text_entries[] = {"1", "2", "3", "4", "5"};

// The values of the sale being completed.
struct Completion {
  int n;
  int percent;
  char percent_text[4];  // as typed
  int payment_kind;
  int text_number;
  std::int32_t sum;
  std::int32_t discount;
  std::int32_t end_sum;
  std::int32_t payment;
  std::int32_t cancelled;  // legal mode: the receipt a Storno cancels, 0 for none
};
Completion completion;

// "Eingabe abbrechen ? " on row 24: true for "Ja".
bool ask_cancel() {
  return ask_yes_no(YesNo::no, question_row, 1, text_cancel_input, finish_erase) == YesNo::yes;
}

// The discount percent. False when the cashier gives up the sale.
bool ask_discount() {
  completion.percent = 0;
  completion.percent_text[0] = 0;
  if (!sale_sequence_asks(sequence_ask_discount)) return true;
  help_index = help_single_value;
  for (;;) {
    edit_shared("% Rabatt:", "", discount_row, 1, 11, 2, FieldKind::digits);
    if (key_char != keys::esc.ch) break;
    if (ask_cancel()) return false;
  }
  copy_cut(completion.percent_text, shared_field.text, 2);
  completion.percent = parse_fixed_short(shared_field.text, 0);
  return true;
}

void ask_payment_kind() {
  completion.payment_kind = payment_cash;
  if (sale_sequence_asks(sequence_ask_payment_kind))
    completion.payment_kind = choice_line(payment_cash, payment_kind_row, 1,
                                          "Bezahlung: ", payment_entries, finish_keep,
                                          payment_cash);
}

void ask_text_number() {
  completion.text_number = 1;
  if (sale_sequence_asks(sequence_receipt_text))
    completion.text_number = choice_line(sale_sequence_entry(sequence_receipt_text, 5, 1), text_row,
                                         1, "Text: ", text_entries, finish_keep, 1);
}

void show_amount(int row, const char* label, std::int32_t amount, int show_zero) {
  show_amount_line(row, amount_column, label, format_fixed(amount, 2, show_zero));
}

// The amount paid and the change. False when the cashier gives up the sale.
bool ask_payment() {
  completion.payment = 0;
  if (!sale_sequence_asks(sequence_ask_amount_paid)) return true;
  // A single value, also when no discount was asked before (the entry's help would still stand).
  help_index = help_single_value;
  print_at(payment_row, amount_column, "Zahlung");
  std::int32_t change = 0;
  for (;;) {
    set_shared_field("", "", payment_row, amount_column, payment_input_column, payment_length,
                     FieldKind::decimal_comma);
    if (input_in_range(shared_field, payment_low, payment_high) == input_escape) {
      if (ask_cancel()) return false;
      continue;
    }
    completion.payment = parse_fixed(shared_field.text, 2);
    if (completion.payment < completion.end_sum) {
      show_message("Zahlung ist kleiner als Endsumme");
      if (ask_cancel()) return false;
      continue;
    }
    // A change that no longer fits (a large payment against a negative end sum) is refused
    // with the result message like every other amount, and the payment is asked again.
    change = add_guarded(completion.payment, -completion.end_sum);
    if (!result_overflow) break;
  }
  show_amount(payment_row, "Zahlung", completion.payment, 1);
  show_amount(change_row, "Rückgeld"_cp, change, 1);
  return true;
}

int ask_closing() {
  int initial = sale_sequence_entry(sequence_closing_choice, closing_cancel, no_entry);
  for (;;) {
    int choice = choice_line(initial, question_row, 1, "", closing_entries, finish_confirm,
                             closing_cancel);
    if (choice == no_entry) continue;
    // In the legal mode every receipt is booked, and printed unless the shop is exempt.
    if (choice == closing_print && fiscal::legal_mode_on()) {
      show_message("Im Fiskalmodus wird jeder Bon gespeichert");
      continue;
    }
    if (choice == closing_save && fiscal::legal_mode_on() &&
        !fiscal::fiscal_settings.receipt_exempt) {
      show_message("Im Fiskalmodus wird jeder Bon gedruckt");
      continue;
    }
    return choice;
  }
}

// In the legal mode a receipt whose every position has a negative quantity (a return, not an
// exchange) may name the receipt it cancels, a booked Beleg: its number, 0 for none (an empty
// field). False when the cashier gives up the sale.
bool ask_cancelled_receipt() {
  completion.cancelled = 0;
  if (!fiscal::legal_mode_on()) return true;
  for (int i = 1; i <= completion.n; ++i)
    if (line_table[i].quantity >= 0) return true;
  help_index = help_single_value;
  for (;;) {
    clear_rows(question_row, question_row);
    edit_shared("Storno zu Bon-Nr. (leer = keiner):", "", question_row, 1, 36, 9,
                FieldKind::digits);
    if (key_char == keys::esc.ch) {
      if (ask_cancel()) return false;
      continue;
    }
    std::int32_t number = parse_decimal(shared_field.text);
    if (number == 0) return true;
    if (cancellable_receipt(number)) {
      completion.cancelled = number;
      return true;
    }
    char text[80];
    std::snprintf(text, sizeof text, "Bon Nr. %ld ist kein gebuchter Beleg",
                  static_cast<long>(number));
    show_message(text);
  }
}

// The discount shares of the positions and the receipt header.
void fill_receipt() {
  for (int i = 1; i <= completion.n; ++i)
    line_table[i].discount_share = discount_of(line_table[i].total, completion.percent);
  DosTime now = clock_time();
  ReceiptHeader& header = receipt_header;
  header = ReceiptHeader{};
  header.position_count = static_cast<std::int16_t>(completion.n);
  header.sum = completion.sum;
  header.discount = completion.discount;
  header.reserved = 0;
  // Hours and minutes, two digits each; then the NUL and the reserved byte (zero-initialised).
  const int parts[2] = {now.hour, now.minute};
  put_digit_pairs(parts, 2, header.time);
  header.payment_kind = static_cast<std::int16_t>(completion.payment_kind);
  header.text_number = static_cast<std::int16_t>(completion.text_number);
}

Status book_filled_receipt() {
  if (fiscal::legal_mode_on()) return book_with_record(completion.cancelled);
  return book_receipt(receipt_header, &line_table[1]);
}

// Books the receipt, with the retry question; false after ESC. `reopened` tells whether the day
// file is open again for the next sale: a booked receipt stays booked when that fails.
bool book(bool& reopened) {
  reopened = false;
  if (!run_with_retry(book_filled_receipt)) return false;
  // Closed and opened again, so that every booked receipt is on disk before the next sale. The
  // booking has gone through: no header is left to put back.
  close_day_file().ignore();
  reopened = open_sale_day_file();
  return true;
}

}  // namespace

std::int32_t discount_of(std::int32_t amount, int percent) {
  if (percent == 0) return 0;
  return -multiply_scaled(amount, 2, percent, 2, 2);
}

CompletionEnd complete_sale(int n) {
  completion = Completion{};
  completion.n = n;
  // The sum is guarded like the running total: a sum beyond the result limit cannot be
  // completed, and the cashier is back at the end prompt to correct the positions.
  for (int i = 1; i <= n; ++i) {
    completion.sum = add_guarded(completion.sum, line_table[i].total);
    if (result_overflow) return CompletionEnd::repeat;
  }

  if (!ask_discount()) return CompletionEnd::leave;
  ask_payment_kind();
  ask_text_number();

  if (completion.percent != 0) {
    completion.discount = discount_of(completion.sum, completion.percent);
    char label[32];
    std::snprintf(label, sizeof label, "abzgl. %s%% Rabatt", completion.percent_text);
    show_amount(discount_row, label, completion.discount, 0);
  }
  completion.end_sum = completion.sum + completion.discount;
  show_amount(payment_kind_row, "Endsumme", completion.end_sum, 1);

  if (!ask_payment()) return CompletionEnd::leave;

  int closing = ask_closing();
  if (closing == closing_repeat) return CompletionEnd::repeat;
  if (closing == closing_cancel) return CompletionEnd::leave;
  if (!ask_cancelled_receipt()) return CompletionEnd::leave;

  fill_receipt();
  bool booked = false;
  bool reopened = false;
  // In the legal mode the receipt is booked with its record before it is printed: a printed
  // receipt is always one that is recorded.
  const bool legal = fiscal::legal_mode_on();
  fiscal_receipt = FiscalReceipt{};
  if (legal) {
    booked = book(reopened);
    if (!booked) return CompletionEnd::leave;
  }
  Status job;
  if (closing == closing_print_and_save || closing == closing_print) {
    select_printer_output();
    print_receipt(completion.payment);
    job = end_printing();
  }
  if (!legal && (closing == closing_print_and_save || closing == closing_save))
    booked = book(reopened);
  // A receipt that did not reach the printer is never lost without a word; a booked one can be
  // printed again from the reports.
  if (!job.ok())
    report_print_failure(booked ? "Bon nicht gedruckt (Drucker). Er ist gebucht: Nachdruck über "
                                  "Werte ausgeben"_cp
                                : "Bon nicht gedruckt (Drucker)",
                         job);
  report_unwritten_outcome();
  if (closing != closing_print && !reopened) return CompletionEnd::leave;
  return CompletionEnd::next_sale;
}

}  // namespace kasse::rumo
