// The day files T_DDMMYY.DAT in the data directory: one per business day, a sequence of 56-byte
// slots. Slot 0 is the day-file header; from slot 1 on each receipt is one slot with its receipt
// header followed by one slot per position. All integers little-endian and signed, the two
// totals IEEE doubles.
#pragma once

#include <cstdint>

#include "config/path_settings.h"
#include "daybook/day_block_reader.h"
#include "daybook/line_table.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/status.h"

namespace kasse::daybook {

inline constexpr int day_record_length = 56;     // every slot, and the stored record length
inline constexpr int day_header_size = 28;       // bytes of slot 0 that are written
inline constexpr int receipt_header_size = 22;   // bytes of a receipt's first slot
inline constexpr int position_record_size = 56;  // the first 56 bytes of a line record
inline constexpr int day_file_name_size = 13;    // "T_DDMMYY.DAT" and the terminator
inline constexpr int receipt_time_size = 6;      // "hhmm", NUL, one reserved byte
inline constexpr int max_receipt_positions = 50;

// How long a program waits for another to close a day file before it reports the file in use
// (a sale closes it and opens it again after every booking).
inline constexpr int day_file_lock_wait_ms = 200;
// How long a booking waits for the data transfer's marks (a moment, normally) before it reports
// the file in use, so that the cashier may try again or give up.
inline constexpr int day_file_booking_wait_ms = 3000;

inline constexpr int payment_cash = 1;    // "Bar"
inline constexpr int payment_cheque = 2;  // "Scheck"

// Slot 0.
struct DayFileHeader {
  std::int16_t record_length;  // 0: always 56
  std::int32_t slot_count;     // 2: slots in use after slot 0
  std::int16_t receipt_count;  // 6
  double sum_total;            // 8: sums of all receipts in currency units
  double discount_total;       // 16: their discounts in currency units (0 or negative)
  std::int32_t booked_count;   // 24: kept by the data-transfer program; RUMO writes 0
};

// The first 22 bytes of a receipt's slot; filled by the completion of a sale, printed on the
// receipt, read back by the reports.
struct ReceiptHeader {
  std::int16_t position_count;   // 0: 1 to 50
  std::int32_t sum;              // 2: total of the position totals, hundredths
  std::int32_t discount;         // 6: 0 or negative
  std::int16_t reserved;         // 10: 0
  char time[receipt_time_size];  // 12: hours and minutes as four digits, NUL, 0
  std::int16_t payment_kind;     // 18: payment_cash or payment_cheque
  std::int16_t text_number;      // 20: receipt text 1 to 5
};

// What keeps a day file that is there from being read as one.
enum class DayFileDamage {
  none,
  header_short,       // shorter than its header
  other_length,       // a record length other than 56: another format
  impossible_counts,  // negative counts, or more receipts than slots
  cut_short,          // fewer slots than its header counts: the receipts before the cut remain
};
// The damage in words for the screen ("kürzer, als der Kopf angibt"); "" for none.
const char* day_file_damage_text(DayFileDamage damage);

// The day file in use (sale, reports, utilities): its header as read or last written, its name,
// its full path (data directory + name) and the open file.
struct DayFileState {
  DayFileHeader header;
  char name[day_file_name_size];
  char path[config::data_path_size];
  platform::DosFile file;
  bool header_unsure;       // a failed booking could not put the previous header back
  platform::FileLock lock;  // held while the file is open for update
  DayFileDamage damage;     // what the last opening found wrong with the file
};
extern DayFileState day_file;

// The receipt header in memory: the one the sale fills, and the one read_receipt loads.
extern ReceiptHeader receipt_header;

// The records byte for byte: the header's 28 bytes, a receipt header's 22, a position's 56 (the
// position record is the first 56 bytes of a line record; its key field is not touched).
inline long slot_offset(long slot) { return slot * day_record_length; }
inline constexpr int day_booked_count_offset = 24;  // in slot 0
inline constexpr int position_marker_offset = 54;   // in a position slot
void encode_day_header(const DayFileHeader& header, unsigned char* out);
void decode_day_header(const unsigned char* in, DayFileHeader& header);
void encode_receipt_header(const ReceiptHeader& header, unsigned char* out);
void decode_receipt_header(const unsigned char* in, ReceiptHeader& header);
void encode_position(const LineRecord& line, unsigned char* out);
void decode_position(const unsigned char* in, LineRecord& line);

// Every operation below that returns a Status gives, on failure, the error number (11 write,
// 12 read, 13 already there, 14 missing, 15 create, 16 record length) with the message that
// names the day file's full path; otherwise ok.

// Name "T_" + short form (DDMMYY, cut to six characters) + ".DAT", and the full path.
void day_file_name(const char* short_form);
// How open_day_file opens the file: to read it, or to read and book into it.
enum class DayFileMode { read_only, update };
// Binary, never created. 14 when there is no
// such file, 19 when it is there but cannot be opened, 22 (for update) when another program has
// it open for update: only one program at a time books into a day file. Then the header is
// read (12) and its record length checked (16); counts that no booking can leave (a slot count
// beyond the file's end, negative, or below the receipt count) are refused with 12. On failure
// no file stays open. day_file.damage names what was wrong with a file that is there.
Status open_day_file(DayFileMode mode);
// As open_day_file read only, but a damaged file stays open, its damage in day_file.damage
// and its header in memory (all zero when the file is shorter than its header): ok. 14 or 19
// when there is no file or it cannot be opened, 12 when its header cannot be read.
Status open_damaged_day_file();
// 13 when the file is there (left untouched), 19 when it may be there but cannot be looked at;
// 15 when it cannot be created or take its name, 11 when its header cannot be written. A new
// file appears under its name only whole, with the empty header (28 bytes) on the device
// together with its directory entry, so that an interruption leaves no file or the whole one.
// The file stays open.
Status create_day_file();
// 12 unless all 28 header bytes were read.
Status read_day_header();
// 11 unless all 28 header bytes were written and reached the device.
Status write_day_header();
// Appends one receipt: the receipt header and header.position_count records, taken from the
// first 56 bytes of positions[0] onwards (the sale passes &line_table[1]). 11 on any failure;
// the header in memory and in the file is then as it was before, so that booking again books
// the receipt once. A file header that could not be put back is put back by the next booking
// before anything else (which fails while it cannot) and by close_day_file. On 0 the records
// and then the header have reached the device. A receipt that would take the slot count beyond
// 32 bits is refused. 22 when the data transfer keeps the file's records locked for longer than
// day_file_booking_wait_ms: nothing is booked then either.
Status book_receipt(const ReceiptHeader& header, const LineRecord* positions);
// Reads the receipt whose header stands in `slot` into receipt_header and its positions into
// the first 56 bytes of line records 1 to n. 12 on a failed read or a position count outside
// 0 to 50. The next receipt stands in slot + n + 1.
Status read_receipt(long slot);
// The same through `reader` (of day_file.file), for a walk over many receipts: one read of the
// file for a block of them.
Status read_receipt(DayBlockReader& reader, long slot);
// Closes the day file. A header that a failed booking could not put back is tried once more:
// 11 when that fails too (the file may then count a receipt that was reported as not booked).
Status close_day_file();

// Position records in the file: slot count - receipt count.
long day_file_position_count();

}  // namespace kasse::daybook
