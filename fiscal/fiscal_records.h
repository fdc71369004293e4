// The legal records of the till in FISKAL.DAT in the data directory: every receipt, abandoned
// sale and cash movement under one continuous number (never reset, never reused), and every
// Kassenabschluss under its Z number. The day files keep RUMO's format; a receipt's record names
// its day file and slot and carries a digest of its bytes there, so that numbering runs on across
// day files, day files made anew and their generations.
//
// The file only grows: a 16-byte head ("KASSE-FISKAL", version 1 as 16 bits, 16 bits 0), then
// frames: payload length (16 bits), record type (1 byte), payload, CRC-32 of the length, type and
// payload. All integers little-endian and signed; times of the till to the second (year 16 bits,
// month, day, hour, minute, second one byte each). Every frame reaches the device before the
// next is written, so only the last frame can be torn by a crash; a torn last frame is cut off
// before the next is written. Payloads:
//   'P' a receipt in flight (Beleg or Storno) and 'A' an abandoned sale (Belegabbruch):
//       0 number, 4 kind, 5 0, 6 number of the cancelled receipt (Storno, else 0), 10 start
//       (first position), 17 end (booking or abandoning), 24 day file name (13), 37 its slot,
//       41 positions, 43 payment kind, 45 sum, 49 discount, 53 digest (CRC-32 of the receipt
//       header's 22 bytes and of each position's first 54, as they stand in the day file),
//       57 amounts per VAT key '0' to '9' (10 x 32 bits: position totals with their discount
//       shares); 'A' then its positions, 56 bytes each, as the day file holds them.
//   'S' how a receipt in flight ended: 0 number, 4 outcome, 5 1 when settled by a later start.
//   'M' a cash movement: 0 number, 4 kind, 5 time, 12 amount (its effect on the drawer), 16 text.
//   'Z' a Kassenabschluss (closing.h): 0 Z number, 4 time, 11 first and 15 last number, 19 the
//       number of its difference movement (0 without a difference), 23 totals per VAT key
//       (10 x 64 bits), 103 cash, 111 non-cash, 119 movements per kind (6 x 64 bits, Anfangsbestand
//       to Auszahlung), 167 book cash, 175 counted cash, 183 difference, 191 receipts,
//       195 abandoned sales, 199 counted pieces per denomination (15 x 32 bits, 500 EUR to 1 ct).
//       The difference is the closing's own cash movement (DifferenzSollIst) under its number:
//       one frame holds both, so that neither is ever on the device without the other.
//   'P', 'A', 'M' and 'Z' written with a signing device (TSE) carry 8 more bytes: the device's
//       transaction number (-1 when none could be started: its failure follows as 'T'); in 'A'
//       they stand before the positions. Files written before the device have none of them.
//   'T' what the device answered for a transaction (its finish), or why it did not (TSE-Ausfall),
//       stored the moment it arrived: 0 whose (1 the transaction of that number, 2 the closing
//       of that Z number, 3 a device transaction finished at a later start: of that number,
//       or 0 for a sale cut off before it had a record), 1 the number, 5 failed (1), 6 certified
//       (1), 7 the till's time, 14 transaction number, 22 start and 30 log time (seconds UTC),
//       38 signature counter (64 bits each), 46 texts, each a 16-bit length and its bytes:
//       serial number, signature algorithm, time format, signature, client id, process type,
//       process data (up to 1024 bytes), the failure's text (the others up to 255 each).
//       Whose 1 and 2 come once per transaction or closing.
//   'K' a device's public key, once before its first answer: serial number, public key (each a
//       16-bit length and its bytes).
//
// The booking of a receipt with its record (the lock on FISKAL.DAT held from begin to finish,
// so that a receipt in flight found by a program holding the lock belongs to one that ended):
//   begin_receipt   writes 'P' with the next number, the day file's name and the slot the
//                   receipt will take, and syncs;
//   book_receipt    (daybook) books it;
//   finish_receipt  writes 'S' booked or not booked, and syncs.
// A 'P' without its 'S' is settled by the next program that takes the lock (settle_at_start at
// RUMO's start, which reports it to be shown): booked when the day file counts slots up to the
// receipt's last and its bytes there have the digest; not booked when the file counts fewer or
// holds another receipt there; undecided when the day file is gone or cannot be read. A failed
// write of a record is cut off again before anything else is written, so that a record reported
// as not written is not there either.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "platform/files.h"
#include "platform/status.h"

namespace kasse::fiscal {

inline constexpr char fiscal_file_name[] = "FISKAL.DAT";
inline constexpr int fiscal_head_size = 16;
inline constexpr int vat_key_count = 10;       // the register's keys '0' to '9'
inline constexpr int movement_text_size = 41;  // 40 characters and the terminator
// How long an operation waits for another program's booking to finish.
inline constexpr int fiscal_lock_wait_ms = 3000;

struct FiscalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const FiscalTime&) const = default;
};

// The till's date and time now, to the second, as a receipt's start and end, a movement and a
// closing take it.
FiscalTime till_time();

enum class Kind : std::uint8_t {
  beleg = 1,
  storno = 2,        // a receipt of negative quantities that cancels another
  belegabbruch = 3,  // a sale abandoned after its first position
  anfangsbestand = 10,
  einlage = 11,
  entnahme = 12,  // Privatentnahme
  geldtransit = 13,
  einzahlung = 14,
  auszahlung = 15,
  differenz = 16,  // counted less book cash at a closing
};
bool is_cash_movement(Kind kind);

enum class Outcome : std::uint8_t { pending = 0, booked = 1, not_booked = 2, undecided = 3 };

// What the signing device answered for one transaction at its finish, or why it did not (a
// TSE-Ausfall: `failed`, `error` the text, the device's fields as far as known). The device's
// times are seconds since 1970 UTC; signature, serial number and public key raw bytes.
struct TseRecord {
  bool present = false;  // an answer or a failure is on record
  bool failed = false;
  std::string error;
  FiscalTime recorded;     // the till's time when it was stored
  bool certified = false;  // false: the simulator signed (the receipt says TESTBETRIEB)
  std::int64_t transaction_number = 0, start_time = 0, log_time = 0, signature_counter = 0;
  std::string serial_number, signature_algorithm, time_format, signature;
  std::string client_id, process_type, process_data;
  std::string public_key;  // the device's, from its 'K' frame
  bool operator==(const TseRecord&) const = default;
};

// Whose a device's answer is.
enum class TseOwner : std::uint8_t { transaction = 1, closing = 2, late = 3 };
// tse_transaction of a record whose device transaction could not be started.
inline constexpr std::int64_t tse_not_started = -1;

// One numbered transaction: a receipt, an abandoned sale or a cash movement.
struct Transaction {
  std::int32_t number = 0;
  Kind kind = Kind::beleg;
  std::int32_t reference = 0;  // Storno: the receipt it cancels
  FiscalTime start, end;       // a movement: both its time
  char day_file[daybook::day_file_name_size] = {};
  std::int32_t slot = 0;
  std::int16_t position_count = 0;
  std::int16_t payment_kind = 0;  // daybook::payment_cash or payment_cheque
  std::int32_t sum = 0, discount = 0;
  std::uint32_t digest = 0;
  std::int32_t vat_amounts[vat_key_count] = {};
  std::int32_t amount = 0;  // a movement: its effect on the drawer, hundredths
  char text[movement_text_size] = {};
  std::vector<daybook::LineRecord> positions;  // a Belegabbruch's
  Outcome outcome = Outcome::booked;           // receipts: how the booking ended; others: booked
  bool settled_at_start = false;
  std::int64_t tse_transaction = 0;  // the device's number; 0 unsigned, tse_not_started
  TseRecord tse;                     // the device's answer or failure
  // A receipt's amount: sum and discount.
  std::int64_t total() const { return static_cast<std::int64_t>(sum) + discount; }
};

inline constexpr int denomination_count = 15;
// 500 EUR notes down to 1 ct coins, in hundredths.
inline constexpr std::int32_t denominations[denomination_count] = {50000, 20000, 10000, 5000, 2000,
                                                                   1000,  500,   200,   100,  50,
                                                                   20,    10,    5,     2,    1};
inline constexpr int movement_kind_count = 6;  // Anfangsbestand to Auszahlung

struct Closing {
  std::int32_t z_number = 0;
  FiscalTime time;
  std::int32_t first_number = 0, last_number = 0;  // first > last: nothing since the last one
  std::int32_t difference_number = 0;
  std::int64_t vat_totals[vat_key_count] = {};
  std::int64_t cash = 0, non_cash = 0;
  std::int64_t movements[movement_kind_count] = {};
  std::int64_t book_cash = 0, counted_cash = 0, difference = 0;
  std::int32_t receipts = 0, abandoned = 0;
  std::int32_t pieces[denomination_count] = {};
  std::int64_t tse_transaction = 0;  // as a Transaction's
  TseRecord tse;
  bool operator==(const Closing&) const = default;
};

// A device transaction finished at a later start whose record already had its answer or none
// (a sale cut off before its record: number 0).
struct LateAnswer {
  std::int32_t number = 0;
  TseRecord tse;
};

// One TSE-Ausfall: from the first transaction the device did not sign to the next it signed
// again (`ended` false while it lasts), with the first failure's text.
struct Outage {
  FiscalTime start, end;
  bool ended = false;
  std::string reason;
  int transactions = 0;  // how many went unsigned
};

// What FISKAL.DAT holds, in the order written.
struct FiscalLog {
  std::vector<Transaction> transactions;
  std::vector<Closing> closings;
  std::vector<LateAnswer> late_answers;
  std::vector<std::pair<std::string, std::string>> public_keys;  // serial number, key
  // The public key of a device's serial number, or null.
  const std::string* public_key(const std::string& serial_number) const;
  // The TSE-Ausfälle in the order recorded (the Ausfallprotokoll), from the 'T' frames.
  std::vector<Outage> outages;
  std::int32_t last_number() const;
  std::int32_t last_z_number() const;
  // The transactions after the last closing.
  std::vector<Transaction> since_last_closing() const;
  // Whether `number` is a Beleg settled as booked (what a Storno may cancel).
  bool booked_beleg(std::int32_t number) const;
  // The receipt (Beleg or Storno) booked at `slot` of the day file named so with the bytes of
  // `digest` (receipt_digest), or null: a receipt of a day file made anew at the same slot is
  // another one.
  const Transaction* booked_receipt_at(const char* day_file, std::int32_t slot,
                                       std::uint32_t digest) const;
};

// A receipt's digest and its amounts per VAT key, from the bytes it has in the day file.
std::uint32_t receipt_digest(const daybook::ReceiptHeader& header,
                             const daybook::LineRecord* positions);
void receipt_vat_amounts(const daybook::ReceiptHeader& header, const daybook::LineRecord* positions,
                         std::int32_t (&amounts)[vat_key_count]);

// Reads FISKAL.DAT of a data directory ("C:/DATEN/") whole, changing nothing; a torn last frame
// is left out. A missing file reads as empty. Refused (16) as damaged: another head, more than
// one frame's worth of bytes that make no frame, a frame of no known type or size, and a break
// of the sequence (a number that does not follow the last, a receipt in flight followed by
// anything but its outcome, a Z number that does not follow the last, a closing that does not
// run from the last closing's end to the last number).
[[nodiscard]] Result<FiscalLog> read_fiscal_log(const char* data_directory);

// What a later program found of a receipt left in flight.
struct Settlement {
  std::int32_t number = 0;
  Outcome outcome = Outcome::pending;
};

// The open record file of one program. Every operation takes the file's lock, reads what other
// programs appended since, settles a receipt left in flight, appends its frame, syncs and gives
// the lock back (begin_receipt keeps it until finish_receipt).
class FiscalRecords {
 public:
  FiscalRecords() = default;
  FiscalRecords(const FiscalRecords&) = delete;
  FiscalRecords& operator=(const FiscalRecords&) = delete;

  // Opens FISKAL.DAT of the data directory, made (whole, with its head) when missing.
  [[nodiscard]] Status open(const char* data_directory);
  void close();
  const FiscalLog& log() const { return log_; }

  // At the program's start: the receipt that a program which ended left in flight, settled.
  [[nodiscard]] Result<std::vector<Settlement>> settle_at_start();

  // Before daybook::book_receipt into the open day file (daybook::day_file): the receipt's
  // record in flight, under the next number (returned). `kind` beleg or storno; a Storno's
  // `reference` must be a booked Beleg.
  // `tse_transaction` the device's number of the receipt (0 without a device).
  [[nodiscard]] Result<std::int32_t> begin_receipt(Kind kind, std::int32_t reference,
                                                   const FiscalTime& start, const FiscalTime& end,
                                                   const daybook::ReceiptHeader& header,
                                                   const daybook::LineRecord* positions,
                                                   std::int64_t tse_transaction = 0);
  // After the booking, with its outcome. A failure here leaves the receipt booked or
  // not as the booking said; its record is settled by the next operation.
  [[nodiscard]] Status finish_receipt(const Status& booking);

  // A sale abandoned after its first position, with its positions.
  [[nodiscard]] Result<std::int32_t> record_abandoned(const FiscalTime& start,
                                                      const FiscalTime& end,
                                                      const daybook::ReceiptHeader& header,
                                                      const daybook::LineRecord* positions,
                                                      std::int64_t tse_transaction = 0);
  // A cash movement; `amount` as entered (positive hundredths; Geldtransit signed: negative out
  // of the drawer). Its effect on the drawer is recorded: Entnahme and Auszahlung take out.
  [[nodiscard]] Result<std::int32_t> record_cash_movement(Kind kind, const FiscalTime& time,
                                                          std::int32_t amount, const char* text,
                                                          std::int64_t tse_transaction = 0);
  // The Kassenabschluss over every transaction since the last one, with the cash counted per
  // denomination (closing.h computes it).
  [[nodiscard]] Result<Closing> record_closing(const FiscalTime& time,
                                               const std::int32_t (&pieces)[denomination_count],
                                               std::int64_t tse_transaction = 0);
  // The device's answer or failure for the transaction or closing `number` (late: a device
  // transaction finished at a start), with the device's public key before it when it is new.
  // Refused when that transaction or closing already has one.
  [[nodiscard]] Status record_tse(TseOwner owner, std::int32_t number, const TseRecord& record);

 private:
  [[nodiscard]] Status lock();
  void unlock();
  [[nodiscard]] Status refresh(std::vector<Settlement>* settled);
  // Under the lock, before a new record: a receipt left in flight settled, and a number (or,
  // for a closing, a Z number) left.
  [[nodiscard]] Status ready_for_record(bool closing);
  [[nodiscard]] Status append(char type, const std::vector<unsigned char>& payload);
  [[nodiscard]] Status put_day_header_back();
  [[nodiscard]] Status settle(Transaction& pending, bool at_start, Outcome outcome);

  platform::DosFile file_;
  std::string path_;
  std::string data_directory_;
  FiscalLog log_;
  long end_ = 0;         // the end of the last whole frame read or written
  bool unsure_ = false;  // a failed write may have left bytes beyond end_
  bool in_flight_ = false;
};

}  // namespace kasse::fiscal
