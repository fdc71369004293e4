// The signing device (TSE) of the legal mode in RUMO: opened at the start as TSE.SYS names it,
// the transactions an earlier run left open at the device finished or aborted, and every receipt,
// Belegabbruch, cash movement and Kassenabschluss signed, its answer (or, on a TSE-Ausfall, the
// failure's text) stored in FISKAL.DAT the moment it arrives. Every call to the device waits at
// most tse_timeout_ms. Without TSE.SYS every transaction takes the failure path with the reason
// "keine TSE eingerichtet": the till stays usable and the gap is on record.
//
// The order of a receipt, so that a kill at any step leaves what the next start completes:
//   1 the first position: the device's transaction started (its number kept in memory);
//   2 the record in flight names it ('P'); 3 the booking; 4 its outcome ('S');
//   5 the finish with the final process data; 6 the answer stored ('T'); 7 the printout.
// A cash movement and a closing: start, record naming it, finish, answer; an abandoned sale:
// its record ('A') naming the transaction, the abort (AVBelegabbruch), the answer. At the next
// start an open device transaction whose last record was booked is finished with the record's
// process data; one whose record was not booked, or that has no record (killed before 2), is
// aborted as AVBelegabbruch; a record whose transaction the device no longer has open and that
// has no answer (killed between 5 and 6) gets a failure that says the answer was lost.
#pragma once

#include <cstdint>
#include <string>

#include "fiscal/fiscal_records.h"
#include "platform/status.h"
#include "tse/device.h"

namespace kasse::rumo {

inline constexpr int tse_timeout_ms = 5000;

// At RUMO's start, the records open and settled: the device opened (a device that cannot be
// opened is shown; its transactions then take the failure path) and what it left open settled.
void open_till_device(fiscal::FiscalRecords& records);
void close_till_device();

// A transaction started at the device: its number, or fiscal::tse_not_started with the
// failure's text.
struct SigningStart {
  std::int64_t number = fiscal::tse_not_started;
  std::string failure;
};
SigningStart start_signing(const char* process_type);
// Finishes a started transaction with its final process data: the device's answer, or the
// failure (also the start's) as the record to store.
fiscal::TseRecord finish_signing(const SigningStart& start, const char* process_type,
                                 const std::string& process_data);
// A started transaction that no record takes (a sale emptied of its positions): aborted at once
// as an empty AVBelegabbruch, its answer stored as one of no record (TseOwner::late, number 0).
void abort_unrecorded(fiscal::FiscalRecords& records, const SigningStart& start);
// The record stored for `number` of `owner`; a write that fails is shown.
void store_signing(fiscal::FiscalRecords& records, fiscal::TseOwner owner, std::int32_t number,
                   const fiscal::TseRecord& record);

// The process type and data of a recorded transaction as it is signed: a receipt's kind (Beleg,
// AVBelegstorno; AVBelegabbruch for an abandoned sale and for a receipt not booked), its amounts
// in the DSFinV-K slots by FISKAL.SYS's keys and its payment; a movement's business case.
const char* transaction_process_type(const fiscal::Transaction& t);
std::string transaction_process_data(const fiscal::Transaction& t);

// Whether TSE.SYS says the receipt printer takes ESC/POS's QR command.
bool escpos_printer();
// A stored answer as the device gave it (for its QR text).
tse::Answer tse_answer(const fiscal::TseRecord& record);

}  // namespace kasse::rumo
