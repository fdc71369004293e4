// The figures of a Kassenabschluss as RUMO shows them before the count, and its numbered Z report
// through the output channel (the printer selected).
#pragma once

#include <cstdint>
#include <vector>

#include "fiscal/fiscal_records.h"

namespace kasse::rumo {

// One line of figures: a label of at most 17 characters (no umlauts: the printer gets it
// unconverted) and its amount in hundredths.
struct ClosingFigure {
  char label[18];
  std::int64_t amount;
};

// The turnover per VAT key that has some (its rate from the VAT table), cash and non-cash, the
// six kinds of cash movement and the book cash, in that order.
std::vector<ClosingFigure> closing_figures(const fiscal::Closing& closing);

// "Bon-Nr. 1 bis 7", or the text for a closing of nothing since the last one (48 bytes).
void closing_range_text(const fiscal::Closing& closing, char* out, int size);

// The Z report of a recorded closing: number, time, receipt range, the figures, the
// Zählprotokoll with pieces and values, counted cash and difference.
void print_closing_report(const fiscal::Closing& closing);

}  // namespace kasse::rumo
