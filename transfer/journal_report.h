// The journal's totals of a date range in the layout of RUMO's totals report of a day file: the
// rates the journal holds are placed on the VAT keys that carry them in MWST.SYS, so that one
// day whose rates are unchanged gives the very lines of RUMO's report.
#pragma once

#include "config/vat_table.h"
#include "journal/journal.h"
#include "platform/status.h"
#include "reports/totals_layout.h"

namespace kasse::vonrumo {

struct RangeReport {
  reports::RangeTotals totals;
  config::VatTable rates;
  reports::TotalsCounts counts;  // receipts and positions; every position of the journal is booked
};

// transfer_too_many_rates when the range holds more distinct rates than there are VAT keys.
// Sums and counts are not bounded: they are the journal's 64-bit ones.
Status range_report(const journal::JournalTotals& journal_totals,
                    const config::VatTable& current_rates, RangeReport& report);

}  // namespace kasse::vonrumo
