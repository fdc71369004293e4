// The transfer of day files into the journal: receipt by receipt, every position whose booked
// marker is 0 goes into the journal with its receipt; then its marker becomes 1 and the day
// file's booked count covers it.
//
// The order makes a transfer cut off anywhere safe: the journal commits a batch of receipts
// first (each unique per shop, day file, generation and slot); only then are the batch's markers
// written and synced, and after them the booked count. A repeated transfer finds the receipts the
// journal holds already and only sets their markers. A day file made anew under the name of one
// transferred before (deleted in RUMO, then a sale on the same business date) goes over as the
// next generation of that name (transfer/day_generation.h); a copy of an earlier state brought
// back is the generation it was, and is named as older than the journal. Positions marked as
// transferred that the journal does not hold (a new journal) are named and left out of the
// booked count, their receipts untouched, until a transfer told so takes them in. Each receipt
// goes over with the VAT rates and quantity decimals in force at its business date and time, as
// the history MWST.HIS keeps them (config/rate_history.h). The day file's records are locked
// only while the file is read and while markers and count are written, so that RUMO's bookings
// go on while the journal works; two transfers of one file take turns. A day file that is not
// one of this format,
// is truncated or disagrees with itself is refused and left untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "transfer/transfer_status.h"

namespace kasse::vonrumo {

// What a transfer moved.
struct TransferCounts {
  long files = 0;        // day files transferred (or found complete)
  long refused = 0;      // day files refused
  long receipts = 0;     // receipts that went into the journal
  long positions = 0;    // their positions
  long marked_only = 0;  // receipts the journal held already: only their markers were set
  // Day files transferred whose receipts' VAT rates or quantity decimals are not certain (the
  // history MWST.HIS cannot place them), one line each (CP437).
  std::vector<std::string> warnings;
  long older = 0;   // day files older than what the journal holds of them
  long unheld = 0;  // positions marked as transferred that the journal does not hold
  long taken = 0;   // of them taken into the journal now (with their receipts)
};

// Where a transfer stands, for its progress line.
struct TransferProgress {
  const char* day_file;
  long receipt;    // receipts of this file done
  long receipts;   // receipts of this file
  long positions;  // positions transferred so far in this run
};
using TransferObserver = std::function<void(const TransferProgress& progress)>;

// Receipts per journal transaction.
inline constexpr int transfer_batch_receipts = 500;

// The places where a write or a commit can fail, each offered to the test seam below before it
// is done.
enum class TransferStep {
  journal_read,  // what the journal holds of the day file, for its generation
  journal_begin,
  journal_append,
  journal_commit,
  journal_rollback,  // taking back a batch after a failure
  marker_write,
  marker_sync,
  count_write,
  count_sync,
};
// Tests: returns true to make the step fail there (nullptr: no step fails).
using TransferFault = std::function<bool(TransferStep step)>;
extern TransferFault transfer_fault;

// What the transfer does with positions marked as transferred that the journal does not hold.
enum class UnheldMarked {
  name,  // names them and leaves their receipts as they are
  take,  // takes their receipts into the journal, with every position
};

// One day file of the data directory by its name "T_DDMMYY.DAT": ok, or transfer_refused,
// transfer_noticed, transfer_failed or transfer_foreign_shop with its reason (transfer_status.h).
Status transfer_day_file(journal::Journal& journal, const char* name, TransferCounts& counts,
                         const TransferObserver& observe, UnheldMarked unheld = UnheldMarked::name);

// Every day file of the data directory, in the order of their names. A refused file or a notice
// is reported through `refusal` (its message) and the others go on; the result is then the
// weightiest of them (a refusal before a notice, with the last one's text). A failure stops the
// run (also when the data directory is not there or cannot be read).
using TransferRefusal = std::function<void(const char* message)>;
Status transfer_all_day_files(journal::Journal& journal, TransferCounts& counts,
                              const TransferObserver& observe, const TransferRefusal& refusal,
                              UnheldMarked unheld = UnheldMarked::name);

// The names of the day files of the data directory, sorted; `listed` as for dos_file_names.
std::vector<std::string> data_day_files(bool* listed = nullptr);

}  // namespace kasse::vonrumo
