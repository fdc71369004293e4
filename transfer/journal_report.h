// The journal's totals of a date range in the layout of RUMO's totals report of a day file: the
// rates the journal holds are placed on the VAT keys that carry them in MWST.SYS, so that one
// day whose rates are unchanged gives the very lines of RUMO's report.
#pragma once

#include "config/vat_table.h"
#include "daybook/day_totals.h"
#include "daybook/totals_layout.h"
#include "journal/journal.h"

struct RangeReport {
  DayTotals totals;
  VatTable rates;
  TotalsCounts counts;  // receipts and positions; every position of the journal is booked
};

// False when the range holds more distinct rates than there are VAT keys, or a sum that the
// report's 32-bit amounts cannot carry (reason in `reason`, CP437). The counts are not bounded.
bool range_report(const JournalTotals& journal_totals, const VatTable& current_rates,
                  RangeReport& report, const char*& reason);
