// The layout of a day's totals through the output channel: the head, the counts of the day
// file, the VAT table per rate (or the short form of a shop without VAT rates), the discounts
// and the money per payment kind.
#pragma once

#include <cstdint>

#include "config/vat_table.h"
#include "daybook/day_file.h"
#include "daybook/day_totals.h"

namespace kasse::reports {

// The head names the day file (its name without path), a date and a time (display forms).
struct TotalsHead {
  const char* file_name;
  const char* date;
  const char* time;
};

// The counts below the head: receipts, position records, booked positions. A day file gives them
// from its header; a range of days (the journal of the data transfer) may count beyond a day
// file's 16-bit receipt count.
struct TotalsCounts {
  long receipts;
  long positions;
  long booked;
};
TotalsCounts day_file_counts(const daybook::DayFileHeader& header);

// The sums of a range of days (the journal of the data transfer), 64-bit, per VAT key as a day's.
struct RangeTotals {
  std::int64_t gross[config::vat_key_count];
  std::int64_t discount[config::vat_key_count];
  std::int64_t vat[config::vat_key_count];
  std::int64_t discount_vat[config::vat_key_count];
  std::int64_t cash;    // totals and discount shares of the receipts paid cash
  std::int64_t cheque;  // the same for cheque
};

// Writes the totals from the current line on, every line after the left margin. Line ends are
// all written even after Esc (the totals are not cut short). False when a guarded addition
// refused (the result message has been shown): the output stops there.
[[nodiscard]] bool write_day_totals(const TotalsHead& head, const TotalsCounts& counts,
                                    const daybook::DayTotals& totals,
                                    const config::VatTable& rates);
// The same with the counts of a day file's header.
[[nodiscard]] bool write_day_totals(const TotalsHead& head, const daybook::DayFileHeader& counts,
                                    const daybook::DayTotals& totals,
                                    const config::VatTable& rates);
// The same layout for a range: the sums are added in 64 bits without a limit, and the amount
// columns, 12 wide as a day's, are widened together when an amount needs more.
void write_range_totals(const TotalsHead& head, const TotalsCounts& counts,
                        const RangeTotals& totals, const config::VatTable& rates);

}  // namespace kasse::reports
