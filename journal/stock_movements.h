// The stock movements in the journal database: one row per change of an article's stock (goods
// in, a sale taken over, a hand-booked movement), append only and hash-chained per shop as the
// receipts are, in the same SQLite JOURNAL.DB or the chain's PostgreSQL. A correction is a new
// movement, never a change. A sold position of the journal is booked at most once: its key
// (shop, day file, generation, slot, position number) is noted with its movement in one
// transaction, under a unique key.
//
// The kinds' numbers and their meaning are the stock program's (stock/movement_kinds.h); the
// journal keeps them as numbers. Texts are CP437 in the records, UTF-8 in the database.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "platform/status.h"

namespace kasse::journal {

inline constexpr int stock_document_size = 41;  // 40 characters and the terminator
inline constexpr int stock_reason_size = 41;

struct StockMovement {
  std::int32_t shop;
  std::int32_t record_number;                 // of the article in DATEN.DAT
  char article_number[journal_article_size];  // as it was at the booking
  std::int16_t kind;                          // stock::MovementKind
  std::int64_t quantity;                      // thousandths of the unit, signed
  std::int32_t unit_price;                    // goods in: purchase price per unit; 0 otherwise
  std::int64_t value;                         // hundredths at purchase price, signed
  char document[stock_document_size];         // delivery note, "T_DDMMYY.DAT/1/12/3", ...
  char reason[stock_reason_size];             // required for the hand-booked kinds
  char booked_at[journal_stamp_size];         // "YYYY-MM-DD hh:mm:ss"
  std::int64_t stock_after;                   // the article's stock after it
  // Given by stock_append (the caller's values are ignored), read back as stored.
  std::int64_t sequence;  // 1, 2, 3, ... per shop
  unsigned char previous_hash[journal_hash_size];
  unsigned char hash[journal_hash_size];
};

// A sold position of the journal.
struct StockSaleKey {
  std::int32_t shop;
  char day_file[journal_day_file_size];
  std::int32_t generation;
  std::int32_t slot;
  std::int16_t position;  // 1 to 50
};

// The end of a shop's movement chain inside an open transaction.
struct StockChain {
  std::int32_t shop;
  std::int64_t last_sequence;  // 0 before the first movement
  unsigned char last_hash[journal_hash_size];
};

// The movement tables, their indexes and append-only guards, made when missing; in the open
// transaction of the journal's schema step (journal_create_schema calls it).
[[nodiscard]] bool stock_create_tables(SqlConnection& connection);
// Their append-only guards alone, made when missing (a guard dropped by hand put back).
[[nodiscard]] bool stock_create_guards(SqlConnection& connection);
// Whether the movement tables and their guards are there: journal_error_schema naming what is
// missing (on PostgreSQL VONRUMO.EXE /S makes them).
[[nodiscard]] Status stock_check_tables(Journal& journal);

// Begins a transaction for movements of `shop` and reads the end of its chain (on PostgreSQL
// under the shop's lock for movements, held until the transaction ends; SQLite's write
// transaction holds the whole file). journal_commit or journal_rollback end it.
[[nodiscard]] Status stock_begin(Journal& journal, std::int32_t shop, StockChain& chain);
// Appends the movement at the end of the chain in the open transaction and fills in sequence,
// previous_hash and hash (the chain moves on). A failure leaves the transaction only to be rolled
// back.
[[nodiscard]] Status stock_append(Journal& journal, StockChain& chain, StockMovement& movement);
// The same for a sold position, with its key noted: journal_error_exists when the key is there
// already (the transaction then only to be rolled back).
[[nodiscard]] Status stock_append_sale(Journal& journal, StockChain& chain, const StockSaleKey& key,
                                       StockMovement& movement);
// The keys of a shop's positions that stock has seen, by key.
using StockSaleVisitor = std::function<bool(const StockSaleKey& key)>;
[[nodiscard]] Status stock_sales_taken(Journal& journal, std::int32_t shop,
                                       const StockSaleVisitor& visit);

// The movements of one shop (or journal_all_shops), of one article's record number or of all
// (-1), by shop and sequence number as stored; `well_formed` false when a stored value does not
// fit its field. The visitor returns false to stop; it must not use the journal itself.
using StockMovementVisitor = std::function<bool(const StockMovement& movement, bool well_formed)>;
[[nodiscard]] Status stock_movements(Journal& journal, std::int32_t shop,
                                     std::int32_t record_number, const StockMovementVisitor& visit);
// The last movement of a shop's chain (sequence 0 when there is none).
[[nodiscard]] Status stock_last_sequence(Journal& journal, std::int32_t shop,
                                         std::int64_t& sequence);

// Walks the movement chain of one shop or of every shop as journal_verify walks the receipts':
// a row changed, rows deleted, a row put in are findings (their day file empty, slot 0), and
// the heads are the chains' ends.
[[nodiscard]] Status stock_verify(Journal& journal, std::int32_t shop,
                                  JournalVerification& verification);

// The German texts (CP437) of a finding of stock_verify and of its verdict, for the screen or the
// printer.
void stock_finding_text(const JournalFinding& finding, char* text, int size);
void stock_verdict_text(const JournalVerification& verification, char* text, int size);

// The hash of a movement over its previous_hash and its fields (the sequence number not among
// them, as with the receipts). False when the digest cannot be computed.
[[nodiscard]] bool stock_movement_hash(const StockMovement& movement,
                                       unsigned char hash[journal_hash_size]);

}  // namespace kasse::journal
