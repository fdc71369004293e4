/*
 * Obtains a signature from the TSE device for each receipt, cash movement or closing, and turns a
 * missing device or a failed call into a stored failure record, so that selling does not depend on
 * the device. Callers run start_signing, write their own record with the returned number, then
 * pass the outcome of finish_signing to store_signing; abort_unrecorded ends a start that got no
 * record. One open device, the reason for its absence and the printer flag are shared by these
 * functions. Opening the device also settles what an interrupted run left behind, by comparing the
 * device's open transactions with the stored records.
 */
#include "register/till_signing.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "config/path_settings.h"
#include "fiscal/fiscal_settings.h"
#include "platform/cp437.h"
#include "platform/error_table.h"
#include "toolkit/menus.h"
#include "tse/backend_setting.h"
#include "tse/process_data.h"

namespace kasse::rumo {

using namespace fiscal;

namespace {

// Null while there is no usable TSE; signing then yields failure records instead of stopping the
// till.
std::unique_ptr<tse::Device> device;
// Can be empty while device is null, before the first opening and after a close; the signing
// functions then fall back to no_device_text.
std::string device_failure;  // why there is no device
bool escpos = false;

const char* const no_device_text = "keine TSE eingerichtet";
const char* const lost_answer_text = "TSE-Antwort beim Abbruch verloren";

// Sets present as well as failed: a stored failure counts as an answer, so settle_device skips
// that record at the next start. A finish that failed for device transaction 17 keeps 17; zero or
// a negative number is stored as 0.
TseRecord failure_record(const std::string& text, std::int64_t transaction_number) {
  TseRecord r;
  r.present = r.failed = true;
  r.error = text;
  r.recorded = till_time();
  r.transaction_number = transaction_number > 0 ? transaction_number : 0;
  return r;
}

TseRecord answer_record(const tse::Answer& a) {
  TseRecord r;
  r.present = true;
  // The till's own clock; start_time and log_time below are the device's.
  r.recorded = till_time();
  r.certified = device != nullptr && device->certified();
  r.transaction_number = a.transaction_number;
  r.start_time = a.start_time;
  r.log_time = a.log_time;
  r.signature_counter = a.signature_counter;
  r.serial_number = a.serial_number;
  r.signature_algorithm = a.signature_algorithm;
  r.time_format = a.time_format;
  r.signature = a.signature;
  r.client_id = a.data.client_id;
  r.process_type = a.data.process_type;
  r.process_data = a.data.process_data;
  r.public_key = a.public_key;
  return r;
}

// Start and finish both build their data here, so the two calls carry the same client id, the till
// serial.
tse::TransactionData transaction_data(const char* process_type, const std::string& process_data) {
  return {fiscal_settings.till_serial, process_type, process_data};
}

// The abort of a transaction no record finishes: an empty Belegabbruch.
std::string empty_abort_data() {
  const std::int64_t slots[tse::process_data_slots] = {};
  return tse::receipt_process_data(tse::ReceiptKind::av_belegabbruch, slots, {});
}

const char* business_case(Kind kind) {
  switch (kind) {
    case Kind::anfangsbestand: return "Anfangsbestand";
    case Kind::einlage: return "Privateinlage";
    case Kind::entnahme: return "Privatentnahme";
    case Kind::geldtransit: return "Geldtransit";
    case Kind::einzahlung: return "Einzahlung";
    case Kind::auszahlung: return "Auszahlung";
    // Every kind without a case lands here, so a new cash movement kind needs its own case or it
    // is signed as a cash difference.
    default: return "DifferenzSollIst";
  }
}

// Finishes an open device transaction with `data` and stores its answer for `owner`/`number`.
void finish_open(FiscalRecords& records, TseOwner owner, std::int32_t number,
                 std::int64_t transaction, const char* process_type, const std::string& data) {
  // The transaction is already open on the device, so the start is rebuilt from its number alone,
  // with no failure text.
  SigningStart started{transaction, {}};
  store_signing(records, owner, number, finish_signing(started, process_type, data));
}

// What the last run left: every open device transaction finished or aborted, every record that
// names a device transaction given its answer or a failure (see till_signing.h).
void settle_device(FiscalRecords& records) {
  Result<tse::DeviceStatus> status = device->status(tse_timeout_ms);
  if (!status.ok()) {
    // The next start settles them; until then the records wait.
    toolkit::show_message(status.status().text().c_str());
    return;
  }
  std::vector<std::int64_t> open = status.value().open_transactions;
  // True when the device still holds n open. It also removes n, so that the last loop sees only
  // transactions that no record has claimed.
  auto take_open = [&](std::int64_t n) {
    auto at = std::find(open.begin(), open.end(), n);
    if (at == open.end()) return false;
    open.erase(at);
    return true;
  };
  // A copy: storing answers changes the records' log.
  const std::vector<Transaction> transactions = records.log().transactions;
  const std::vector<Closing> closings = records.log().closings;
  for (std::size_t i = 0; i < transactions.size(); ++i) {
    const Transaction& t = transactions[i];
    // Already answered, or never tied to a device transaction.
    if (t.tse.present || t.tse_transaction == 0) continue;
    // When records 7 and 9 both name device transaction 40, record 7 is passed over and record 9
    // gets the answer.
    bool later = std::any_of(transactions.begin() + static_cast<long>(i) + 1, transactions.end(),
                             [&](const Transaction& u) {
                               return u.tse_transaction == t.tse_transaction;
                             });
    if (t.tse_transaction == tse_not_started || later) {
      // Its failure was not stored, or a later record (a booking tried again) took it.
      if (!later)
        store_signing(records, TseOwner::transaction, t.number,
                      failure_record(lost_answer_text, 0));
      continue;
    }
    // Still open: the process data is rebuilt from the stored record and the transaction finished
    // now. No longer open: the device ended it but its answer never reached the records, so a
    // failure with the number is stored.
    if (take_open(t.tse_transaction))
      finish_open(records, TseOwner::transaction, t.number, t.tse_transaction,
                  transaction_process_type(t), transaction_process_data(t));
    else
      store_signing(records, TseOwner::transaction, t.number,
                    failure_record(lost_answer_text, t.tse_transaction));
  }
  for (const Closing& c : closings) {
    if (c.tse.present || c.tse_transaction == 0) continue;
    if (c.tse_transaction != tse_not_started && take_open(c.tse_transaction))
      finish_open(records, TseOwner::closing, c.z_number, c.tse_transaction,
                  tse::process_type_other, tse::closing_process_data(c.z_number));
    else
      store_signing(records, TseOwner::closing, c.z_number,
                    failure_record(lost_answer_text, std::max<std::int64_t>(c.tse_transaction, 0)));
  }
  // Left: sales cut off before their record, and transactions whose finish failed before.
  for (std::int64_t n : open) {
    // The last sale record naming the transaction wins; 0 when none does.
    std::int32_t number = 0;
    for (const Transaction& t : transactions)
      if (t.tse_transaction == n) number = t.number;
    finish_open(records, TseOwner::late, number, n, tse::process_type_receipt, empty_abort_data());
  }
}

}  // namespace

// Closes first, so a repeated call starts without the old device, failure text or printer flag.
// The flag is set before the device is opened and therefore holds even when opening fails.
void open_till_device(FiscalRecords& records) {
  close_till_device();
  Result<tse::BackendSetting> setting = tse::read_backend_setting(
      config::path_settings.data_directory);
  if (!setting.ok()) {
    // Without TSE.SYS the till runs on the failure path; a file that does not read is shown.
    device_failure = setting.status().code() == platform::error_missing ? no_device_text
                                                                        : setting.status().text();
    if (setting.status().code() != platform::error_missing)
      toolkit::show_message(device_failure.c_str());
    return;
  }
  escpos = setting.value().escpos_printer;
  Result<std::unique_ptr<tse::Device>> opened = tse::open_device(setting.value());
  if (!opened.ok()) {
    device_failure = opened.status().text();
    toolkit::show_message(device_failure.c_str());
    return;
  }
  device = std::move(opened).value();
  settle_device(records);
}

void close_till_device() {
  device.reset();
  device_failure.clear();
  escpos = false;
}

bool escpos_printer() { return escpos; }

// The reverse of answer_record, for code that needs a stored signature in the device's form.
// Process type and data come from the record as they were signed, not computed again.
tse::Answer tse_answer(const TseRecord& r) {
  tse::Answer a;
  a.operation = tse::Operation::finish;
  a.transaction_number = r.transaction_number;
  a.start_time = r.start_time;
  a.log_time = r.log_time;
  a.signature_counter = r.signature_counter;
  a.signature = r.signature;
  a.serial_number = r.serial_number;
  a.signature_algorithm = r.signature_algorithm;
  a.public_key = r.public_key;
  a.time_format = r.time_format;
  a.data = {r.client_id, r.process_type, r.process_data};
  return a;
}

// Process data stays empty here because it is known only at the finish. On failure the number
// keeps its initial value and the text travels in the result, for finish_signing to turn into the
// failure record.
SigningStart start_signing(const char* process_type) {
  SigningStart start;
  if (device == nullptr) {
    start.failure = device_failure.empty() ? no_device_text : device_failure;
    return start;
  }
  Result<tse::Answer> answer = device->start_transaction(transaction_data(process_type, ""),
                                                         tse_timeout_ms);
  if (answer.ok())
    start.number = answer.value().transaction_number;
  else
    start.failure = answer.status().text();
  return start;
}

TseRecord finish_signing(const SigningStart& start, const char* process_type,
                         const std::string& process_data) {
  // Without a start there is nothing to finish; the reason noted at the start becomes the record's
  // error.
  if (start.number == tse_not_started || device == nullptr)
    return failure_record(start.failure.empty() ? no_device_text : start.failure, 0);
  Result<tse::Answer> answer = device->finish_transaction(
      start.number, transaction_data(process_type, process_data), tse_timeout_ms);
  if (!answer.ok()) return failure_record(answer.status().text(), start.number);
  return answer_record(answer.value());
}

// The device has no separate abort call here: the transaction is finished with empty Belegabbruch
// data and stored under number 0, as no record belongs to it.
void abort_unrecorded(FiscalRecords& records, const SigningStart& start) {
  if (start.number == tse_not_started || device == nullptr) return;
  finish_open(records, TseOwner::late, 0, start.number, tse::process_type_receipt,
              empty_abort_data());
}

// A failure to store is shown but not returned, so the caller carries on.
void store_signing(FiscalRecords& records, TseOwner owner, std::int32_t number,
                   const TseRecord& record) {
  if (Status stored = records.record_tse(owner, number, record); !stored.ok())
    toolkit::show_message(stored.text().c_str());
}

const char* transaction_process_type(const Transaction& t) {
  return is_cash_movement(t.kind) ? tse::process_type_other : tse::process_type_receipt;
}

// Works from the stored record and the fiscal settings alone, which lets settle_device finish a
// transaction after a restart.
std::string transaction_process_data(const Transaction& t) {
  if (is_cash_movement(t.kind)) return tse::movement_process_data(business_case(t.kind), t.amount);
  std::int64_t slots[tse::process_data_slots] = {};
  for (int k = 0; k < vat_key_count; ++k) {
    int slot = tse::process_data_slot(static_cast<int>(fiscal_settings.vat_keys[k]));
    // A key without a slot of its own goes to the last one, and keys sharing a slot add up: 500
    // and 300 there give 800.
    slots[slot < 0 ? tse::process_data_slots - 1 : slot] += t.vat_amounts[k];
  }
  bool booked = t.kind != Kind::belegabbruch && t.outcome == Outcome::booked;
  // An abandoned sale keeps its VAT amounts but lists no payment.
  if (!booked) return tse::receipt_process_data(tse::ReceiptKind::av_belegabbruch, slots, {});
  tse::ReceiptKind kind = t.kind == Kind::storno ? tse::ReceiptKind::av_belegstorno
                                                 : tse::ReceiptKind::beleg;
  bool cash = t.payment_kind == daybook::payment_cash;
  return tse::receipt_process_data(kind, slots, {{t.total(), cash}});
}

}  // namespace kasse::rumo
