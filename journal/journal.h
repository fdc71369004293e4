// The journal database of the data transfer: every receipt taken over from a day file, with its
// positions, as one receipt row and its position rows. SQLite (one file of the shop) or
// PostgreSQL (one server for a chain of shops), the same schema and the same operations behind
// both.
//
// The journal only grows: a transferred row is never updated or deleted (the database refuses
// it too); a correction would be a new row of another kind. Every receipt row carries a SHA-256
// over its own fields, its positions and the hash of the shop's previous receipt row: the rows of
// one shop form a chain in the order of their sequence numbers 1, 2, 3, ..., which
// journal_verify walks.
//
// Texts in the records are CP437 bytes, NUL-terminated in fields of the day file's widths (the
// transfer holds the sizes below to the day file's and the article files' at compile time); the
// database holds them as UTF-8 text. journal_fields.h describes how the records are stored. Amounts are hundredths, signed as they stand in the day file.
//
// Every operation that can fail returns a kasse::Status: ok, or one of the journal's codes below
// with a German text for the user (CP437; never a password or a connection text). Nothing throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace kasse::journal {

inline constexpr int journal_day_file_size = 13;     // "T_DDMMYY.DAT" and the terminator
inline constexpr int journal_time_size = 5;          // "hhmm" and the terminator
inline constexpr int journal_article_size = 14;      // 13 characters and the terminator
inline constexpr int journal_description_size = 22;  // 20 characters and the terminator
inline constexpr int journal_stamp_size = 20;        // "YYYY-MM-DD hh:mm:ss" and the terminator
inline constexpr int journal_max_positions = 50;
inline constexpr int journal_hash_size = 32;    // SHA-256
inline constexpr int journal_error_size = 240;  // a failure's text and its terminator

// The SQLite journal's file in the data directory.
inline constexpr const char* journal_file_name = "JOURNAL.DB";

// A range or a chain over every shop instead of one.
inline constexpr std::int32_t journal_all_shops = -1;

// Row kinds. A receipt of a day file is unique per (shop, day file, generation, slot) among the
// transfers: a day file deleted after its transfer and made anew under the same name (the same
// business date) is a new generation of it, whose receipts stand in the slots of the others.
inline constexpr std::int16_t journal_kind_transfer = 0;
inline constexpr std::int16_t journal_kind_correction = 1;  // kept free for later corrections

// The journal's failures (Status::code()), numbered apart from the error table's.
inline constexpr int journal_error_open = 101;      // the file cannot be opened, the server not
                                                    // reached
inline constexpr int journal_error_setting = 102;   // the connection text is refused
inline constexpr int journal_error_database = 103;  // a statement failed
inline constexpr int journal_error_exists = 104;    // the receipt is in the journal already
inline constexpr int journal_error_record = 105;    // a record the journal does not take
inline constexpr int journal_error_state = 106;     // not open, or begin/commit out of turn
inline constexpr int journal_error_damaged = 107;   // a stored row cannot be read as written (the
                                                    // shop's last one: it cannot be chained to)
inline constexpr int journal_error_version = 108;   // a journal of an earlier layout, not used
inline constexpr int journal_error_missing = 109;   // opened read only: the SQLite file is not
                                                    // there
inline constexpr int journal_error_schema = 110;    // the tables are not there, or a guard is
                                                    // missing and cannot be put back here

struct JournalDate {
  std::int16_t year;   // 1980 .. 2079 from a day file name
  std::int16_t month;  // 1 .. 12
  std::int16_t day;    // 1 .. 31
};

struct JournalReceipt {
  std::int32_t shop;                        // shop number, 0 or more
  JournalDate business_date;                // from the day file name
  char day_file[journal_day_file_size];     // "T_DDMMYY.DAT"
  std::int32_t generation;                  // 1 for the day file's first making, 2 for the file
                                            // made anew after it was deleted, ...
  std::int32_t slot;                        // slot of the receipt header in the day file
  std::int32_t receipt_number;              // 1 for the first receipt of the day file
  char time[journal_time_size];             // "hhmm" as booked
  std::int16_t payment_kind;                // 1 cash, 2 cheque
  std::int16_t text_number;                 // receipt text 1 to 5
  std::int32_t sum;                         // total of the position totals
  std::int32_t discount;                    // as booked (negative for a discount on a sale)
  std::int16_t quantity_decimals;           // the quantities' decimals at the transfer
  std::int16_t kind;                        // journal_kind_transfer
  std::int16_t position_count;              // 0 to 50
  char transferred_at[journal_stamp_size];  // "YYYY-MM-DD hh:mm:ss", the transfer's local time
  // Given by journal_append (the caller's values are ignored), read back by journal_read_chain.
  std::int64_t sequence;                           // 1, 2, 3, ... per shop
  unsigned char previous_hash[journal_hash_size];  // the shop's previous row; zeros for the first
  unsigned char hash[journal_hash_size];
};

struct JournalPosition {
  char article_number[journal_article_size];  // empty for a position without article
  char description[journal_description_size];
  std::int32_t price;
  std::int32_t quantity;  // scaled by 10^quantity_decimals of the receipt
  std::int32_t total;
  std::int32_t discount_share;
  char vat_key;               // '0' to '9' (0 when none was entered)
  std::int16_t vat_rate;      // the key's rate at the transfer, hundredths of a percent
  std::int32_t vat;           // VAT contained in the total at that rate, as the receipt shows it
  std::int32_t discount_vat;  // VAT contained in the discount share at that rate
};

// Business dates from .. to, both included, of one shop or of journal_all_shops.
struct JournalRange {
  std::int32_t shop;
  JournalDate from;
  JournalDate to;
};

// Sums over the positions of one VAT rate; net = gross - VAT.
struct JournalRateTotals {
  std::int16_t vat_rate;
  std::int64_t positions;
  std::int64_t gross, vat, net;                       // position totals
  std::int64_t discount, discount_vat, discount_net;  // discount shares
};

// The totals of a range, signs as they stand (a refund counts negative, its discount positive).
struct JournalTotals {
  std::int64_t receipts;
  std::int64_t positions;
  std::vector<JournalRateTotals> rates;  // by rising rate
  std::int64_t gross, vat, net;          // over all rates
  std::int64_t discount, discount_vat, discount_net;
  std::int64_t cash;    // totals and discount shares of the receipts paid cash
  std::int64_t cheque;  // the same for cheque
};

// One receipt row with its positions as stored, for verification.
struct JournalChainRow {
  JournalReceipt receipt;                  // sequence, previous_hash and hash as stored
  std::vector<JournalPosition> positions;  // by position number
  bool well_formed;  // false when a stored value does not fit its field (text too long, number
                     // out of range, date or hash unreadable): the row was not written so
};

enum class JournalFindingKind {
  changed,   // the row's fields or positions are not those it was written with
  deleted,   // rows are missing before this place
  inserted,  // a row that the chain does not run through
};

struct JournalFinding {
  JournalFindingKind kind;
  std::int32_t shop;
  std::int64_t sequence;                 // the row; for deleted the first missing sequence number
  std::int64_t count;                    // deleted: how many numbers are missing, 0 when not known
  char day_file[journal_day_file_size];  // of the row found (deleted: the row after the gap)
  std::int32_t slot;
};

// The last row of a shop's chain: noting it down lets a later check see rows removed at the end.
struct JournalChainHead {
  std::int32_t shop;
  std::int64_t receipts;  // rows read
  std::int64_t last_sequence;
  unsigned char last_hash[journal_hash_size];
};

// A head as printed and noted on paper: "Kette 7/1234/1234/0123456789abcdef" is shop 7, sequence
// number 1234, 1234 receipts of the shop up to it, and the first 16 hex digits of its hash.
inline constexpr int journal_head_digits = 16;
inline constexpr int journal_head_text_size = 64;
struct JournalNotedHead {
  std::int32_t shop;
  std::int64_t sequence;
  std::int64_t receipts;
  char hash_digits[journal_head_digits + 1];  // lower case
};
// Whether the chain still runs through a noted head: the row of that shop and sequence number
// is there, the receipts' count up to it is the noted one and its hash begins with the digits.
struct JournalHeadCheck {
  JournalNotedHead noted;
  bool held;
};

struct JournalVerification {
  bool intact;  // no finding
  std::int64_t receipts;
  std::vector<JournalFinding> findings;  // by shop, in chain order
  std::vector<JournalChainHead> heads;   // by shop
  std::vector<JournalHeadCheck> noted;   // the heads asked for, in their order
};

// How long the journal waits for its database before it gives up with a failure, so that a
// server that stops answering never holds the transfer for ever.
struct JournalBounds {
  int connect_seconds;             // reaching the server and signing in (libpq: at least 2)
  int statement_ms;                // one statement on the server (its statement_timeout)
  int answer_ms;                   // silence of the server while a statement runs: the
                                   // connection is given up (beyond the statement bound)
  int keepalive_idle_seconds;      // an idle connection is probed after this long,
  int keepalive_interval_seconds;  // then every so often,
  int keepalive_count;             // and given up after this many probes without answer
  int tcp_user_ms;                 // data sent and not acknowledged for this long: given up
  int lock_wait_ms;                // SQLite: another program's write to the journal file
};
inline constexpr JournalBounds journal_default_bounds{10, 120000, 150000, 10, 5, 3, 30000, 10000};
// The bounds of the connections opened from now on (tests make them short).
extern JournalBounds journal_bounds;

class SqlConnection;

// What a failed append takes back inside a transaction.
enum class JournalBatch {
  // The append alone (a savepoint each): the transaction goes on as it was before it.
  append_alone,
  // The whole transaction: the appends are sent without waiting for the database's answers
  // (on PostgreSQL in pipeline mode, one wait for the whole batch instead of several for each
  // receipt), so that a failure may show only at a later append or at the commit; either rolls
  // the transaction back. For a batch that goes whole or not at all, as the transfer's.
  whole,
};

// One open journal. Closes itself when it goes out of scope.
struct Journal {
  Journal();
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  std::unique_ptr<SqlConnection> connection;
  bool in_transaction = false;
  JournalBatch batch = JournalBatch::append_alone;  // of the open transaction
  // The ends of the chains appended to in the open transaction (each read once, under the
  // shop's lock, which the transaction holds until it ends).
  std::vector<JournalChainHead> open_heads;
  // The append-only guards that the last journal_create_schema or journal_use_schema found
  // missing and put back (recorded in the journal's events).
  std::vector<std::string> restored_guards;
  // The guards that the last journal_check_schema found missing.
  std::vector<std::string> missing_guards;
  // Whether the tables of the legal records (journal_fiscal.h) are there, and readable, as the
  // last journal_create_schema, journal_use_schema or journal_check_schema found them.
  bool fiscal_tables = false;
  // The same for the tables of the signing device's answers (journal_tse.h), which need those.
  bool tse_tables = false;
  // Whether the stock movements' tables (stock_movements.h) are there, found as fiscal_tables.
  bool stock_tables = false;
};

// The SQLite journal at a DOS path (the data directory's JOURNAL.DB), created when missing; WAL,
// synchronous FULL. Closes what was open before. Read only, nothing is created or written: a
// file that is not there is journal_error_missing, and in a directory where nothing can be
// written (an archive) the file is read as it stands, unless a write-ahead log beside it holds
// commits that cannot be read without writing (journal_error_open with that reason).
Status journal_open_sqlite(Journal& journal, const char* dos_path, bool read_only = false);
// A PostgreSQL journal through libpq. The connection text is a libpq conninfo or URI without a
// password (refused with journal_error_setting): the password comes from the user's ~/.pgpass or
// the file PGPASSFILE names. Read only, every transaction of the session is.
Status journal_open_postgres(Journal& journal, const char* conninfo, bool read_only = false);
// The shop's setting: the environment variable VONRUMO_PG holds the PostgreSQL connection text;
// nullptr when it is unset or empty.
const char* journal_postgres_setting();
// PostgreSQL when the setting names a connection, otherwise the SQLite file at sqlite_dos_path.
Status journal_open_configured(Journal& journal, const char* sqlite_dos_path);
// Rolls back an open transaction and closes.
void journal_close(Journal& journal);

// The owner's step (on PostgreSQL VONRUMO.EXE /S, on SQLite every transfer): creates the tables,
// indexes and append-only guards that are missing; keeps what is there. A guard missing from a
// table that was there is a guard dropped by hand: it is put back, named in
// journal.restored_guards and recorded as an event of `shop`. A journal of an earlier layout (its
// receipts without the generation of their day file) is refused with journal_error_version and
// left as it is.
Status journal_create_schema(Journal& journal, std::int32_t shop = 0);
// A shop's use of a journal made by its owner (PostgreSQL, with the rights to insert and read):
// every table must be there (journal_error_schema names VONRUMO.EXE /S); a missing guard is put
// back and recorded as journal_create_schema does, where the rights allow it, and is
// journal_error_schema otherwise.
Status journal_use_schema(Journal& journal, std::int32_t shop);
// Read only: whether every table is there (journal_error_schema otherwise) and which append-only
// guards are missing (their names in journal.missing_guards, empty when none is).
Status journal_check_schema(Journal& journal);

// The events the journal recorded (a guard put back), oldest first, as one German line each
// (CP437): "2026-12-24 10:00:00 Filiale 7: Schutz journal_receipt_no_update fehlte, wieder
// angelegt".
Status journal_events(Journal& journal, std::vector<std::string>& lines);

// The heads of the chains as they stand (the last row of each shop, and how many rows the shop
// has), of one shop or of journal_all_shops, by shop; read without walking the chains.
Status journal_chain_heads(Journal& journal, std::int32_t shop,
                           std::vector<JournalChainHead>& heads);
// "Kette 7/1234/1234/0123456789abcdef".
void journal_head_text(const JournalChainHead& head, char* text, int size);
// A head as noted: "7/1234/1234/0123456789ABCDEF", with or without "Kette " before it, hex
// digits in either case. False when the text is not one.
[[nodiscard]] bool journal_noted_head(const char* text, JournalNotedHead& head);
void journal_noted_head_text(const JournalNotedHead& head, char* text, int size);

// One transaction for many appends (a day file, or a number of its receipts): much faster than
// one per receipt, and the appends of one shop in it keep their chain to themselves. `batch`
// says what a failed append takes back.
Status journal_begin(Journal& journal, JournalBatch batch = JournalBatch::append_alone);
// A failed commit leaves nothing of the transaction in the journal, and no transaction open
// (journal_error_exists when a receipt of a JournalBatch::whole transaction was there already).
// Only when the connection to a server breaks during the commit is it unknown whether the server
// committed: a repeated transfer finds what the journal holds (journal_has_receipt,
// journal_error_exists).
Status journal_commit(Journal& journal);
Status journal_rollback(Journal& journal);

// Whether the transfer of that receipt is in the journal.
Status journal_has_receipt(Journal& journal, std::int32_t shop, const char* day_file,
                           std::int32_t generation, std::int32_t slot, bool& found);
// Appends the receipt and its receipt.position_count positions at the end of the shop's chain and
// fills in sequence, previous_hash and hash. journal_error_exists when (shop, day file,
// generation, slot) is there already. Outside a transaction it runs in its own; inside the
// caller's, a failure takes back what this append wrote and leaves the transaction open as it
// was before, so that the caller may go on (after journal_error_exists, say) or roll back; in a
// JournalBatch::whole transaction it takes back the transaction, whose failure may also be one
// of an earlier append of it.
Status journal_append(Journal& journal, JournalReceipt& receipt, const JournalPosition* positions);

// The installation (an identity text of the shop's directory) that a shop number belongs to in
// the journal: the first one that claimed it, recorded then. `owner` gets it, which is
// `installation` when the number was free. Outside a transaction.
Status journal_claim_shop(Journal& journal, std::int32_t shop, const char* installation,
                          const char* stamp, std::string& owner);

Status journal_totals(Journal& journal, const JournalRange& range, JournalTotals& totals);

// Every position of the range, by business date, shop and chain order, with its receipt and its
// number (1 to n); the visitor returns false to stop. It must not use the journal itself.
using JournalPositionVisitor =
    std::function<bool(const JournalReceipt& receipt, const JournalPosition& position, int number)>;
Status journal_positions(Journal& journal, const JournalRange& range,
                         const JournalPositionVisitor& visit);

// The receipt rows of one shop or of journal_all_shops, by shop and sequence number, as stored;
// the visitor returns false to stop. It must not use the journal itself.
using JournalChainVisitor = std::function<bool(const JournalChainRow& row)>;
Status journal_read_chain(Journal& journal, std::int32_t shop, const JournalChainVisitor& visit);

// Walks the chain of one shop or of every shop and reports each finding with its place, and
// whether it still runs through each of the noted heads.
Status journal_verify(Journal& journal, std::int32_t shop, JournalVerification& verification,
                      const std::vector<JournalNotedHead>& noted = {});

// The German texts of a finding and of the verdict (CP437), for the screen or the printer.
void journal_finding_text(const JournalFinding& finding, char* text, int size);
void journal_verdict_text(const JournalVerification& verification, char* text, int size);

// The local time now as the journal notes it: "YYYY-MM-DD hh:mm:ss".
void journal_stamp_now(char (&stamp)[journal_stamp_size]);

// The business date of a day file name "T_DDMMYY.DAT" (letters in either case): years 80 to 99
// are 1980 to 1999, 00 to 79 are 2000 to 2079. False when the name is not one or names no date.
[[nodiscard]] bool journal_date_from_day_file(const char* day_file, JournalDate& date);

}  // namespace kasse::journal
