// The totals of a business day from its day file: gross amounts, discounts and the VAT contained
// in them per VAT key, and the money taken per payment kind. The computation only, apart from
// any output.
#pragma once

#include <cstdint>

#include "config/vat_table.h"
#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "platform/status.h"

namespace kasse::daybook {

// All amounts in hundredths.
struct DayTotals {
  std::int32_t gross[config::vat_key_count];         // position totals per VAT key
  std::int32_t discount[config::vat_key_count];      // their discount shares (0 or negative)
  std::int32_t vat[config::vat_key_count];           // the VAT contained in the totals
  std::int32_t discount_vat[config::vat_key_count];  // the VAT contained in the discount shares
  std::int32_t cash_gross, cash_discount;            // receipts paid cash
  std::int32_t cheque_gross, cheque_discount;        // receipts paid by cheque
};

// The VAT key index of a position: '0' to '9' give 0 to 9. Any other byte (the sale never books
// one) counts as key 0, without VAT, so that its money is not lost from the totals.
int totals_key_index(char vat_key);

// Adds the positions 1 to header.position_count (at most 50) of `positions` (positions[i] is
// position i, as in the line table) at the rates of `rates`. Gross amounts, discounts and the
// payment-kind sums are guarded additions: false when one refused (the result message has been
// shown); the totals are then incomplete. The VAT sums are plain additions of the rounded
// shares.
[[nodiscard]] bool add_receipt_to_totals(DayTotals& totals, const ReceiptHeader& header,
                                         const LineRecord* positions,
                                         const config::VatTable& rates);

// The totals of the open day file: every receipt from slot 1 on, as its header counts them,
// read into receipt_header and the line table. Ok; error 12 with its message; or
// totals_overflow (no text): a guarded addition refused.
inline constexpr int totals_overflow = -1;
Status total_day_file(DayTotals& totals, const config::VatTable& rates);

}  // namespace kasse::daybook
