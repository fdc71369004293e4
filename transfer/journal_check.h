// The check of the journal: the SHA-256 chain of every shop's receipt rows, the append-only
// guards, the heads of the chains noted earlier (on paper), and the journal's figures of each
// day file still in the data directory (of its generation) against the positions of that file
// that carry a booked marker (their count, the sum of their totals and of their discount
// shares), and each receipt the journal holds of it against the file, slot by slot; a file older
// than the journal (a copy brought back) is named; and the legal records the journal holds
// (fiscal_check.h); and the chain of the stock movements (journal/stock_movements.h).
#pragma once

#include <functional>
#include <vector>

#include "journal/journal.h"

namespace kasse::vonrumo {

struct CheckSummary {
  bool chain_intact = false;
  long receipts = 0;         // receipt rows walked
  long day_files = 0;        // day files compared
  long differences = 0;      // day files whose figures or receipts differ from the journal's, or
                             // older than it
  long unreadable = 0;       // day files that could not be compared (refused as a transfer would)
  long incomplete = 0;       // day files whose transfer was cut off before their markers
  long missing_guards = 0;   // append-only guards that are not there
  long heads_lost = 0;       // noted heads that the chain no longer runs through
  long fiscal_rows = 0;      // fiscal rows and closing rows walked
  long fiscal_findings = 0;  // breaks of their chains, gaps in their numbers, closings or
                             // receipts that do not agree (fiscal_check.h)
  long tse_answers = 0;      // the device's answers walked (tse_check.h)
  long tse_findings = 0;     // their chain broken, a signature not valid, a number missing
  long stock_movements = 0;  // stock movement rows walked
  long stock_findings = 0;   // breaks of their chain
};

// The journal's failure when it cannot be read.
// One line (CP437) per finding, then the closing verdict lines with the head of each shop's
// chain, through `line`.
using CheckLine = std::function<void(const char* line)>;
Status check_journal(journal::Journal& journal, const CheckLine& line, CheckSummary& summary,
                     const std::vector<journal::JournalNotedHead>& noted = {});

// Whether the check found anything or could not check something: a break of the chain, a
// difference, a day file not checked, a missing guard, a noted head lost or a finding in the
// legal records, the device's answers or the stock movements.
inline bool check_failed(const CheckSummary& summary) {
  return !summary.chain_intact || summary.differences != 0 || summary.unreadable != 0 ||
         summary.missing_guards != 0 || summary.heads_lost != 0 || summary.fiscal_findings != 0 ||
         summary.tse_findings != 0 || summary.stock_findings != 0;
}

}  // namespace kasse::vonrumo
