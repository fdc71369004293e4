// The legal records of the till in RUMO (Fiskalmodus): FISKAL.SYS loaded at the start and, with
// the mode on, FISKAL.DAT opened and a receipt left in flight settled and shown; the start time
// of a sale; the booking of a receipt with its record. With the mode off nothing here runs.
#pragma once

#include <cstdint>
#include <string>

#include "fiscal/fiscal_records.h"
#include "platform/status.h"
#include "register/till_signing.h"

namespace kasse::rumo {

// At RUMO's start, the configuration loaded. False when RUMO may not sell: FISKAL.SYS does not
// load, or with the mode on FISKAL.DAT cannot be opened or settled (the text shown).
[[nodiscard]] bool open_till_records();
void close_till_records();

// The start of the sale: taken at its first position (its device transaction started), forgotten
// at a new sale (a device transaction that no record took aborted).
void note_sale_position();
void forget_sale_start();

// A sale given up after its first position, with its positions 1 to n of line_table (gaps
// closed): recorded as a Belegabbruch (a failure shown) and aborted at the device. Nothing when
// the sale has no start or its receipt was recorded by book_with_record; without a position
// left only its device transaction is aborted.
void record_abandoned_sale(int n);

// The number and times of the receipt last booked with its record, which its printout shows;
// a Storno's the receipt it cancels. `outcome_unwritten` when the record's outcome could not be
// written after the booking (the text why): the receipt stays booked, and the next operation or
// start settles its record.
struct FiscalReceipt {
  bool valid = false;
  std::int32_t number = 0;
  std::int32_t cancelled = 0;
  fiscal::FiscalTime start, end;
  bool outcome_unwritten = false;
  std::string outcome_failure;
  fiscal::TseRecord tse;  // the device's answer or the failure (none without a device's turn)
};
extern FiscalReceipt fiscal_receipt;

// A record's time as the printouts show it: "05.03.91 12:34:56".
struct FiscalTimeText {
  char text[24];
};
FiscalTimeText fiscal_time_text(const fiscal::FiscalTime& time);

// Whether `number` is a booked Beleg of FISKAL.DAT as it stands now, which a Storno may cancel;
// a file that cannot be read is shown and refuses.
[[nodiscard]] bool cancellable_receipt(std::int32_t number);

// Books receipt_header with line records 1 to its position count into the open day file, with
// its record: the record in flight, the booking, the record's outcome. A Storno when `cancelled`
// names the receipt it cancels (0: a Beleg). The booking's failure, or the record's when it
// could not be begun (nothing booked then).
[[nodiscard]] Status book_with_record(std::int32_t cancelled);
// The same on `records` with the times given: `receipt` filled when the record was begun
// (valid when the booking went through). The booking's failure, or the record's. With
// `signing` (the receipt's device transaction) the booked receipt is finished at the device
// and its answer stored (register/till_signing.h).
[[nodiscard]] Status book_with_record(fiscal::FiscalRecords& records, std::int32_t cancelled,
                                      const fiscal::FiscalTime& start,
                                      const fiscal::FiscalTime& end, FiscalReceipt& receipt,
                                      const SigningStart* signing = nullptr);

// After the printout of a receipt booked with its record: a record whose outcome could not be
// written is shown (the booking stands).
void report_unwritten_outcome();

// The till's open records, for the cash movements and the Kassenabschluss (the mode on).
fiscal::FiscalRecords& till_records();

}  // namespace kasse::rumo
