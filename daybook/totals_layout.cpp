#include "daybook/totals_layout.h"

#include <cstdint>
#include <cstring>

#include "daybook/output_channel.h"
#include "toolkit/numbers.h"
#include "toolkit/screen.h"

namespace {

// n line ends, each written even when Esc was pressed during the output.
void line_ends(int n) {
  for (int k = 0; k < n; ++k) output_new_lines(1);
}

// a + b, guarded; false when the sum reached the result limit.
bool add(std::int32_t a, std::int32_t b, std::int32_t& sum) {
  sum = add_guarded(a, b);
  return result_overflow == 0;
}

// "%-26s %12s": a label and one amount.
void amount_line(const char* label, std::int32_t value) {
  output_blanks(-1);
  output_formatted("%-26s %12s", label, amount_text(value).text);
  line_ends(1);
}

// "%-26s %12s %12s %12s": a label with gross, VAT and net.
void three_amounts_line(const char* label, std::int32_t gross, std::int32_t vat,
                        std::int32_t net) {
  output_blanks(-1);
  output_formatted("%-26s %12s %12s %12s", label, amount_text(gross).text, amount_text(vat).text,
                   amount_text(net).text);
}

bool rates_set_up(const VatTable& rates) {
  for (int k = 1; k < vat_key_count; ++k)
    if (rates.rates[k] != 0) return true;
  return false;
}

// Without VAT rates: the sums of all positions, whatever key they were booked with.
bool write_short_form(const DayTotals& totals) {
  std::int32_t gross = 0, discount = 0;
  for (int k = 0; k < vat_key_count; ++k) {
    if (!add(gross, totals.gross[k], gross)) return false;
    if (!add(discount, totals.discount[k], discount)) return false;
  }
  amount_line("Gesamtsumme", gross);
  if (discount != 0) {
    amount_line("Rabattsumme", discount);
    std::int32_t end_sum;
    if (!add(gross, discount, end_sum)) return false;
    amount_line("Endsumme", end_sum);
  }
  line_ends(1);
  return true;
}

// One line per key whose amount is not 0: the label with the whole percent of its rate (the
// VAT was computed with the exact rate), the amount, its VAT and the net; the amounts and their
// VAT added up into `sum` and `vat_sum`. The label and its rate fill 25 columns.
bool write_key_lines(const char* label, const std::int32_t* amounts, const std::int32_t* vats,
                     const VatTable& rates, std::int32_t& sum, std::int32_t& vat_sum) {
  const int rate_text_width = 25 - static_cast<int>(std::strlen(label)) - 2;
  sum = vat_sum = 0;
  for (int k = 0; k < vat_key_count; ++k) {
    if (amounts[k] == 0) continue;
    output_blanks(-1);
    output_formatted("%s%2d%-*s  %12s %12s %12s", label, rates.rates[k] / 100, rate_text_width,
                     "% MwSt)", amount_text(amounts[k]).text, amount_text(vats[k]).text,
                     amount_text(amounts[k] - vats[k]).text);
    if (!add(sum, amounts[k], sum) || !add(vat_sum, vats[k], vat_sum)) return false;
    line_ends(1);
  }
  return true;
}

// The gross amounts per key and their grand totals, the discounts per key and their totals,
// and the end sums.
bool write_vat_table(const DayTotals& totals, const VatTable& rates) {
  output_blanks(-1);
  output_formatted("%33s%s", "", "Brutto         MwSt        Netto");
  line_ends(1);

  std::int32_t gross, vat, net;
  if (!write_key_lines("Summe (", totals.gross, totals.vat, rates, gross, vat)) return false;
  if (!add(gross, -vat, net)) return false;
  three_amounts_line("Gesamtsumme", gross, vat, net);
  line_ends(2);

  std::int32_t discount, discount_vat;
  if (!write_key_lines("Rabatt (", totals.discount, totals.discount_vat, rates, discount,
                       discount_vat))
    return false;
  if (discount != 0) {
    std::int32_t discount_net;
    if (!add(discount, -discount_vat, discount_net)) return false;
    three_amounts_line("Rabattsumme", discount, discount_vat, discount_net);
    line_ends(2);
    std::int32_t end_gross, end_vat, end_net;
    if (!add(gross, discount, end_gross) || !add(vat, discount_vat, end_vat) ||
        !add(end_gross, -end_vat, end_net))
      return false;
    three_amounts_line("Endsumme", end_gross, end_vat, end_net);
    line_ends(2);
  }
  return true;
}

}  // namespace

TotalsCounts day_file_counts(const DayFileHeader& header) {
  return {header.receipt_count, static_cast<long>(header.slot_count) - header.receipt_count,
          header.booked_count};
}

bool write_day_totals(const TotalsHead& head, const DayFileHeader& counts,
                      const DayTotals& totals, const VatTable& rates) {
  return write_day_totals(head, day_file_counts(counts), totals, rates);
}

bool write_day_totals(const TotalsHead& head, const TotalsCounts& counts,
                      const DayTotals& totals, const VatTable& rates) {
  output_blanks(-1);
  output_formatted("Datei: %s   Datum: %s   Zeit: %s", head.file_name, head.date, head.time);
  line_ends(2);
  output_blanks(-1);
  output_formatted("%-28s %10ld", "Anzahl Bons:", counts.receipts);
  line_ends(1);
  output_blanks(-1);
  output_formatted("%-28s %10ld", "Anzahl Positionen:", counts.positions);
  line_ends(1);
  output_blanks(-1);
  output_formatted("%-28s %10ld", "Gebuchte Positionen:", counts.booked);
  line_ends(2);

  if (!(rates_set_up(rates) ? write_vat_table(totals, rates) : write_short_form(totals)))
    return false;

  if (totals.cheque_gross != 0 || totals.cheque_discount != 0) {
    std::int32_t cash, cheque;
    if (!add(totals.cash_gross, totals.cash_discount, cash)) return false;
    amount_line("Bar", cash);
    if (!add(totals.cheque_gross, totals.cheque_discount, cheque)) return false;
    amount_line("Scheck", cheque);
  }
  return true;
}
