/*
 * Works out a closing's figures from a list of transactions, without reading or writing a file.
 * movement_effect gives an entered amount its sign before it is recorded; compute_closing later
 * adds those signed amounts up as they stand, next to the booked receipts, and sets the counted
 * cash against the book cash. closings_not_matching runs the same computation over stored
 * closings, so a change to it also decides whether older records still agree.
 */
#include "fiscal/closing.h"

#include "platform/cp437.h"

namespace kasse::fiscal {

// 5000 entered for an Entnahme gives -5000, and -5000 entered for it is refused.
Result<std::int32_t> movement_effect(Kind kind, std::int32_t entered) {
  bool fits = false;
  std::int32_t effect = entered;
  switch (kind) {
    case Kind::anfangsbestand: fits = entered >= 0; break;
    case Kind::einlage:
    case Kind::einzahlung: fits = entered > 0; break;
    case Kind::entnahme:
    case Kind::auszahlung:
      fits = entered > 0;
      effect = -entered;
      break;
    case Kind::geldtransit: fits = entered != 0; break;
    default: break;
  }
  if (!fits) return Status::failure(1, "Betrag oder Art der Bewegung ungültig"_cp);
  return effect;
}

// Relies on the movement kinds standing one after another in Kind from anfangsbestand on.
int movement_slot(Kind kind) {
  int k = static_cast<int>(kind) - static_cast<int>(Kind::anfangsbestand);
  return kind != Kind::differenz && k >= 0 && k < movement_kind_count ? k : -1;
}

std::int64_t counted_cash(const std::int32_t (&pieces)[denomination_count]) {
  std::int64_t total = 0;
  for (int k = 0; k < denomination_count; ++k)
    total += static_cast<std::int64_t>(pieces[k]) * denominations[k];
  return total;
}

namespace {

bool booked_receipt(const Transaction& t) {
  return (t.kind == Kind::beleg || t.kind == Kind::storno) && t.outcome == Outcome::booked;
}

}  // namespace

std::int64_t book_cash(const std::vector<Transaction>& since_last_closing) {
  std::int64_t cash = 0;
  for (const Transaction& t : since_last_closing) {
    if (is_cash_movement(t.kind)) cash += t.amount;
    if (booked_receipt(t) && t.payment_kind == daybook::payment_cash) cash += t.total();
  }
  return cash;
}

Closing compute_closing(const std::vector<Transaction>& since_last_closing, std::int32_t z_number,
                        std::int32_t first_number, const FiscalTime& time,
                        const std::int32_t (&pieces)[denomination_count]) {
  Closing closing;
  closing.z_number = z_number;
  closing.time = time;
  closing.first_number = first_number;
  // Starts one before the first number, so a closing over no transactions ends before it begins.
  // With first_number 12 and transactions 12 to 15 it becomes 15; a difference then takes 16 and
  // moves last_number to 16.
  closing.last_number = first_number - 1;
  for (const Transaction& t : since_last_closing) {
    if (t.number > closing.last_number) closing.last_number = t.number;
    if (t.kind == Kind::belegabbruch) ++closing.abandoned;
    if (int slot = movement_slot(t.kind); slot >= 0) closing.movements[slot] += t.amount;
    if (!booked_receipt(t)) continue;
    ++closing.receipts;
    for (int k = 0; k < vat_key_count; ++k) closing.vat_totals[k] += t.vat_amounts[k];
    (t.payment_kind == daybook::payment_cash ? closing.cash : closing.non_cash) += t.total();
  }
  for (int k = 0; k < denomination_count; ++k) closing.pieces[k] = pieces[k];
  closing.book_cash = book_cash(since_last_closing);
  closing.counted_cash = counted_cash(pieces);
  closing.difference = closing.counted_cash - closing.book_cash;
  if (closing.difference != 0) closing.difference_number = ++closing.last_number;
  return closing;
}

std::vector<std::int32_t> closings_not_matching(const FiscalLog& log) {
  std::vector<std::int32_t> wrong;
  for (const Closing& closing : log.closings) {
    std::vector<Transaction> closed;
    // The Differenz lies within the closing's numbers but came out of the closing itself: counted
    // again it would enter the book cash and bring the difference to 0.
    for (const Transaction& t : log.transactions)
      if (t.number >= closing.first_number && t.number <= closing.last_number &&
          t.kind != Kind::differenz)
        closed.push_back(t);
    Closing again = compute_closing(closed, closing.z_number, closing.first_number, closing.time,
                                    closing.pieces);
    // The device's part is no figure of the closing.
    again.tse_transaction = closing.tse_transaction;
    again.tse = closing.tse;
    if (!(again == closing)) wrong.push_back(closing.z_number);
  }
  return wrong;
}

}  // namespace kasse::fiscal
