// The check of the legal records in the journal (journal/journal_fiscal.h): the chains of the
// fiscal rows and of the closings, their numbers (1, 2, 3, ... without a gap per shop, and the
// same for the Z numbers), each closing's figures computed again from its transactions
// (fiscal::closings_not_matching over the records rebuilt from the rows) and from the journal's
// receipt rows its booked receipts link to (the totals per VAT key, cash and non-cash), and each
// booked receipt's row against its linked receipt row (sum, discount, payment kind); then the
// signing device's answers (tse_check.h).
#pragma once

#include "journal/journal.h"
#include "transfer/journal_check.h"

namespace kasse::vonrumo {

// One line (CP437) per finding and, when the journal holds legal records, a verdict line; the
// counts into `summary`. Nothing is said of a journal without them.
Status check_fiscal_records(journal::Journal& journal, const CheckLine& line,
                            CheckSummary& summary);

}  // namespace kasse::vonrumo
