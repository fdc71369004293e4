// The till's legal records as the journal keeps them (journal/journal_fiscal.h), and back: a
// transaction and a closing of FISKAL.DAT mapped onto their rows, and the rows read back as the
// records, so that fiscal/closing.h can compute the closings again from the journal.
#pragma once

#include <cstdint>

#include "fiscal/fiscal_records.h"
#include "journal/journal_fiscal.h"

namespace kasse::vonrumo {

// The row of a transaction of `shop` (without its link to a receipt row and its positions) and
// of a closing.
journal::JournalFiscal fiscal_row(const fiscal::Transaction& t, std::int32_t shop);
journal::JournalClosing closing_row(const fiscal::Closing& c, std::int32_t shop);

// Back: the transaction of a row (without an abandoned sale's positions) and the closing.
// False when a stored time is none.
[[nodiscard]] bool transaction_of(const journal::JournalFiscal& row, fiscal::Transaction& t);
[[nodiscard]] bool closing_of(const journal::JournalClosing& row, fiscal::Closing& c);

}  // namespace kasse::vonrumo
