// The till's legal records in the journal: each numbered transaction (a receipt, an abandoned
// sale, a cash movement) as a fiscal row, an abandoned sale's positions as fiscal position rows,
// and each Kassenabschluss as a closing row; append-only as the receipt rows are.
//
// The fiscal rows of a shop form a chain of their own in the order of their numbers 1, 2, 3, ...:
// each carries a SHA-256 over its fields, its positions and the previous fiscal row's hash; a
// booked receipt's row carries the hash of its journal receipt row among its fields. The closing
// rows form a third chain in the order of their Z numbers, each over its fields, the hash of the
// fiscal row of its last number and the previous closing's hash. So a changed receipt, a changed
// closing figure, a fiscal row deleted or put in shows.
//
// The tables come with the owner's step (journal_create_schema); a journal made before them
// keeps working without them (Journal::fiscal_tables false), and a shop's connection that may not
// read them sees none.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "journal/journal.h"

namespace kasse::journal {

inline constexpr int journal_vat_keys = 10;            // '0' to '9'
inline constexpr int journal_movement_text_size = 41;  // 40 characters and the terminator
inline constexpr int journal_movement_kinds = 6;       // Anfangsbestand to Auszahlung
inline constexpr int journal_denominations = 15;       // 500 EUR to 1 ct

// One numbered transaction as the till recorded it. Kinds and outcomes are the records' codes.
struct JournalFiscal {
  std::int32_t shop;
  std::int32_t number;             // 1, 2, 3, ... per shop, without gaps
  std::int16_t kind;               // 1 Beleg, 2 Storno, 3 Belegabbruch, 10 to 16 cash movements
  std::int32_t reference;          // a Storno's cancelled receipt, else 0
  char start[journal_stamp_size];  // "YYYY-MM-DD hh:mm:ss" of the till
  char end[journal_stamp_size];    // a movement: its time, as start
  char day_file[journal_day_file_size];  // receipts and abandoned sales
  std::int32_t generation;  // a booked receipt: the generation of its journal row; else 0
  std::int32_t slot;
  std::int16_t position_count;
  std::int16_t payment_kind;
  std::int32_t sum, discount;
  std::int64_t digest;  // the record's digest of the receipt's bytes (32 bits)
  std::int32_t vat_amounts[journal_vat_keys];
  std::int32_t amount;  // a movement's effect on the drawer
  char text[journal_movement_text_size];
  std::int16_t outcome;  // 1 booked, 2 not booked, 3 undecided
  std::int16_t settled_at_start;
  // A booked receipt: the hash of its journal receipt row (zeros for every other row).
  unsigned char receipt_hash[journal_hash_size];
  // Given by journal_append_fiscal, read back by journal_read_fiscal.
  unsigned char previous_hash[journal_hash_size];
  unsigned char hash[journal_hash_size];
};
inline constexpr std::int16_t journal_outcome_booked = 1;

// A Kassenabschluss with every figure as the till recorded it.
struct JournalClosing {
  std::int32_t shop;
  std::int32_t z_number;  // 1, 2, 3, ... per shop
  char time[journal_stamp_size];
  std::int32_t first_number, last_number, difference_number;
  std::int64_t vat_totals[journal_vat_keys];
  std::int64_t cash, non_cash;
  std::int64_t movements[journal_movement_kinds];
  std::int64_t book_cash, counted_cash, difference;
  std::int32_t receipts, abandoned;
  std::int32_t pieces[journal_denominations];
  // Given by journal_append_closing: the hash of the fiscal row of last_number (zeros when it is
  // 0), the previous closing's hash and its own.
  unsigned char last_hash[journal_hash_size];
  unsigned char previous_hash[journal_hash_size];
  unsigned char hash[journal_hash_size];
};

struct JournalFiscalRow {
  JournalFiscal fiscal;
  std::vector<JournalPosition> positions;  // an abandoned sale's, by position number
  bool well_formed;                        // as JournalChainRow's
};
struct JournalClosingRow {
  JournalClosing closing;
  bool well_formed;
};

// Where a shop's legal records stand in the journal: its last number and Z number (0 for none).
// Inside a transaction on PostgreSQL after taking the shop's lock, so that what is read stays
// the end until the transaction ends.
Status journal_fiscal_end(Journal& journal, std::int32_t shop, std::int32_t& last_number,
                          std::int32_t& last_z_number);

// Appends the row with `count` positions (an abandoned sale's; none for the others) at the end
// of the shop's fiscal chain and fills in previous_hash and hash; inside the open transaction
// only, which a failure leaves to the caller to roll back. journal_error_record when its number
// is not the one after the last, or a text does not end in its field.
Status journal_append_fiscal(Journal& journal, JournalFiscal& fiscal,
                             const JournalPosition* positions, int count);
// The same for a closing: its Z number must follow the last, its last number be in the journal.
Status journal_append_closing(Journal& journal, JournalClosing& closing);

// The receipt rows of the shop for a day file and slot (every generation), as stored.
Status journal_receipts_at(Journal& journal, std::int32_t shop, const char* day_file,
                           std::int32_t slot, std::vector<JournalChainRow>& rows);

// The generations of the receipt rows at that day file and slot that booked fiscal rows of the
// shop link to already.
Status journal_fiscal_links(Journal& journal, std::int32_t shop, const char* day_file,
                            std::int32_t slot, std::vector<std::int32_t>& generations);

// The rows of one shop or of journal_all_shops, by shop and number, as stored.
using JournalFiscalVisitor = std::function<bool(const JournalFiscalRow& row)>;
Status journal_read_fiscal(Journal& journal, std::int32_t shop, const JournalFiscalVisitor& visit);
using JournalClosingVisitor = std::function<bool(const JournalClosingRow& row)>;
Status journal_read_closings(Journal& journal, std::int32_t shop,
                             const JournalClosingVisitor& visit);

// What the walk along the fiscal and closing chains found. `sequence` is the row's number (or Z
// number); day_file and slot are those of a receipt's row.
struct JournalFiscalVerification {
  JournalVerification fiscal;    // the fiscal rows' chain
  JournalVerification closings;  // the closing rows' chain
  // Closings whose link to the fiscal row of their last number does not hold (Z numbers).
  std::vector<std::pair<std::int32_t, std::int32_t>> unlinked;  // shop, Z number
};
Status journal_verify_fiscal(Journal& journal, std::int32_t shop,
                             JournalFiscalVerification& verification);
// "Filiale 7, Fiskalsatz 12: verändert", "Filiale 7, Abschluss Z 3: eingefügt", ...
void journal_fiscal_finding_text(const JournalFinding& finding, bool closing, char* text, int size);

// The totals of the receipts that the closings from_z to to_z of a shop closed (their booked
// fiscal rows' receipt rows), as journal_totals gives them for a range.
Status journal_closing_totals(Journal& journal, std::int32_t shop, std::int32_t from_z,
                              std::int32_t to_z, JournalTotals& totals);

}  // namespace kasse::journal
