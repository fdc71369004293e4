#include "reports/totals_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "reports/output_channel.h"
#include "toolkit/numbers.h"

namespace kasse::reports {

using namespace toolkit;
using namespace config;
using namespace daybook;

namespace {

constexpr int day_width = 12;  // the amount columns of a day's report

// The sums the layout writes, whether a day's or a range's.
struct Sums {
  std::int64_t gross[vat_key_count];
  std::int64_t discount[vat_key_count];
  std::int64_t vat[vat_key_count];
  std::int64_t discount_vat[vat_key_count];
  std::int64_t cash_gross, cash_discount;
  std::int64_t cheque_gross, cheque_discount;
};

// How the layout adds and how wide its amounts are. A day's sums are guarded additions of
// 32-bit amounts, as RUMO adds them; a range's are plain 64-bit ones. Measuring, nothing is
// written: the widest amount is noted.
struct Layout {
  bool guarded;
  int width;
  bool measuring;
  int widest;

  // a + b; false when a guarded addition refused (the result message has been shown).
  bool add(std::int64_t a, std::int64_t b, std::int64_t& sum) {
    if (!guarded) {
      sum = a + b;
      return true;
    }
    // Guarded sums stay within the 32-bit limit, so every operand is a 32-bit value.
    sum = add_guarded(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
    return result_overflow == 0;
  }
  // The text of an amount, its width noted.
  AmountText text(std::int64_t value) {
    AmountText out = amount_text(value);
    widest = std::max(widest, static_cast<int>(std::strlen(out.text)));
    return out;
  }
};

// n line ends, each written even when Esc was pressed during the output.
void line_ends(const Layout& layout, int n) {
  if (layout.measuring) return;
  for (int k = 0; k < n; ++k) output_new_lines(1);
}

// "%-26s %12s": a label and one amount.
void amount_line(Layout& layout, const char* label, std::int64_t value) {
  AmountText amount = layout.text(value);
  if (layout.measuring) return;
  output_blanks(-1);
  output_formatted("%-26s %*s", label, layout.width, amount.text);
  line_ends(layout, 1);
}

// "%-26s %12s %12s %12s": a label with gross, VAT and net.
void three_amounts_line(Layout& layout, const char* label, std::int64_t gross, std::int64_t vat,
                        std::int64_t net) {
  AmountText a = layout.text(gross), b = layout.text(vat), c = layout.text(net);
  if (layout.measuring) return;
  output_blanks(-1);
  output_formatted("%-26s %*s %*s %*s", label, layout.width, a.text, layout.width, b.text,
                   layout.width, c.text);
}

bool rates_set_up(const VatTable& rates) {
  for (int k = 1; k < vat_key_count; ++k)
    if (rates.rates[k] != 0) return true;
  return false;
}

// Without VAT rates: the sums of all positions, whatever key they were booked with.
bool write_short_form(Layout& layout, const Sums& totals) {
  std::int64_t gross = 0, discount = 0;
  for (int k = 0; k < vat_key_count; ++k) {
    if (!layout.add(gross, totals.gross[k], gross)) return false;
    if (!layout.add(discount, totals.discount[k], discount)) return false;
  }
  amount_line(layout, "Gesamtsumme", gross);
  if (discount != 0) {
    amount_line(layout, "Rabattsumme", discount);
    std::int64_t end_sum;
    if (!layout.add(gross, discount, end_sum)) return false;
    amount_line(layout, "Endsumme", end_sum);
  }
  line_ends(layout, 1);
  return true;
}

// One line per key whose amount is not 0: the label with the whole percent of its rate (the
// VAT was computed with the exact rate), the amount, its VAT and the net; the amounts and their
// VAT added up into `sum` and `vat_sum`. The label and its rate fill 25 columns.
bool write_key_lines(Layout& layout, const char* label, const std::int64_t* amounts,
                     const std::int64_t* vats, const VatTable& rates, std::int64_t& sum,
                     std::int64_t& vat_sum) {
  const int rate_text_width = 25 - static_cast<int>(std::strlen(label)) - 2;
  sum = vat_sum = 0;
  for (int k = 0; k < vat_key_count; ++k) {
    if (amounts[k] == 0) continue;
    AmountText a = layout.text(amounts[k]), b = layout.text(vats[k]),
               c = layout.text(amounts[k] - vats[k]);
    if (!layout.measuring) {
      output_blanks(-1);
      output_formatted("%s%2d%-*s  %*s %*s %*s", label, rates.rates[k] / 100, rate_text_width,
                       "% MwSt)", layout.width, a.text, layout.width, b.text, layout.width, c.text);
    }
    if (!layout.add(sum, amounts[k], sum) || !layout.add(vat_sum, vats[k], vat_sum)) return false;
    line_ends(layout, 1);
  }
  return true;
}

// The gross amounts per key and their grand totals, the discounts per key and their totals,
// and the end sums.
bool write_vat_table(Layout& layout, const Sums& totals, const VatTable& rates) {
  if (!layout.measuring) {
    // "Brutto", "MwSt" and "Netto" end where their columns end.
    output_blanks(-1);
    output_formatted("%*s%s%*s%s%*s%s", 21 + layout.width, "", "Brutto", layout.width - 3, "",
                     "MwSt", layout.width - 4, "", "Netto");
  }
  line_ends(layout, 1);

  std::int64_t gross, vat, net;
  if (!write_key_lines(layout, "Summe (", totals.gross, totals.vat, rates, gross, vat))
    return false;
  if (!layout.add(gross, -vat, net)) return false;
  three_amounts_line(layout, "Gesamtsumme", gross, vat, net);
  line_ends(layout, 2);

  std::int64_t discount, discount_vat;
  if (!write_key_lines(layout, "Rabatt (", totals.discount, totals.discount_vat, rates, discount,
                       discount_vat))
    return false;
  if (discount != 0) {
    std::int64_t discount_net;
    if (!layout.add(discount, -discount_vat, discount_net)) return false;
    three_amounts_line(layout, "Rabattsumme", discount, discount_vat, discount_net);
    line_ends(layout, 2);
    std::int64_t end_gross, end_vat, end_net;
    if (!layout.add(gross, discount, end_gross) || !layout.add(vat, discount_vat, end_vat) ||
        !layout.add(end_gross, -end_vat, end_net))
      return false;
    three_amounts_line(layout, "Endsumme", end_gross, end_vat, end_net);
    line_ends(layout, 2);
  }
  return true;
}

// Everything below the counts.
bool write_sums(Layout& layout, const Sums& totals, const VatTable& rates) {
  if (!(rates_set_up(rates) ? write_vat_table(layout, totals, rates)
                            : write_short_form(layout, totals)))
    return false;
  if (totals.cheque_gross != 0 || totals.cheque_discount != 0) {
    std::int64_t cash, cheque;
    if (!layout.add(totals.cash_gross, totals.cash_discount, cash)) return false;
    amount_line(layout, "Bar", cash);
    if (!layout.add(totals.cheque_gross, totals.cheque_discount, cheque)) return false;
    amount_line(layout, "Scheck", cheque);
  }
  return true;
}

// The sums per key of a day's or a range's totals; the payment kinds are left to the caller.
template <typename Totals>
Sums key_sums(const Totals& totals) {
  Sums sums{};
  for (int k = 0; k < vat_key_count; ++k) {
    sums.gross[k] = totals.gross[k];
    sums.discount[k] = totals.discount[k];
    sums.vat[k] = totals.vat[k];
    sums.discount_vat[k] = totals.discount_vat[k];
  }
  return sums;
}

void write_head(const TotalsHead& head, const TotalsCounts& counts) {
  output_blanks(-1);
  output_formatted("Datei: %s   Datum: %s   Zeit: %s", head.file_name, head.date, head.time);
  output_new_lines(1);
  output_new_lines(1);
  output_blanks(-1);
  output_formatted("%-28s %10ld", "Anzahl Bons:", counts.receipts);
  output_new_lines(1);
  output_blanks(-1);
  output_formatted("%-28s %10ld", "Anzahl Positionen:", counts.positions);
  output_new_lines(1);
  output_blanks(-1);
  output_formatted("%-28s %10ld", "Gebuchte Positionen:", counts.booked);
  output_new_lines(1);
  output_new_lines(1);
}

}  // namespace

TotalsCounts day_file_counts(const DayFileHeader& header) {
  return {header.receipt_count, static_cast<long>(header.slot_count) - header.receipt_count,
          header.booked_count};
}

bool write_day_totals(const TotalsHead& head, const DayFileHeader& counts, const DayTotals& totals,
                      const VatTable& rates) {
  return write_day_totals(head, day_file_counts(counts), totals, rates);
}

bool write_day_totals(const TotalsHead& head, const TotalsCounts& counts, const DayTotals& totals,
                      const VatTable& rates) {
  Sums sums = key_sums(totals);
  sums.cash_gross = totals.cash_gross;
  sums.cash_discount = totals.cash_discount;
  sums.cheque_gross = totals.cheque_gross;
  sums.cheque_discount = totals.cheque_discount;
  write_head(head, counts);
  Layout layout{true, day_width, false, 0};
  return write_sums(layout, sums, rates);
}

void write_range_totals(const TotalsHead& head, const TotalsCounts& counts,
                        const RangeTotals& totals, const VatTable& rates) {
  Sums sums = key_sums(totals);
  // The journal keeps the money per payment kind as totals and shares together.
  sums.cash_gross = totals.cash;
  sums.cheque_gross = totals.cheque;
  Layout measure{false, day_width, true, 0};
  (void)write_sums(measure, sums, rates);
  write_head(head, counts);
  Layout layout{false, std::max(day_width, measure.widest), false, 0};
  (void)write_sums(layout, sums, rates);
}

}  // namespace kasse::reports
