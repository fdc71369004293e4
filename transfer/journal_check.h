// The check of the journal: the SHA-256 chain of every shop's receipt rows, and the journal's
// figures of each day file still in the data directory (of its generation) against the positions
// of that file that carry a booked marker (their count, the sum of their totals and of their
// discount shares).
#pragma once

#include <functional>

#include "journal/journal.h"

struct CheckSummary {
  bool chain_intact = false;
  long receipts = 0;     // receipt rows walked
  long day_files = 0;    // day files compared
  long differences = 0;  // day files whose figures differ from the journal's, or older than it
  long unreadable = 0;   // day files that could not be compared (refused as a transfer would)
};

// Results besides journal_ok: the journal's own error codes when it cannot be read.
// One line (CP437) per finding, then the closing verdict lines, through `line`.
using CheckLine = std::function<void(const char* line)>;
int check_journal(Journal& journal, const CheckLine& line, CheckSummary& summary);

// Whether the check found a break of the chain or a difference.
inline bool check_failed(const CheckSummary& summary) {
  return !summary.chain_intact || summary.differences != 0;
}
