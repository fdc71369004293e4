// The receipt of a completed sale, printed through the output channel: the shop's address, the
// heading with date and time, the positions, the totals, the VAT contained per VAT key, the
// receipt text and the feed to the end of the receipt.
#pragma once

#include <cstdint>

#include "config/vat_table.h"

namespace kasse::rumo {

// Prints the receipt of receipt_header and line records 1 to n; the output channel is on the
// printer. payment is 0 when the amount paid was not asked.
void print_receipt(std::int32_t payment);

// The VAT contained in positions 1 to n, per VAT key (1 to 9 are used), and whether some
// position has a key from 1 to 9.
struct VatShares {
  std::int32_t amount[config::vat_key_count];
  bool any;
};
void compute_vat_shares(int n, VatShares& shares);

}  // namespace kasse::rumo
