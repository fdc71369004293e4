// The till's legal records as the journal keeps them (journal/journal_fiscal.h), and back: a
// transaction and a closing of FISKAL.DAT mapped onto their rows, and the rows read back as the
// records, so that fiscal/closing.h can compute the closings again from the journal.
#pragma once

#include <cstdint>

#include "fiscal/fiscal_records.h"
#include "journal/journal_fiscal.h"
#include "journal/journal_tse.h"

namespace kasse::vonrumo {

// The row of a transaction of `shop` (without its link to a receipt row and its positions) and
// of a closing.
journal::JournalFiscal fiscal_row(const fiscal::Transaction& t, std::int32_t shop);
journal::JournalClosing closing_row(const fiscal::Closing& c, std::int32_t shop);

// Back: the transaction of a row (without an abandoned sale's positions) and the closing.
// False when a stored time is none.
[[nodiscard]] bool transaction_of(const journal::JournalFiscal& row, fiscal::Transaction& t);
[[nodiscard]] bool closing_of(const journal::JournalClosing& row, fiscal::Closing& c);

// The row of a device's answer for `owner` (journal_tse_transaction, ...) and `number`, and of
// a device's key; false when a field does not fit its column (a text holding a 0 byte).
[[nodiscard]] bool tse_row(const fiscal::TseRecord& r, std::int16_t owner, std::int32_t number,
                           std::int32_t shop, journal::JournalTse& row);
[[nodiscard]] bool tse_key_row(const std::string& serial_number, const std::string& public_key,
                               std::int32_t shop, journal::JournalTseKey& row);
// Back: the answer of a row (without its public key); false when a stored time or hex field is
// not one.
[[nodiscard]] bool tse_record_of(const journal::JournalTse& row, fiscal::TseRecord& r);
// Back: a key row's serial number and key as bytes; false when they are not hex digits.
[[nodiscard]] bool tse_key_of(const journal::JournalTseKey& row, std::string& serial_number,
                              std::string& public_key);

}  // namespace kasse::vonrumo
