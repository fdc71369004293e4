// The Kassenabschluss as pure functions over the transactions since the last closing.
//
// Book cash (what the drawer must hold) = the effects of the cash movements (Anfangsbestand +
// Einlagen - Entnahmen +/- Geldtransit + Einzahlungen - Auszahlungen, each recorded with its
// effect's sign) + the amounts (sum and discount) of the booked receipts paid cash (Beleg and
// Storno; a Storno's is negative). Receipts not booked and abandoned sales move no money;
// receipts paid by cheque are non-cash. The difference is counted cash - book cash: short is
// negative. Totals per VAT key count the booked receipts paid either way.
#pragma once

#include <cstdint>
#include <vector>

#include "fiscal/fiscal_records.h"

namespace kasse::fiscal {

// The effect on the drawer of an amount entered for a movement: Entnahme and Auszahlung take
// out; Geldtransit is entered signed. Refused: an entered amount of the wrong sign or 0 (an
// Anfangsbestand may be 0), the kinds that are no movement a cashier enters, and Differenz.
[[nodiscard]] Result<std::int32_t> movement_effect(Kind kind, std::int32_t entered);

// The slot of a movement kind in Closing::movements, or -1 (Differenz and non-movements).
int movement_slot(Kind kind);

std::int64_t counted_cash(const std::int32_t (&pieces)[denomination_count]);
std::int64_t book_cash(const std::vector<Transaction>& since_last_closing);

// The closing with the given Z number over `since_last_closing`, numbered from `first_number`
// (the number after the last closing's); a difference takes the number after the last one.
Closing compute_closing(const std::vector<Transaction>& since_last_closing, std::int32_t z_number,
                        std::int32_t first_number, const FiscalTime& time,
                        const std::int32_t (&pieces)[denomination_count]);

// The Z numbers of the closings whose stored figures are not those of their transactions (the
// check of the records: each closing computed again from what it closed and its counted pieces).
std::vector<std::int32_t> closings_not_matching(const FiscalLog& log);

}  // namespace kasse::fiscal
