// Internal to journal/.
// The hash of a receipt row: SHA-256 over a canonical encoding of the row's fields, its positions
// and the hash of the shop's previous row, and the hashes' text form in the database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "journal/journal.h"
#include "journal/journal_fiscal.h"
#include "journal/journal_tse.h"

namespace kasse::journal {

// Over receipt.previous_hash, the receipt's fields (its stored position count among them) and
// the `count` positions given, in this order. The sequence number is not part of it: it only
// orders the rows, and a row's place in the chain is the hash it links to, so that renumbered
// rows around one put in or taken out by hand still show where that happened. False when the
// digest cannot be computed.
[[nodiscard]] bool receipt_hash(const JournalReceipt& receipt, const JournalPosition* positions,
                                int count, unsigned char hash[journal_hash_size]);

// The encoding the hashes take their fields in: fixed-width little-endian integers, texts (up to
// `size` bytes or their terminator) with their length in front, so that no two different rows
// encode to the same bytes.
void hash_put_integer(std::string& out, std::int64_t value);
void hash_put_text(std::string& out, const char* text, std::size_t size);
// A fiscal row's over its fields (previous_hash and receipt_hash among them) and the `count`
// positions of an abandoned sale; a closing row's over its fields (previous_hash and last_hash
// among them).
[[nodiscard]] bool fiscal_hash(const JournalFiscal& fiscal, const JournalPosition* positions,
                               int count, unsigned char hash[journal_hash_size]);
[[nodiscard]] bool closing_hash(const JournalClosing& closing,
                                unsigned char hash[journal_hash_size]);
// A device's answer row's over its fields (previous_hash among them).
[[nodiscard]] bool tse_hash(const JournalTse& tse, unsigned char hash[journal_hash_size]);

// 64 lower-case hex digits, and back (false for anything else).
std::string hash_to_hex(const unsigned char hash[journal_hash_size]);
[[nodiscard]] bool hash_from_hex(std::string_view hex, unsigned char hash[journal_hash_size]);

}  // namespace kasse::journal
