/*
 * Lays the journal's totals per rate out on the VAT keys of the totals report. Each rate is given
 * a key of its own by key_for_rate, and range_report marks it used before it asks for the next, so
 * two rates do not share a column.
 */
#include "transfer/journal_report.h"

#include <cstdint>

#include "platform/cp437.h"
#include "transfer/transfer_status.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace config;
using namespace journal;

namespace {

// The key on which a rate is shown: the key that carries it in MWST.SYS (key 0 for rate 0),
// else a key that neither carries a rate of the range nor has been used.
int key_for_rate(std::int16_t rate, const VatTable& current, const JournalTotals& journal,
                 const bool* used) {
  if (rate == 0 && !used[0]) return 0;
  for (int k = 1; k < vat_key_count; ++k)
    if (!used[k] && current.rates[k] == rate) return k;
  // A key whose current rate also occurs in the range is passed over, as that rate needs it. With
  // 1900 on key 1 and 700 on key 2, a range of 1600 and 1900 puts 1600 on key 2.
  for (int k = 1; k < vat_key_count; ++k) {
    if (used[k]) continue;
    bool carries_range_rate = false;
    for (const JournalRateTotals& r : journal.rates)
      if (current.rates[k] == r.vat_rate) carries_range_rate = true;
    if (!carries_range_rate) return k;
  }
  // Last resort: any free key but 0, which is kept for rate 0.
  for (int k = 1; k < vat_key_count; ++k)
    if (!used[k]) return k;
  return -1;
}

}  // namespace

Status range_report(const JournalTotals& journal, const VatTable& current_rates,
                    RangeReport& report) {
  report = RangeReport{};
  report.rates = current_rates;
  bool used[vat_key_count] = {};
  for (const JournalRateTotals& r : journal.rates) {
    int k = key_for_rate(r.vat_rate, current_rates, journal, used);
    // The report is partly filled by now, so it is of no use after this failure.
    if (k < 0)
      return Status::failure(transfer_too_many_rates,
                             "Mehr MwSt-Sätze, als die Auswertung zeigen kann"_cp);
    used[k] = true;
    report.rates.rates[k] = r.vat_rate;
    report.totals.gross[k] = r.gross;
    report.totals.vat[k] = r.vat;
    report.totals.discount[k] = r.discount;
    report.totals.discount_vat[k] = r.discount_vat;
  }
  report.totals.cash = journal.cash;
  report.totals.cheque = journal.cheque;
  report.counts.receipts = static_cast<long>(journal.receipts);
  report.counts.positions = static_cast<long>(journal.positions);
  report.counts.booked = static_cast<long>(journal.positions);
  return {};
}

}  // namespace kasse::vonrumo
