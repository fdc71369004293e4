/*
 * Ties each sale to its fiscal record and to its transaction at the signing device.
 * open_till_records has to succeed first; note_sale_position then marks the start of a sale, which
 * ends in book_with_record, record_abandoned_sale or forget_sale_start. The state is one set of
 * variables for the whole till, so one sale at a time can be under way. A booked receipt is left
 * in fiscal_receipt, where report_unwritten_outcome looks after the printout.
 */
#include "register/fiscal_till.h"

#include <cstdio>
#include <string>

#include "config/path_settings.h"
#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "fiscal/fiscal_settings.h"
#include "platform/cp437.h"
#include "register/till_signing.h"
#include "toolkit/date_time.h"
#include "toolkit/menus.h"
#include "tse/process_data.h"

namespace kasse::rumo {

using namespace fiscal;
using namespace daybook;

FiscalReceipt fiscal_receipt;

namespace {

FiscalRecords records;
// Stays false with the legal mode off, which turns note_sale_position into a no-op.
bool records_open = false;
// While this is true, sale_start and sale_signing belong to the current sale; otherwise they may
// hold values of an earlier one and must not be used.
bool sale_started = false;
FiscalTime sale_start;
SigningStart sale_signing;  // the sale's device transaction, started with its first position

// Continues "Bon Nr. 12 " in the startup message; an outcome other than the two named counts as
// unresolved.
const char* outcome_text(Outcome outcome) {
  switch (outcome) {
    case Outcome::booked: return "war beim Abbruch gebucht";
    case Outcome::not_booked: return "war beim Abbruch nicht gebucht";
    default: return "- Buchung beim Abbruch ungeklärt"_cp;
  }
}

}  // namespace

bool open_till_records() {
  if (Status loaded = load_fiscal_settings(); !loaded.ok()) {
    toolkit::show_message(loaded.text().c_str());
    return false;
  }
  if (!legal_mode_on()) return true;
  Status opened = records.open(config::path_settings.data_directory);
  if (!opened.ok()) {
    toolkit::show_message(opened.text().c_str());
    return false;
  }
  records_open = true;
  Result<std::vector<Settlement>> settled = records.settle_at_start();
  if (!settled.ok()) {
    toolkit::show_message(settled.status().text().c_str());
    // Undoes the open and the flag set above, so a failed settlement leaves no records open for a
    // sale.
    close_till_records();
    return false;
  }
  for (const Settlement& s : settled.value()) {
    char text[80];
    std::snprintf(text, sizeof text, "Bon Nr. %ld %s", static_cast<long>(s.number),
                  outcome_text(s.outcome));
    toolkit::show_message(text);
  }
  // The result does not depend on the device: once the records are settled, the till may sell.
  open_till_device(records);
  return true;
}

void close_till_records() {
  // The device was given the records when it was opened, so it is closed while they are still
  // open.
  close_till_device();
  records.close();
  records_open = false;
}

void note_sale_position() {
  // Later positions of the same sale return here and keep the first one's time and device
  // transaction.
  if (sale_started || !records_open) return;
  sale_start = till_time();
  sale_started = true;
  sale_signing = start_signing(tse::process_type_receipt);
}

// A sale left without a record (its positions emptied): its device transaction is aborted.
void forget_sale_start() {
  // Without this check the transaction of a sale already recorded could be aborted.
  if (sale_started) abort_unrecorded(records, sale_signing);
  sale_started = false;
}

void record_abandoned_sale(int n) {
  if (!sale_started) return;
  if (n < 1) {
    forget_sale_start();  // no position left: no Belegabbruch, its device transaction aborted
    return;
  }
  sale_started = false;
  // The completion may never have run, so the header is built here with its defaults, cash and
  // text 1; the discount stays 0.
  ReceiptHeader header{};
  header.position_count = static_cast<std::int16_t>(n);
  for (int i = 1; i <= n; ++i) header.sum += line_table[i].total;
  header.payment_kind = payment_cash;
  header.text_number = 1;
  FiscalTime end = till_time();
  const int parts[2] = {end.hour, end.minute};
  toolkit::put_digit_pairs(parts, 2, header.time);
  Result<std::int32_t> recorded = records.record_abandoned(sale_start, end, header, &line_table[1],
                                                           sale_signing.number);
  if (!recorded.ok()) {
    toolkit::show_message(recorded.status().text().c_str());
    return;
  }
  // The record just added is the last in the log; its process data finish the device transaction,
  // and the answer is stored under its number.
  const Transaction& t = records.log().transactions.back();
  store_signing(records, TseOwner::transaction, recorded.value(),
                finish_signing(sale_signing, transaction_process_type(t),
                               transaction_process_data(t)));
}

FiscalTimeText fiscal_time_text(const FiscalTime& time) {
  FiscalTimeText out;
  // The remainders hold each part to two digits: 1991 becomes 91, and the text has 17 characters.
  std::snprintf(out.text, sizeof out.text, "%02d.%02d.%02d %02d:%02d:%02d", time.day % 100,
                time.month % 100, time.year % 100, time.hour % 100, time.minute % 100,
                time.second % 100);
  return out;
}

bool cancellable_receipt(std::int32_t number) {
  // Read from disk instead of taken from the open records; a read failure and an unsuitable number
  // both give false.
  Result<FiscalLog> log = read_fiscal_log(config::path_settings.data_directory);
  if (!log.ok()) {
    toolkit::show_message(log.status().text().c_str());
    return false;
  }
  return log.value().booked_beleg(number);
}

// The order matters: the record is begun before the day file is written and gets its outcome
// afterwards, so an interruption in between leaves a record in flight that settle_at_start can
// resolve.
Status book_with_record(FiscalRecords& on, std::int32_t cancelled, const FiscalTime& start,
                        const FiscalTime& end, FiscalReceipt& receipt,
                        const SigningStart* signing) {
  receipt = FiscalReceipt{};
  Result<std::int32_t> number = on.begin_receipt(cancelled != 0 ? Kind::storno : Kind::beleg,
                                                 cancelled, start, end, receipt_header,
                                                 &line_table[1], signing ? signing->number : 0);
  if (!number.ok()) return number.status();
  // Set before the booking, so that after a failed booking the caller can still tell that a record
  // exists.
  receipt.number = number.value();
  Status booking = book_receipt(receipt_header, &line_table[1]);
  // A record whose outcome could not be written is settled by the next operation.
  Status finished = on.finish_receipt(booking);
  if (!booking.ok()) return booking;
  // Filled by position, so the values must follow the member order of FiscalReceipt.
  receipt = {true, number.value(), cancelled, start, end, !finished.ok(), finished.text(), {}};
  // With the outcome unwritten the device transaction is not finished here, and receipt.tse stays
  // empty.
  if (signing != nullptr && finished.ok()) {
    // The outcome on record: the finish with the final process data, its answer stored.
    const Transaction& t = on.log().transactions.back();
    receipt.tse = finish_signing(*signing, transaction_process_type(t),
                                 transaction_process_data(t));
    store_signing(on, TseOwner::transaction, t.number, receipt.tse);
  }
  return booking;
}

Status book_with_record(std::int32_t cancelled) {
  // Taken once, so a sale without a noted start gets the same time for start and end.
  FiscalTime end = till_time();
  FiscalTime start = sale_started ? sale_start : end;
  FiscalReceipt receipt;
  // A receipt without a first position's start (a sale of the test's own) starts at its booking;
  // a start the device did not take is not tried again: the receipt goes on without it.
  if (!sale_started) sale_signing = start_signing(tse::process_type_receipt);
  Status booking = book_with_record(records, cancelled, start, end, receipt, &sale_signing);
  // A receipt that has its record, booked or not, is no abandoned sale.
  if (receipt.number != 0) sale_started = false;
  // A failed booking leaves fiscal_receipt untouched; complete_sale has emptied it beforehand.
  if (booking.ok()) fiscal_receipt = receipt;
  return booking;
}

void report_unwritten_outcome() {
  if (!fiscal_receipt.valid || !fiscal_receipt.outcome_unwritten) return;
  // Cleared first, so a second call for the same receipt shows nothing.
  fiscal_receipt.outcome_unwritten = false;
  toolkit::show_message(fiscal_receipt.outcome_failure.c_str());
  char text[80];
  std::snprintf(text, sizeof text, "Bon Nr. %ld %s", static_cast<long>(fiscal_receipt.number),
                "bleibt gebucht; der nächste Start klärt seinen Fiskalsatz"_cp);
  toolkit::show_message(text);
}

FiscalRecords& till_records() { return records; }

}  // namespace kasse::rumo
