#include "daybook/day_file.h"

#include <cstdint>
#include <cstdio>

#include "platform/codec.h"
#include "platform/cp437.h"
#include "toolkit/messages.h"

namespace kasse::daybook {

using namespace platform;
using namespace toolkit;
using namespace config;

DayFileState day_file;
ReceiptHeader receipt_header;

namespace {

// A failure of the day file in use.
Status fail(int number) { return file_error(number, day_file.path); }

}  // namespace

void encode_day_header(const DayFileHeader& header, unsigned char* out) {
  put_le16(out + 0, header.record_length);
  put_le32(out + 2, header.slot_count);
  put_le16(out + 6, header.receipt_count);
  put_double(out + 8, header.sum_total);
  put_double(out + 16, header.discount_total);
  put_le32(out + day_booked_count_offset, header.booked_count);
}

void decode_day_header(const unsigned char* in, DayFileHeader& header) {
  header.record_length = get_le16(in + 0);
  header.slot_count = get_le32(in + 2);
  header.receipt_count = get_le16(in + 6);
  header.sum_total = get_double(in + 8);
  header.discount_total = get_double(in + 16);
  header.booked_count = get_le32(in + day_booked_count_offset);
}

void encode_receipt_header(const ReceiptHeader& header, unsigned char* out) {
  put_le16(out + 0, header.position_count);
  put_le32(out + 2, header.sum);
  put_le32(out + 6, header.discount);
  put_le16(out + 10, header.reserved);
  // Four digits, their terminator and the reserved byte 0.
  put_text(out + 12, header.time, 5);
  out[17] = 0;
  put_le16(out + 18, header.payment_kind);
  put_le16(out + 20, header.text_number);
}

void decode_receipt_header(const unsigned char* in, ReceiptHeader& header) {
  header.position_count = get_le16(in + 0);
  header.sum = get_le32(in + 2);
  header.discount = get_le32(in + 6);
  header.reserved = get_le16(in + 10);
  get_text(header.time, in + 12, receipt_time_size);
  header.payment_kind = get_le16(in + 18);
  header.text_number = get_le16(in + 20);
}

void encode_position(const LineRecord& line, unsigned char* out) {
  put_text(out + 0, line.article_number, line_article_size);
  put_text(out + 14, line.description, line_description_size);
  put_le32(out + 36, line.price);
  put_le32(out + 40, line.quantity);
  put_le32(out + 44, line.total);
  put_le32(out + 48, line.discount_share);
  out[52] = static_cast<unsigned char>(line.vat_key);
  out[53] = 0;
  put_le16(out + position_marker_offset, 0);  // the data-transfer program's booked marker
}

// Only the first 56 bytes of the line record; its key field stays as it is.
void decode_position(const unsigned char* in, LineRecord& line) {
  get_text(line.article_number, in + 0, line_article_size);
  get_text(line.description, in + 14, line_description_size);
  line.price = get_le32(in + 36);
  line.quantity = get_le32(in + 40);
  line.total = get_le32(in + 44);
  line.discount_share = get_le32(in + 48);
  line.vat_key = static_cast<char>(in[52]);
  line.reserved = in[53];
  line.booked_marker = get_le16(in + position_marker_offset);
}

void day_file_name(const char* short_form) {
  std::snprintf(day_file.name, sizeof day_file.name, "T_%.6s.DAT", short_form);
  make_data_path(day_file.path, sizeof day_file.path, day_file.name);
}

Status read_day_header() {
  unsigned char bytes[day_header_size];
  if (!day_file.file.read_at(0, bytes, sizeof bytes)) return fail(error_read);
  decode_day_header(bytes, day_file.header);
  return Status();
}

Status write_day_header() {
  unsigned char bytes[day_header_size];
  encode_day_header(day_file.header, bytes);
  if (!day_file.file.write_at(0, bytes, sizeof bytes) || !day_file.file.flush_to_device())
    return fail(error_write);
  return Status();
}

namespace {

// Only one program at a time has a day file open for update: the lock of the file is taken
// before its header is read, so that every booking counts on the header that the one before it
// left, and it is held until the file is closed.
Status lock_day_file() {
  Status held = day_file.lock.acquire(day_file.path, day_file_lock_wait_ms, error_access);
  if (!held.ok()) close_day_file().ignore();  // only opened: nothing to put back
  return held;
}

}  // namespace

const char* day_file_damage_text(DayFileDamage damage) {
  switch (damage) {
    case DayFileDamage::header_short: return "Kopf der Datei unvollständig"_cp;
    case DayFileDamage::other_length:
      return "andere Satzlänge, keine Tages-Datei dieses Formats"_cp;
    case DayFileDamage::impossible_counts: return "unmögliche Anzahlen im Kopf"_cp;
    case DayFileDamage::cut_short: return "kürzer, als der Kopf angibt"_cp;
    case DayFileDamage::none: break;
  }
  return "";
}

namespace {

// What is wrong with the open file by its header and size; 0, or 12 when the header cannot be
// read from a file that holds one. The size is taken after the header: a booking of another
// program writes its records before the header that counts them, so a header read first never
// counts records that the size taken after it lacks (one taken before it might).
Status find_damage() {
  day_file.damage = DayFileDamage::none;
  long size = day_file.file.size();
  if (size < 0) return fail(error_read);
  if (size < day_header_size) {
    day_file.header = DayFileHeader{};
    day_file.damage = DayFileDamage::header_short;
    return Status();
  }
  if (Status result = read_day_header(); !result.ok()) return result;
  size = day_file.file.size();
  if (size < 0) return fail(error_read);
  const DayFileHeader& header = day_file.header;
  if (header.record_length != day_record_length)
    day_file.damage = DayFileDamage::other_length;
  else if (header.slot_count < 0 || header.receipt_count < 0 ||
           header.receipt_count > header.slot_count)
    day_file.damage = DayFileDamage::impossible_counts;
  // Counts that do not describe the file would send a booking far behind its end and a report
  // past it.
  else if (header.slot_count != 0 && slot_offset(header.slot_count + 1L) > size)
    day_file.damage = DayFileDamage::cut_short;
  return Status();
}

// Opens the day file; a damaged one stays open only when `keep_damaged`.
Status open_checked(DayFileMode mode, bool keep_damaged) {
  // A file left open is closed first: a header it could not put back is tried once more, and
  // what its owner did not hear of it stays for the booking it keeps from being counted.
  close_day_file().ignore();
  day_file.damage = DayFileDamage::none;
  // Only a file that is not there is missing; one that is there but cannot be opened (no
  // permission, a failing device) is an access error, which the sale must not answer by
  // creating the file.
  if (!day_file.file.open(day_file.path, mode == DayFileMode::read_only ? FileMode::read_binary
                                                                        : FileMode::update_binary))
    return fail(day_file.file.not_found() ? error_missing : error_access);
  if (mode == DayFileMode::update) {
    if (Status result = lock_day_file(); !result.ok()) return result;
  }
  // The size is taken now, under the lock for an update: another program may have booked since
  // the file was opened.
  if (Status result = find_damage(); !result.ok()) {
    close_day_file().ignore();  // only opened: nothing to put back
    return result;
  }
  if (day_file.damage == DayFileDamage::none || keep_damaged) return Status();
  close_day_file().ignore();  // only opened: nothing to put back
  return fail(day_file.damage == DayFileDamage::other_length ? error_record_length : error_read);
}

}  // namespace

Status open_day_file(DayFileMode mode) { return open_checked(mode, false); }

Status open_damaged_day_file() { return open_checked(DayFileMode::read_only, true); }

namespace {

Status make_day_file() {
  {
    DosFile probe;
    if (probe.open(day_file.path, FileMode::read_binary)) return fail(error_exists);
    if (!probe.not_found()) return fail(error_access);
  }
  // The empty header goes into a file of its own, which takes the name only once it is on the
  // device: a crash leaves no file, or the whole new one, never one without its header. Never
  // over a file that another program has made in the meantime.
  DayFileHeader empty{day_record_length, 0, 0, 0.0, 0.0, 0};
  unsigned char bytes[day_header_size];
  encode_day_header(empty, bytes);
  FileReplacement replacement;
  if (!replacement.begin_new(day_file.path, false)) return fail(error_create);
  if (!replacement.file().write_at(0, bytes, sizeof bytes)) return fail(error_write);
  if (!replacement.commit()) return fail(replacement.name_taken() ? error_exists : error_create);
  if (!day_file.file.open(day_file.path, FileMode::update_binary)) return fail(error_create);
  if (Status result = lock_day_file(); !result.ok()) return result;
  // Another program may have opened and booked into it in the meantime.
  return read_day_header();
}

}  // namespace

Status create_day_file() {
  close_day_file().ignore();  // as at an opening (open_checked)
  Status result = make_day_file();
  if (!result.ok()) close_day_file().ignore();  // only made: nothing to put back
  return result;
}

Status book_receipt(const ReceiptHeader& header, const LineRecord* positions) {
  int n = header.position_count;
  DayFileHeader& counts = day_file.header;
  // A header that a failed booking could not put back goes back first; until it has, the file
  // may count a receipt that was reported as not booked, and nothing is booked.
  if (day_file.header_unsure && !write_day_header().ok()) return fail(error_write);
  day_file.header_unsure = false;

  // Counted in 64 bits: a receipt that the 32-bit slot count cannot hold is not booked.
  std::int64_t slots_after = static_cast<std::int64_t>(counts.slot_count) + n + 1;
  if (n < 1 || n > max_receipt_positions || counts.slot_count < 0 || slots_after > INT32_MAX ||
      counts.receipt_count == INT16_MAX)
    return fail(error_write);

  // A data-transfer program may be setting booked markers and the booked count meanwhile: the
  // booking waits for it, and the header written below keeps the booked count on the device.
  // One that keeps the file longer is reported, and nothing is booked.
  if (Status held = day_file.file.lock_exclusive_within(day_file_booking_wait_ms, day_file.path,
                                                        error_write);
      !held.ok())
    return held;
  struct Unlock {
    DosFile& file;
    ~Unlock() { file.unlock(); }
  } unlock{day_file.file};
  {
    unsigned char bytes[day_header_size];
    if (!day_file.file.read_at(0, bytes, sizeof bytes)) return fail(error_write);
    DayFileHeader on_disk;
    decode_day_header(bytes, on_disk);
    counts.booked_count = on_disk.booked_count;
  }

  // The receipt's slots in one piece: the receipt header (bytes 22 to 55 of its slot zero),
  // then one position record per slot.
  unsigned char slots[(max_receipt_positions + 1) * day_record_length] = {};
  encode_receipt_header(header, slots);
  for (int k = 0; k < n; ++k) encode_position(positions[k], slots + (k + 1) * day_record_length);
  std::size_t length = static_cast<std::size_t>(n + 1) * day_record_length;
  if (!day_file.file.write_at(slot_offset(counts.slot_count + 1L), slots, length) ||
      !day_file.file.flush_to_device())
    return fail(error_write);

  // The records are on the device; only now may the header count them. Should the header not
  // reach the device, the previous header is written back, so that a booking reported as failed
  // is not counted in the file either, and booking again writes the receipt over the same slots
  // and counts it once. When even that fails, the next booking first puts it back.
  DayFileHeader before = counts;
  counts.slot_count = static_cast<std::int32_t>(slots_after);
  counts.receipt_count = static_cast<std::int16_t>(counts.receipt_count + 1);
  counts.sum_total += header.sum / 100.0;
  counts.discount_total += header.discount / 100.0;
  if (!write_day_header().ok()) {
    counts = before;
    day_file.header_unsure = !write_day_header().ok();
    return fail(error_write);
  }
  return Status();
}

Status read_receipt(DayBlockReader& reader, long slot) {
  const unsigned char* bytes = slot < 1 ? nullptr
                                        : reader.bytes(slot_offset(slot), receipt_header_size);
  if (bytes == nullptr) return fail(error_read);
  decode_receipt_header(bytes, receipt_header);
  // A count the sale cannot have written would run past the line table.
  int n = receipt_header.position_count;
  if (n < 0 || n > max_receipt_positions) return fail(error_read);
  bytes = reader.bytes(slot_offset(slot + 1), static_cast<std::size_t>(n) * day_record_length);
  if (bytes == nullptr) return fail(error_read);
  for (int i = 1; i <= n; ++i) decode_position(bytes + (i - 1) * day_record_length, line_table[i]);
  return Status();
}

Status read_receipt(long slot) {
  // One read for the receipt with as many positions as a receipt can hold.
  DayBlockReader reader(day_file.file, (max_receipt_positions + 1) * day_record_length);
  return read_receipt(reader, slot);
}

Status close_day_file() {
  // One more try to put back the header of a booking that was reported as failed.
  Status put_back;
  if (day_file.header_unsure && day_file.file.is_open()) put_back = write_day_header();
  day_file.header_unsure = false;
  // Every write of a booking has reached the device before it was reported.
  static_cast<void>(day_file.file.close());
  day_file.lock.release();
  return put_back;
}

long day_file_position_count() {
  return static_cast<long>(day_file.header.slot_count) - day_file.header.receipt_count;
}

}  // namespace kasse::daybook
