// The legal records of the till in RUMO (Fiskalmodus): FISKAL.SYS loaded at the start and, with
// the mode on, FISKAL.DAT opened and a receipt left in flight settled and shown; the start time
// of a sale; the booking of a receipt with its record. With the mode off nothing here runs.
#pragma once

#include <cstdint>

#include "fiscal/fiscal_records.h"
#include "platform/status.h"

namespace kasse::rumo {

// At RUMO's start, the configuration loaded. False when RUMO may not sell: FISKAL.SYS does not
// load, or with the mode on FISKAL.DAT cannot be opened or settled (the text shown).
[[nodiscard]] bool open_till_records();
void close_till_records();

// The start of the sale: taken at its first position, forgotten at a new sale.
void note_sale_position();
void forget_sale_start();

// A sale given up after its first position, with its positions 1 to n of line_table (gaps
// closed): recorded as a Belegabbruch (a failure shown). Nothing when the sale has no start or
// no position, or its receipt was recorded by book_with_record.
void record_abandoned_sale(int n);

// The number and times of the receipt last booked with its record, which its printout shows.
struct FiscalReceipt {
  bool valid = false;
  std::int32_t number = 0;
  fiscal::FiscalTime start, end;
};
extern FiscalReceipt fiscal_receipt;

// Books receipt_header with line records 1 to its position count into the open day file, with
// its record: the record in flight, the booking, the record's outcome. The booking's failure, or
// the record's when it could not be begun (nothing booked then).
[[nodiscard]] Status book_with_record();

// The till's open records, for the cash movements and the Kassenabschluss (the mode on).
fiscal::FiscalRecords& till_records();

}  // namespace kasse::rumo
