// The signing device's answers in the journal: for each fiscal transaction and closing what the
// device answered at its finish (or why it did not: a TSE-Ausfall), and for each device its
// public key; append-only as the other rows.
//
// The answers of a shop form a chain of their own in the order they were taken (answer number
// 1, 2, 3, ...): an answer may reach the till's records after the record it belongs to went into
// the journal, so it cannot be hashed into that record's row. Each row carries a SHA-256 over its
// fields and the previous answer's hash. The key rows are not chained: a device's serial number
// is the SHA-256 of its public key, and the serial number stands in every chained answer, so a
// changed key no longer fits the answers it signed.
//
// The tables come with the owner's step (journal_create_schema); a journal made before them
// keeps working without them (Journal::tse_tables false).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "journal/journal.h"

namespace kasse::journal {

inline constexpr int journal_tse_text_size = 256;   // 255 bytes and the terminator
inline constexpr int journal_tse_data_size = 1025;  // the process data, up to 1024 bytes
inline constexpr int journal_tse_hex_size = 511;    // up to 255 bytes as hex digits

// Whose an answer is (fiscal::TseOwner's codes).
inline constexpr std::int16_t journal_tse_transaction = 1;  // of the fiscal row of `number`
inline constexpr std::int16_t journal_tse_closing = 2;      // of the closing of Z `number`
inline constexpr std::int16_t journal_tse_late = 3;         // finished at a later start

struct JournalTse {
  std::int32_t shop;
  std::int32_t answer_number;  // 1, 2, 3, ... per shop, in the order taken
  std::int16_t owner;
  std::int32_t number;  // fiscal number, Z number, or (late) the record's number or 0
  std::int16_t failed, certified;
  char recorded[journal_stamp_size];  // the till's time when it was stored
  std::int64_t transaction_number, start_time, log_time, signature_counter;
  char serial_number[journal_tse_hex_size];  // hex digits
  char signature_algorithm[journal_tse_text_size];
  char time_format[journal_tse_text_size];
  char signature[journal_tse_hex_size];  // hex digits
  char client_id[journal_tse_text_size];
  char process_type[journal_tse_text_size];
  char process_data[journal_tse_data_size];
  char error[journal_tse_text_size];  // a failure's text
  // Given by journal_append_tse, read back by journal_read_tse.
  unsigned char previous_hash[journal_hash_size];
  unsigned char hash[journal_hash_size];
};

// A device's public key: its serial number and the key, both as hex digits.
struct JournalTseKey {
  std::int32_t shop;
  char serial_number[journal_tse_hex_size];
  char public_key[journal_tse_hex_size];
};

struct JournalTseRow {
  JournalTse tse;
  bool well_formed;  // as JournalChainRow's
};

// Appends the answer at the end of the shop's chain of answers, under the next answer number
// (given, with previous_hash and hash); inside the open transaction only.
// journal_error_record when a text does not end in its field, or the shop already holds an
// answer of that transaction or closing.
Status journal_append_tse(Journal& journal, JournalTse& tse);
// Records a device's key; one already there under its serial number is kept.
Status journal_record_tse_key(Journal& journal, const JournalTseKey& key);

// The rows of one shop or of journal_all_shops, by shop and answer number, as stored.
using JournalTseVisitor = std::function<bool(const JournalTseRow& row)>;
Status journal_read_tse(Journal& journal, std::int32_t shop, const JournalTseVisitor& visit);
// The keys of one shop or of every shop, by shop and serial number; a row not readable is left
// out (its device's answers then have no key).
Status journal_read_tse_keys(Journal& journal, std::int32_t shop, std::vector<JournalTseKey>& keys);

// The walk along the chain of answers (`sequence` the answer number).
Status journal_verify_tse(Journal& journal, std::int32_t shop, JournalVerification& verification);
// "Filiale 7, TSE-Antwort 12: verändert", ...
void journal_tse_finding_text(const JournalFinding& finding, char* text, int size);

}  // namespace kasse::journal
