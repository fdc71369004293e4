/*
 * Sums the open day file position by position. The loop reads one receipt at a time into the
 * shared receipt_header and line_table, then books its positions before the next read replaces
 * them. Any refused addition ends the run at once and leaves the totals half filled.
 */
#include "daybook/day_totals.h"

#include "toolkit/numbers.h"

namespace kasse::daybook {

using namespace toolkit;
using namespace config;

namespace {

// target += value, guarded; false when the sum reached the result limit.
bool add_to(std::int32_t& target, std::int32_t value) {
  // The sum is taken over only when the guard let it pass, so a refused addition leaves the target
  // at its old value.
  std::int32_t sum = add_guarded(target, value);
  if (result_overflow) return false;
  target = sum;
  return true;
}

}  // namespace

int totals_key_index(char vat_key) { return vat_key >= '0' && vat_key <= '9' ? vat_key - '0' : 0; }

bool add_receipt_to_totals(DayTotals& totals, const ReceiptHeader& header,
                           const LineRecord* positions, const VatTable& rates) {
  int n = header.position_count;
  if (n > max_receipt_positions) n = max_receipt_positions;
  for (int i = 1; i <= n; ++i) {
    const LineRecord& line = positions[i];
    int k = totals_key_index(line.vat_key);
    if (!add_to(totals.gross[k], line.total)) return false;
    if (!add_to(totals.discount[k], line.discount_share)) return false;
    if (header.payment_kind == payment_cash) {
      if (!add_to(totals.cash_gross, line.total)) return false;
      if (!add_to(totals.cash_discount, line.discount_share)) return false;
    } else if (header.payment_kind == payment_cheque) {
      if (!add_to(totals.cheque_gross, line.total)) return false;
      if (!add_to(totals.cheque_discount, line.discount_share)) return false;
    }
    if (k != 0) {
      // The VAT is taken out position by position, so a key's sum can differ by some cents from
      // the VAT of its gross total.
      totals.vat[k] += vat_contained(line.total, rates.rates[k]);
      totals.discount_vat[k] += vat_contained(line.discount_share, rates.rates[k]);
    }
  }
  return true;
}

Status total_day_file(DayTotals& totals, const VatTable& rates) {
  totals = DayTotals{};
  DayBlockReader reader(day_file.file);
  long slot = 1;
  for (int receipt = 1; receipt <= day_file.header.receipt_count; ++receipt) {
    if (Status read = read_receipt(reader, slot); !read.ok()) return read;
    if (!add_receipt_to_totals(totals, receipt_header, line_table, rates))
      return Status::failure(totals_overflow, "");
    // A receipt fills one slot for its header and one per position: with 3 positions at slot 1,
    // the next receipt starts at slot 5.
    slot += receipt_header.position_count + 1;
  }
  return Status();
}

}  // namespace kasse::daybook
