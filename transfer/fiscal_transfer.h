// The till's legal records (FISKAL.DAT in the data directory, fiscal/fiscal_records.h) into the
// journal, after the day files: every record the journal does not hold yet, in order of number,
// in one transaction (a repeated transfer takes only what is missing). The signing device's
// answers (journal/journal_tse.h) go in the same transaction: each answer whose record the journal
// holds and that it does not hold yet (one that reached FISKAL.DAT after its record went over
// goes with a later transfer), and the devices' keys. A receipt still in flight,
// or a booked one whose receipt row the journal does not hold yet (its day file refused or not
// transferred), waits with everything after it for a later transfer. Without FISKAL.DAT nothing
// is done and nothing said.
#pragma once

#include <string>

#include "journal/journal.h"
#include "platform/status.h"

namespace kasse::vonrumo {

struct FiscalCounts {
  bool kept = false;  // FISKAL.DAT is there
  long records = 0;   // transactions taken into the journal
  long closings = 0;  // closings taken into the journal
  long waiting = 0;   // records and closings left for a later transfer
  long answers = 0;   // the device's answers taken into the journal
};

// Ok; transfer_noticed when records wait (the text names the first and why), transfer_refused
// when FISKAL.DAT cannot be read or does not follow on from the journal, transfer_failed when
// the journal failed (nothing of the run's records is in it then).
Status transfer_fiscal_records(journal::Journal& journal, FiscalCounts& counts);

// "Fiskalsätze: 12 und 2 Abschlüsse übertragen, 3 warten" (CP437), and when answers were
// taken "; 14 TSE-Antworten".
std::string fiscal_counts_text(const FiscalCounts& counts);

}  // namespace kasse::vonrumo
