/*
 * Turns a recorded closing into labelled amounts and prints them as a Z report. closing_figures
 * builds the list in its fixed order, and print_closing_report prints that same list between
 * begin_till_printout and end_till_printout. The amounts are taken from the closing as they stand;
 * the value of the counted pieces is the one thing worked out here.
 */
#include "register/closing_report.h"

#include <cstdio>

#include "config/vat_table.h"
#include "fiscal/closing.h"
#include "platform/cp437.h"
#include "register/receipt.h"
#include "register/sale_window.h"
#include "reports/output_channel.h"
#include "toolkit/numbers.h"

namespace kasse::rumo {

using namespace fiscal;
using namespace toolkit;
using namespace reports;

namespace {

// A longer label is cut to 17 characters and still terminated.
ClosingFigure figure(const char* label, std::int64_t amount) {
  ClosingFigure f{};
  std::snprintf(f.label, sizeof f.label, "%s", label);
  f.amount = amount;
  return f;
}

// The place in the array is the index into closing.movements, so both orders must agree or an
// amount prints under the wrong name. A missing entry would be a null pointer handed to "%s".
const char* const movement_labels[movement_kind_count] = {"Anfangsbestand", "Einlagen",
                                                          "Entnahmen",      "Geldtransit",
                                                          "Einzahlungen",   "Auszahlungen"};

void print_amount(const char* label, std::int64_t amount) {
  show_amount_line(0, 0, label, amount_text(amount).text);
}

}  // namespace

std::vector<ClosingFigure> closing_figures(const Closing& closing) {
  std::vector<ClosingFigure> figures;
  for (int k = 0; k < vat_key_count; ++k) {
    // A key whose sales and returns cancel out to 0 gets no line either.
    if (closing.vat_totals[k] == 0) continue;
    char label[18];
    std::snprintf(label, sizeof label, "MW %d %s %%", k,
                  format_fixed_short(config::vat_table.rates[k], 2, 1));
    figures.push_back(figure(label, closing.vat_totals[k]));
  }
  // From here on a line appears even when its amount is 0, unlike the VAT lines.
  figures.push_back(figure("Bar", closing.cash));
  figures.push_back(figure("Unbar", closing.non_cash));
  for (int k = 0; k < movement_kind_count; ++k)
    figures.push_back(figure(movement_labels[k], closing.movements[k]));
  figures.push_back(figure("Sollbestand", closing.book_cash));
  return figures;
}

void closing_range_text(const Closing& closing, char* out, int size) {
  // A first number above the last marks the empty range; equal numbers are a range of one receipt,
  // "Bon-Nr. 7 bis 7".
  if (closing.first_number > closing.last_number)
    std::snprintf(out, static_cast<std::size_t>(size), "%s",
                  "Keine Buchung seit dem letzten Abschluss");
  else
    std::snprintf(out, static_cast<std::size_t>(size), "Bon-Nr. %ld bis %ld",
                  static_cast<long>(closing.first_number), static_cast<long>(closing.last_number));
}

void print_closing_report(const Closing& closing) {
  begin_till_printout();
  char line[64];
  std::snprintf(line, sizeof line, "Kassenabschluss Nr. %ld", static_cast<long>(closing.z_number));
  print_till_line(line);
  print_till_time("Abschluss", closing.time);
  closing_range_text(closing, line, sizeof line);
  print_till_line(line);
  std::snprintf(line, sizeof line, "Bons %ld, Abbrüche %ld"_cp, static_cast<long>(closing.receipts),
                static_cast<long>(closing.abandoned));
  print_till_line(line);
  output_new_lines(1);
  for (const ClosingFigure& f : closing_figures(closing)) print_amount(f.label, f.amount);
  output_new_lines(1);
  print_till_line("Zählprotokoll:"_cp);
  for (int k = 0; k < denomination_count; ++k) {
    if (closing.pieces[k] == 0) continue;
    AmountText value = amount_text(denominations[k]);
    // Widened before the multiplication, so the product is formed in 64 bits: 3 pieces of 5000
    // give 15000.
    AmountText total = amount_text(static_cast<std::int64_t>(closing.pieces[k]) * denominations[k]);
    std::snprintf(line, sizeof line, "%6ld x %7s %12s", static_cast<long>(closing.pieces[k]),
                  value.text, total.text);
    print_till_line(line);
  }
  print_amount("Istbestand", closing.counted_cash);
  print_amount("Differenz", closing.difference);
  // Number 0 means that no movement was booked for the difference; the amount itself is printed
  // above in either case.
  if (closing.difference_number != 0) {
    std::snprintf(line, sizeof line, "Differenz gebucht als Nr. %ld",
                  static_cast<long>(closing.difference_number));
    print_till_line(line);
  }
  print_signature_block(closing.tse);
  end_till_printout();
}

}  // namespace kasse::rumo
