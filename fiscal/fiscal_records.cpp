/*
 * Keeps the till's fiscal record as a file of frames, each with length, type, payload and CRC, and
 * the same content in memory as a FiscalLog. Reading goes through read_frames and apply_frame,
 * which check each frame and its place in the sequence. A writing operation takes the lock,
 * catches up with the file through refresh, then appends its frame at end_ and flushes it before
 * the log in memory takes it. A receipt needs two frames: begin_receipt writes it as pending and
 * keeps the lock while the day file is booked, finish_receipt writes its outcome.
 */
#include "fiscal/fiscal_records.h"

#include <algorithm>
#include <cstring>

#include "fiscal/closing.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/cp437.h"
#include "platform/error_table.h"

namespace kasse::fiscal {

using platform::file_error;
using platform::get_le16;
using platform::get_le32;
using platform::get_le64;
using platform::put_le16;
using platform::put_le32;
using platform::put_le64;

namespace {

constexpr char head_text[] = "KASSE-FISKAL";  // without its terminator, then the version
constexpr std::size_t head_text_size = sizeof head_text - 1;
constexpr std::int16_t format_version = 1;
// The sizes are the file's format and follow from the offsets in the encoders. A receipt's ten VAT
// amounts start at 57 and take 4 bytes each, which ends at 97; a closing's piece counts start at
// 199 and fill it up to 259.
constexpr int receipt_body_size = 97;
constexpr int settlement_size = 6;
constexpr int movement_size = 57;
constexpr int closing_size = 259;
constexpr int tse_number_size = 8;  // the device's transaction number after a record
constexpr int tse_head_size = 46;   // a 'T' frame before its texts
constexpr int tse_text_count = 8;
// The longest texts of a 'T' frame: the process data, and each of the others. The till's own
// process data are far shorter; the limits keep an answer's frame within a receipt's.
constexpr std::size_t tse_process_data_limit = 1024, tse_text_limit = 255;
constexpr int frame_overhead = 7;  // length, type, CRC
// Also the limit in read_frames for what one interrupted write can leave behind, so no frame type
// may grow beyond it.
constexpr long max_frame_size = frame_overhead + receipt_body_size + tse_number_size +
                                daybook::max_receipt_positions * daybook::position_record_size;
static_assert(frame_overhead + tse_head_size + 2 * tse_text_count + tse_process_data_limit +
                      (tse_text_count - 1) * tse_text_limit <=
                  max_frame_size,
              "an answer's frame is no longer than a receipt's");
// Whatever the marker holds, a receipt in memory and the same receipt read from the day file give
// the same digest.
constexpr int digest_position_bytes = daybook::position_marker_offset;  // without the marker

// A file that is not the till's records as written (another head, frames that do not read, a
// broken sequence): refused under the table's number 16, with a text that says what it is.
Status damaged(const std::string& path) {
  std::string text = "Aufzeichnungen beschädigt: "_cp;
  constexpr std::size_t limit = platform::message_text_limit;
  if (text.size() + path.size() <= limit)
    text += path;
  else
    text += "..." + path.substr(path.size() - (limit - text.size() - 3));
  return Status::failure(platform::error_record_length, text, path);
}

// The usual reflected CRC-32. The complement on entry undoes the one on return, so a result can be
// passed in again to go on: crc32(crc32(0, a), b) equals the CRC of a followed by b, which
// receipt_digest uses.
std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t length) {
  crc = ~crc;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Seven bytes: the year in two, then month, day, hour, minute and second in one each. Whatever
// follows a time starts 7 further on, as the end at 17 follows the start at 10 in a receipt.
void put_time(unsigned char* out, const FiscalTime& t) {
  put_le16(out, static_cast<std::int16_t>(t.year));
  const int parts[] = {t.month, t.day, t.hour, t.minute, t.second};
  for (int k = 0; k < 5; ++k) out[2 + k] = static_cast<unsigned char>(parts[k]);
}

FiscalTime get_time(const unsigned char* in) {
  return {get_le16(in), in[2], in[3], in[4], in[5], in[6]};
}

std::vector<unsigned char> encode_receipt(const Transaction& t) {
  // The device's transaction number is appended only when there is one, so the body is 97 or 105
  // bytes and the length alone tells a reader which. Byte 5 is not written and stays 0 from the
  // vector.
  const std::size_t body = receipt_body_size + (t.tse_transaction != 0 ? tse_number_size : 0);
  std::vector<unsigned char> out(body + t.positions.size() * daybook::position_record_size);
  unsigned char* p = out.data();
  put_le32(p, t.number);
  p[4] = static_cast<unsigned char>(t.kind);
  put_le32(p + 6, t.reference);
  put_time(p + 10, t.start);
  put_time(p + 17, t.end);
  platform::put_text(p + 24, t.day_file, daybook::day_file_name_size);
  put_le32(p + 37, t.slot);
  put_le16(p + 41, t.position_count);
  put_le16(p + 43, t.payment_kind);
  put_le32(p + 45, t.sum);
  put_le32(p + 49, t.discount);
  put_le32(p + 53, static_cast<std::int32_t>(t.digest));
  for (int k = 0; k < vat_key_count; ++k) put_le32(p + 57 + 4 * k, t.vat_amounts[k]);
  if (t.tse_transaction != 0) put_le64(p + receipt_body_size, t.tse_transaction);
  // Only an abandoned sale carries positions here; begin_receipt leaves the list empty, as a
  // receipt's positions stand in the day file.
  for (std::size_t k = 0; k < t.positions.size(); ++k)
    daybook::encode_position(t.positions[k], p + body + k * daybook::position_record_size);
  return out;
}

bool decode_receipt(const unsigned char* p, std::size_t length, bool with_positions,
                    Transaction& t) {
  if (length < receipt_body_size) return false;
  t.number = get_le32(p);
  t.kind = static_cast<Kind>(p[4]);
  t.reference = get_le32(p + 6);
  t.start = get_time(p + 10);
  t.end = get_time(p + 17);
  platform::get_text(t.day_file, p + 24, daybook::day_file_name_size);
  t.slot = get_le32(p + 37);
  t.position_count = get_le16(p + 41);
  t.payment_kind = get_le16(p + 43);
  t.sum = get_le32(p + 45);
  t.discount = get_le32(p + 49);
  t.digest = static_cast<std::uint32_t>(get_le32(p + 53));
  for (int k = 0; k < vat_key_count; ++k) t.vat_amounts[k] = get_le32(p + 57 + 4 * k);
  // For an abandoned sale the positions are taken off the end, and what is left must be 97 or 105
  // bytes. For a receipt nothing is taken off: its count is kept but its positions stay empty.
  std::size_t positions = with_positions && t.position_count > 0 ? t.position_count : 0;
  std::size_t body = length - positions * daybook::position_record_size;
  // body has wrapped round when the positions would need more than the frame holds; this test
  // comes first and refuses the frame.
  if (length < positions * daybook::position_record_size ||
      (body != receipt_body_size && body != receipt_body_size + tse_number_size))
    return false;
  t.tse_transaction = body != receipt_body_size ? get_le64(p + receipt_body_size) : 0;
  // encode_receipt leaves a number of 0 out, so a stored 0 was not written by it.
  if (body != receipt_body_size && t.tse_transaction == 0) return false;
  t.positions.resize(positions);
  for (std::size_t k = 0; k < positions; ++k) {
    t.positions[k] = {};
    daybook::decode_position(p + body + k * daybook::position_record_size, t.positions[k]);
  }
  return true;
}

std::vector<unsigned char> encode_movement(const Transaction& t) {
  std::vector<unsigned char> out(movement_size + (t.tse_transaction != 0 ? tse_number_size : 0));
  unsigned char* p = out.data();
  put_le32(p, t.number);
  p[4] = static_cast<unsigned char>(t.kind);
  put_time(p + 5, t.start);
  put_le32(p + 12, t.amount);
  platform::put_text(p + 16, t.text, movement_text_size);
  if (t.tse_transaction != 0) put_le64(p + movement_size, t.tse_transaction);
  return out;
}

// The frame holds the computed figures as well as the counted pieces, so that
// closings_not_matching can compute them anew and compare. A difference has no frame of its own:
// its number and amount stand here, and apply_frame makes the transaction from them.
std::vector<unsigned char> encode_closing(const Closing& c) {
  std::vector<unsigned char> out(closing_size + (c.tse_transaction != 0 ? tse_number_size : 0));
  unsigned char* p = out.data();
  put_le32(p, c.z_number);
  put_time(p + 4, c.time);
  put_le32(p + 11, c.first_number);
  put_le32(p + 15, c.last_number);
  put_le32(p + 19, c.difference_number);
  for (int k = 0; k < vat_key_count; ++k) put_le64(p + 23 + 8 * k, c.vat_totals[k]);
  put_le64(p + 103, c.cash);
  put_le64(p + 111, c.non_cash);
  for (int k = 0; k < movement_kind_count; ++k) put_le64(p + 119 + 8 * k, c.movements[k]);
  put_le64(p + 167, c.book_cash);
  put_le64(p + 175, c.counted_cash);
  put_le64(p + 183, c.difference);
  put_le32(p + 191, c.receipts);
  put_le32(p + 195, c.abandoned);
  for (int k = 0; k < denomination_count; ++k) put_le32(p + 199 + 4 * k, c.pieces[k]);
  if (c.tse_transaction != 0) put_le64(p + closing_size, c.tse_transaction);
  return out;
}

Closing decode_closing(const unsigned char* p, std::size_t length) {
  Closing c;
  if (length > closing_size) c.tse_transaction = get_le64(p + closing_size);
  c.z_number = get_le32(p);
  c.time = get_time(p + 4);
  c.first_number = get_le32(p + 11);
  c.last_number = get_le32(p + 15);
  c.difference_number = get_le32(p + 19);
  for (int k = 0; k < vat_key_count; ++k) c.vat_totals[k] = get_le64(p + 23 + 8 * k);
  c.cash = get_le64(p + 103);
  c.non_cash = get_le64(p + 111);
  for (int k = 0; k < movement_kind_count; ++k) c.movements[k] = get_le64(p + 119 + 8 * k);
  c.book_cash = get_le64(p + 167);
  c.counted_cash = get_le64(p + 175);
  c.difference = get_le64(p + 183);
  c.receipts = get_le32(p + 191);
  c.abandoned = get_le32(p + 195);
  for (int k = 0; k < denomination_count; ++k) c.pieces[k] = get_le32(p + 199 + 4 * k);
  return c;
}

// A text of a 'T' or 'K' frame; the caller has checked its length (tse_texts_fit).
void put_tse_text(std::vector<unsigned char>& out, const std::string& text) {
  std::size_t length = text.size();
  std::size_t at = out.size();
  out.resize(at + 2 + length);
  put_le16(&out[at], static_cast<std::int16_t>(length));
  std::memcpy(&out[at + 2], text.data(), length);
}

// The next text of a frame at `at`; false when it runs beyond `length` or its limit.
bool get_tse_text(const unsigned char* p, std::size_t length, std::size_t& at, std::string& text,
                  std::size_t limit = tse_text_limit) {
  // The tests subtract from length because at never exceeds it: the callers start within the
  // frame, and each text read moves at by no more than what was left.
  if (length - at < 2) return false;
  std::size_t size = static_cast<std::uint16_t>(get_le16(p + at));
  if (size > limit || length - at - 2 < size) return false;
  text.assign(reinterpret_cast<const char*>(p + at + 2), size);
  at += 2 + size;
  return true;
}

// The order of the eight texts is the format and must match decode_tse, which tells them apart by
// nothing else. The public key is not among them; it stands once per device in a 'K' frame.
std::vector<unsigned char> encode_tse(TseOwner owner, std::int32_t number, const TseRecord& r) {
  std::vector<unsigned char> out(tse_head_size);
  unsigned char* p = out.data();
  p[0] = static_cast<unsigned char>(owner);
  put_le32(p + 1, number);
  p[5] = r.failed ? 1 : 0;
  p[6] = r.certified ? 1 : 0;
  put_time(p + 7, r.recorded);
  put_le64(p + 14, r.transaction_number);
  put_le64(p + 22, r.start_time);
  put_le64(p + 30, r.log_time);
  put_le64(p + 38, r.signature_counter);
  for (const std::string* text :
       {&r.serial_number, &r.signature_algorithm, &r.time_format, &r.signature, &r.client_id,
        &r.process_type, &r.process_data, &r.error})
    put_tse_text(out, *text);
  return out;
}

bool decode_tse(const unsigned char* p, std::size_t length, TseOwner& owner, std::int32_t& number,
                TseRecord& r) {
  if (length < tse_head_size || p[0] < 1 || p[0] > 3 || p[5] > 1 || p[6] > 1) return false;
  owner = static_cast<TseOwner>(p[0]);
  number = get_le32(p + 1);
  r = TseRecord{};
  r.present = true;
  r.failed = p[5] == 1;
  r.certified = p[6] == 1;
  r.recorded = get_time(p + 7);
  r.transaction_number = get_le64(p + 14);
  r.start_time = get_le64(p + 22);
  r.log_time = get_le64(p + 30);
  r.signature_counter = get_le64(p + 38);
  std::size_t at = tse_head_size;
  for (std::string* text : {&r.serial_number, &r.signature_algorithm, &r.time_format, &r.signature,
                            &r.client_id, &r.process_type, &r.process_data, &r.error})
    if (!get_tse_text(p, length, at, *text,
                      text == &r.process_data ? tse_process_data_limit : tse_text_limit))
      return false;
  return at == length;
}

// Has to pass before anything is encoded, as put_tse_text does not check. The public key counts
// too, although it goes into the 'K' frame, where apply_key reads it back with the same limit.
bool tse_texts_fit(const TseRecord& r) {
  for (const std::string* text :
       {&r.serial_number, &r.signature_algorithm, &r.time_format, &r.signature, &r.client_id,
        &r.process_type, &r.error, &r.public_key})
    if (text->size() > tse_text_limit) return false;
  return r.process_data.size() <= tse_process_data_limit;
}

std::vector<unsigned char> encode_key(const std::string& serial, const std::string& key) {
  std::vector<unsigned char> out;
  put_tse_text(out, serial);
  put_tse_text(out, key);
  return out;
}

// Where an answer of `owner` and `number` goes: its record's slot, null for a late answer;
// false when it names no record, or one that has its answer, or an answer of a device whose key
// is not on record.
bool tse_slot(FiscalLog& log, TseOwner owner, std::int32_t number, const TseRecord& record,
              TseRecord*& slot) {
  // An answer of a working device needs its key on record, so the 'K' frame must stand before the
  // first such 'T' frame that names its serial number. A failed answer needs none.
  slot = nullptr;
  if (!record.failed && log.public_key(record.serial_number) == nullptr) return false;
  if (owner == TseOwner::late) return number >= 0 && number <= log.last_number();
  // Numbers and Z numbers run from 1 without a gap (apply_frame).
  if (owner == TseOwner::transaction && number >= 1 && number <= log.last_number())
    slot = &log.transactions[static_cast<std::size_t>(number) - 1].tse;
  else if (owner == TseOwner::closing && number >= 1 && number <= log.last_z_number())
    slot = &log.closings[static_cast<std::size_t>(number) - 1].tse;
  // Number 7 is the entry at index 6. A slot that is present has its answer, so a second one is
  // refused and does not overwrite the first.
  return slot != nullptr && !slot->present;
}

// Takes a 'T' frame into the log: false when it does not fit (tse_slot).
bool apply_tse(const unsigned char* p, std::size_t length, FiscalLog& log) {
  TseOwner owner;
  std::int32_t number = 0;
  TseRecord record;
  TseRecord* slot = nullptr;
  if (!decode_tse(p, length, owner, number, record) || !tse_slot(log, owner, number, record, slot))
    return false;
  // The frame carries the serial number but not the key, so the key is copied in from the log;
  // tse_slot has made sure that it is there.
  if (!record.failed) record.public_key = *log.public_key(record.serial_number);
  // Failed answers in a row form one outage: the first opens it with its time and error, each one
  // is counted, and the next good answer ends it, late answers included. Three failures and a
  // success leave one outage with transactions 3 and the success's recorded time as its end.
  bool outage_open = !log.outages.empty() && !log.outages.back().ended;
  if (record.failed) {
    if (!outage_open) log.outages.push_back({record.recorded, {}, false, record.error, 0});
    ++log.outages.back().transactions;
  } else if (outage_open) {
    log.outages.back().end = record.recorded;
    log.outages.back().ended = true;
  }
  if (slot == nullptr)
    log.late_answers.push_back({number, std::move(record)});
  else
    *slot = std::move(record);
  return true;
}

// A serial number gets one key for good: a second 'K' frame for it is refused, even with the same
// key. Bytes left over and an empty serial number refuse the frame as well.
bool apply_key(const unsigned char* p, std::size_t length, FiscalLog& log) {
  std::size_t at = 0;
  std::string serial, key;
  if (!get_tse_text(p, length, at, serial) || !get_tse_text(p, length, at, key) || at != length ||
      serial.empty() || log.public_key(serial) != nullptr)
    return false;
  log.public_keys.emplace_back(std::move(serial), std::move(key));
  return true;
}

// A settlement's 6 bytes become 13: length at 0, type at 2, payload at 3, CRC at 9. The length
// counts the payload alone. The CRC covers length and type too, so damage to either of them is
// noticed.
std::vector<unsigned char> frame(char type, const std::vector<unsigned char>& payload) {
  std::vector<unsigned char> out(frame_overhead + payload.size());
  put_le16(out.data(), static_cast<std::int16_t>(payload.size()));
  out[2] = static_cast<unsigned char>(type);
  std::memcpy(out.data() + 3, payload.data(), payload.size());
  std::uint32_t crc = crc32(0, out.data(), 3 + payload.size());
  put_le32(out.data() + 3 + payload.size(), static_cast<std::int32_t>(crc));
  return out;
}

// Whether `number` follows the last transaction's.
bool next_number(const FiscalLog& log, std::int32_t number) {
  return static_cast<std::int64_t>(number) == static_cast<std::int64_t>(log.last_number()) + 1;
}

// Takes one whole frame into the log; false for a frame that is no record of this format, or
// one that breaks the sequence: numbers one after another, a receipt in flight followed only by
// its outcome, Z numbers one after another, each closing from the one after the last closing's
// last number to the last number, its difference included.
bool apply_frame(char type, const unsigned char* p, std::size_t length, FiscalLog& log) {
  // Nothing but the outcome may follow a pending receipt, not even a 'T' or 'K' frame.
  bool in_flight = !log.transactions.empty() && log.transactions.back().outcome == Outcome::pending;
  if (in_flight && type != 'S') return false;
  switch (type) {
    case 'P':
    case 'A': {
      Transaction t;
      // A 'P' frame is decoded without positions, but its count must still be in range, since
      // look_in_day_file reads that many slots.
      if (!decode_receipt(p, length, type == 'A', t) || !next_number(log, t.number) ||
          t.position_count < 1 || t.position_count > daybook::max_receipt_positions)
        return false;
      if (type == 'A' ? t.kind != Kind::belegabbruch
                      : t.kind != Kind::beleg && t.kind != Kind::storno)
        return false;
      // An abandoned sale is complete with its one frame and gets no 'S'. Its outcome reads
      // booked, so code that looks for receipts has to test the kind as well.
      t.outcome = type == 'A' ? Outcome::booked : Outcome::pending;
      log.transactions.push_back(std::move(t));
      return true;
    }
    case 'S': {
      // Belongs to the last transaction by number and turns pending into one of the outcomes 1 to
      // 3. With nothing pending it is refused, so an outcome once given does not change.
      if (length != settlement_size || !in_flight || p[4] < 1 || p[4] > 3 || p[5] > 1) return false;
      Transaction& t = log.transactions.back();
      if (t.number != get_le32(p)) return false;
      t.outcome = static_cast<Outcome>(p[4]);
      t.settled_at_start = p[5] == 1;
      return true;
    }
    case 'M': {
      if (length != movement_size && length != movement_size + tse_number_size) return false;
      Transaction t;
      t.number = get_le32(p);
      t.kind = static_cast<Kind>(p[4]);
      // movement_slot also refuses Differenz, which comes into the log through a 'Z' frame alone.
      if (!next_number(log, t.number) || movement_slot(t.kind) < 0) return false;
      t.start = t.end = get_time(p + 5);
      t.amount = get_le32(p + 12);
      platform::get_text(t.text, p + 16, movement_text_size);
      t.tse_transaction = length > movement_size ? get_le64(p + movement_size) : 0;
      if (length > movement_size && t.tse_transaction == 0) return false;
      log.transactions.push_back(std::move(t));
      return true;
    }
    case 'Z': {
      if (length != closing_size && length != closing_size + tse_number_size) return false;
      Closing c = decode_closing(p, length);
      if (length > closing_size && c.tse_transaction == 0) return false;
      // The closings cover the numbers without gap or overlap: after one that ended at 16 the next
      // must begin at 17, and the very first at 1.
      std::int64_t first = log.closings.empty() ? 1 : log.closings.back().last_number + 1LL;
      if (static_cast<std::int64_t>(c.z_number) != log.last_z_number() + 1LL ||
          c.first_number != first)
        return false;
      // Without a difference the closing ends at the last transaction; with one it ends at the
      // difference's own number, which must be the next free one. Transactions up to 15 and a
      // difference numbered 16 give last_number 16.
      std::int64_t last = c.difference_number != 0 ? c.difference_number : log.last_number();
      if (c.last_number != last) return false;
      if (c.difference_number != 0) {
        if (!next_number(log, c.difference_number) || c.difference < INT32_MIN ||
            c.difference > INT32_MAX)
          return false;
        // The closing's difference becomes a transaction here, at its place in the sequence, so
        // that the next number follows it. Its amount has 32 bits, hence the range test before.
        Transaction t;
        t.number = c.difference_number;
        t.kind = Kind::differenz;
        t.start = t.end = c.time;
        t.amount = static_cast<std::int32_t>(c.difference);
        log.transactions.push_back(std::move(t));
      }
      log.closings.push_back(c);
      return true;
    }
    case 'T': return apply_tse(p, length, log);
    case 'K': return apply_key(p, length, log);
    default: return false;
  }
}

// The frames of `bytes` (what follows the last whole frame read before) into the log: the
// length of the whole frames. `torn` tells of bytes behind them that make no whole frame: at
// most one frame's worth is a write a crash cut short; more is a damaged file (false).
bool read_frames(const std::vector<unsigned char>& bytes, FiscalLog& log, long& whole, bool& torn) {
  std::size_t at = 0;
  torn = false;
  while (at < bytes.size()) {
    std::size_t rest = bytes.size() - at;
    std::size_t length = rest >= 2 ? static_cast<std::uint16_t>(get_le16(&bytes[at])) : 0;
    bool whole_frame = rest >= frame_overhead + length;
    // The length comes from bytes not yet checked, so the CRC is read only when the frame would
    // lie within what is left.
    if (whole_frame) {
      auto stored = static_cast<std::uint32_t>(get_le32(&bytes[at + 3 + length]));
      whole_frame = stored == crc32(0, &bytes[at], 3 + length);
    }
    if (!whole_frame) {
      torn = true;
      break;
    }
    // A frame with a matching CRC that does not fit the log is no interrupted write, so it makes
    // the file damaged and is not cut off.
    if (!apply_frame(static_cast<char>(bytes[at + 2]), &bytes[at + 3], length, log)) return false;
    at += frame_overhead + length;
  }
  whole = static_cast<long>(at);
  // A bad frame in the middle of a long file leaves more than one frame's worth behind it and is
  // reported instead of cut off.
  return !torn || bytes.size() - at <= static_cast<std::size_t>(max_frame_size);
}

bool read_all(platform::DosFile& file, long from, std::vector<unsigned char>& bytes) {
  long size = file.size();
  if (size < from) return false;
  bytes.resize(static_cast<std::size_t>(size - from));
  return bytes.empty() ||
         file.read_up_to_at(from, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
}

bool head_fits(const unsigned char* head) {
  return std::memcmp(head, head_text, head_text_size) == 0 &&
         get_le16(head + 12) == format_version && get_le16(head + 14) == 0;
}

// What the day file holds at a pending receipt's slot.
Result<Outcome> look_in_day_file(const std::string& data_directory, const Transaction& t) {
  std::string path = data_directory + t.day_file;
  platform::DosFile day;
  if (!day.open(path.c_str(), platform::FileMode::read_binary)) {
    // A day file that is gone cannot answer, so the receipt is undecided; one that cannot be
    // opened for another reason is an error, which leaves the receipt pending for a later try.
    if (day.not_found()) return Outcome::undecided;
    return file_error(platform::error_access, path.c_str());
  }
  unsigned char head[daybook::day_header_size];
  if (!day.read_at(0, head, sizeof head)) return Outcome::undecided;
  daybook::DayFileHeader counts;
  daybook::decode_day_header(head, counts);
  int n = t.position_count;
  if (n < 1 || n > daybook::max_receipt_positions) return Outcome::undecided;
  // The receipt takes a slot for its header and one for each position. With slot 41 and 3
  // positions it ends at 44, so a slot_count below 44 means that the day file does not count it.
  if (static_cast<std::int64_t>(counts.slot_count) < static_cast<std::int64_t>(t.slot) + n)
    return Outcome::not_booked;
  unsigned char slots[(daybook::max_receipt_positions + 1) * daybook::day_record_length];
  std::size_t length = static_cast<std::size_t>(n + 1) * daybook::day_record_length;
  if (!day.read_at(daybook::slot_offset(t.slot), slots, length))
    return file_error(platform::error_read, path.c_str());
  daybook::ReceiptHeader header;
  daybook::decode_receipt_header(slots, header);
  daybook::LineRecord positions[daybook::max_receipt_positions] = {};
  for (int k = 0; k < n; ++k)
    daybook::decode_position(slots + (k + 1) * daybook::day_record_length, positions[k]);
  // Compared before the digest, which runs over header.position_count entries while just n were
  // read.
  if (header.position_count != n) return Outcome::not_booked;
  return receipt_digest(header, positions) == t.digest ? Outcome::booked : Outcome::not_booked;
}

// The record of a receipt's header and positions, numbered.
Transaction receipt_transaction(std::int32_t number, Kind kind, const FiscalTime& start,
                                const FiscalTime& end, const daybook::ReceiptHeader& header,
                                const daybook::LineRecord* positions) {
  Transaction t;
  t.number = number;
  t.kind = kind;
  t.start = start;
  t.end = end;
  t.position_count = header.position_count;
  t.payment_kind = header.payment_kind;
  t.sum = header.sum;
  t.discount = header.discount;
  t.digest = receipt_digest(header, positions);
  receipt_vat_amounts(header, positions, t.vat_amounts);
  return t;
}

// A number left for the next transaction (and for a closing the next Z number).
Status numbers_left(const FiscalLog& log, bool closing) {
  if (log.last_number() == INT32_MAX || (closing && log.last_z_number() == INT32_MAX))
    return Status::failure(1, "Keine Belegnummer mehr frei");
  return {};
}

// Only the last can be in flight: every operation settles it before it writes anything.
Transaction* pending_receipt(FiscalLog& log) {
  if (log.transactions.empty() || log.transactions.back().outcome != Outcome::pending)
    return nullptr;
  return &log.transactions.back();
}

}  // namespace

FiscalTime till_time() {
  // The time is read on both sides of the date. With 23:59:59 before and 00:00:00 after, 0 is less
  // than 23 and the date is read again, which gives the new day to the new time.
  platform::DosTime first = platform::clock_time();
  platform::DosDate date = platform::clock_date();
  platform::DosTime time = platform::clock_time();
  // Midnight passed while the clock was read: the date of the later time.
  if (time.hour < first.hour) date = platform::clock_date();
  return {date.year, date.month, date.day, time.hour, time.minute, time.second};
}

// Depends on the order of Kind. Differenz counts as a movement here, but has no slot in
// movement_slot.
bool is_cash_movement(Kind kind) { return kind >= Kind::anfangsbestand && kind <= Kind::differenz; }

std::int32_t FiscalLog::last_number() const {
  return transactions.empty() ? 0 : transactions.back().number;
}

std::int32_t FiscalLog::last_z_number() const {
  return closings.empty() ? 0 : closings.back().z_number;
}

// Hands out copies. A closing's Differenz has the closing's last number and so does not fall into
// the next period.
std::vector<Transaction> FiscalLog::since_last_closing() const {
  std::int32_t closed = closings.empty() ? 0 : closings.back().last_number;
  std::vector<Transaction> since;
  for (const Transaction& t : transactions)
    if (t.number > closed) since.push_back(t);
  return since;
}

// Numbers are unique, so the first match decides. A Storno, a pending receipt and an unknown
// number give false, which keeps a Storno from being cancelled in turn.
bool FiscalLog::booked_beleg(std::int32_t number) const {
  for (const Transaction& t : transactions)
    if (t.number == number) return t.kind == Kind::beleg && t.outcome == Outcome::booked;
  return false;
}

const std::string* FiscalLog::public_key(const std::string& serial_number) const {
  for (const auto& [serial, key] : public_keys)
    if (serial == serial_number) return &key;
  return nullptr;
}

const Transaction* FiscalLog::booked_receipt_at(const char* day_file, std::int32_t slot,
                                                std::uint32_t digest) const {
  // Searched from the newest back, so the latest of several matches is returned. The pointer is
  // good until the transactions change.
  for (auto t = transactions.rbegin(); t != transactions.rend(); ++t)
    if ((t->kind == Kind::beleg || t->kind == Kind::storno) && t->outcome == Outcome::booked &&
        t->slot == slot && t->digest == digest &&
        std::strncmp(t->day_file, day_file, sizeof t->day_file) == 0)
      return &*t;
  return nullptr;
}

std::uint32_t receipt_digest(const daybook::ReceiptHeader& header,
                             const daybook::LineRecord* positions) {
  // Both records are encoded again, so begin_receipt, with the receipt in memory, and
  // look_in_day_file, with the one read back, reach the same number. A change to what goes in
  // would make receipts already pending look not booked.
  unsigned char bytes[daybook::day_record_length];
  daybook::encode_receipt_header(header, bytes);
  std::uint32_t crc = crc32(0, bytes, daybook::receipt_header_size);
  for (int k = 0; k < header.position_count && k < daybook::max_receipt_positions; ++k) {
    daybook::encode_position(positions[k], bytes);
    crc = crc32(crc, bytes, digest_position_bytes);
  }
  return crc;
}

void receipt_vat_amounts(const daybook::ReceiptHeader& header, const daybook::LineRecord* positions,
                         std::int32_t (&amounts)[vat_key_count]) {
  for (std::int32_t& amount : amounts) amount = 0;
  for (int k = 0; k < header.position_count && k < daybook::max_receipt_positions; ++k) {
    const daybook::LineRecord& line = positions[k];
    // A VAT key that is no digit is counted under key 0, so the amounts still add up to the whole
    // receipt. A line of 1000 with a share of -100 and key '1' adds 900 to amounts[1].
    int key = line.vat_key >= '0' && line.vat_key <= '9' ? line.vat_key - '0' : 0;
    amounts[key] += line.total + line.discount_share;
  }
}

Result<FiscalLog> read_fiscal_log(const char* data_directory) {
  std::string path = std::string(data_directory) + fiscal_file_name;
  platform::DosFile file;
  FiscalLog log;
  if (!file.open(path.c_str(), platform::FileMode::read_binary)) {
    if (file.not_found()) return log;
    return file_error(platform::error_access, path.c_str());
  }
  std::vector<unsigned char> bytes;
  if (!read_all(file, 0, bytes)) return file_error(platform::error_read, path.c_str());
  if (bytes.size() < fiscal_head_size || !head_fits(bytes.data())) return damaged(path);
  bytes.erase(bytes.begin(), bytes.begin() + fiscal_head_size);
  long whole = 0;
  bool torn = false;
  // This reader takes no lock and writes nothing: a torn end is left in the file and the frames
  // before it are returned. Cutting it off is for refresh, which runs under the lock.
  if (!read_frames(bytes, log, whole, torn)) return damaged(path);
  return log;
}

Status FiscalRecords::open(const char* data_directory) {
  // Clears the log of an earlier open; refresh would otherwise put the frames behind those already
  // there.
  close();
  data_directory_ = data_directory;
  path_ = data_directory_ + fiscal_file_name;
  if (!file_.open(path_.c_str(), platform::FileMode::update_binary)) {
    if (!file_.not_found()) return file_error(platform::error_access, path_.c_str());
    // Made whole in a file of its own that takes the name only with its head on the device.
    unsigned char head[fiscal_head_size] = {};
    std::copy_n(head_text, head_text_size, head);
    put_le16(head + 12, format_version);
    platform::FileReplacement replacement;
    if (!replacement.begin_new(path_.c_str(), false) ||
        !replacement.file().write_at(0, head, sizeof head))
      return file_error(platform::error_create, path_.c_str());
    // A name already taken is no failure here: the file that has it is opened below.
    if (!replacement.commit() && !replacement.name_taken())
      return file_error(platform::error_create, path_.c_str());
    if (!file_.open(path_.c_str(), platform::FileMode::update_binary))
      return file_error(platform::error_create, path_.c_str());
  }
  unsigned char head[fiscal_head_size];
  if (!file_.read_at(0, head, sizeof head)) return file_error(platform::error_read, path_.c_str());
  if (!head_fits(head)) {
    // Only read: nothing of it is lost by a failing close.
    static_cast<void>(file_.close());
    return damaged(path_);
  }
  end_ = fiscal_head_size;
  if (Status status = lock(); !status.ok()) return status;
  // With end_ right behind the head, refresh reads the whole file. Given no list it does not
  // settle a pending receipt; that waits for settle_at_start or the next record.
  Status status = refresh(nullptr);
  unlock();
  return status;
}

void FiscalRecords::close() {
  // Every frame has reached the device when its operation returned: nothing is left for the
  // close to write.
  if (file_.is_open()) static_cast<void>(file_.close());
  log_ = {};
  end_ = 0;
  unsure_ = in_flight_ = false;
}

Status FiscalRecords::lock() {
  if (!file_.is_open()) return file_error(platform::error_missing, path_.c_str());
  return file_.lock_exclusive_within(fiscal_lock_wait_ms, path_.c_str(), platform::error_write);
}

void FiscalRecords::unlock() { file_.unlock(); }

Status FiscalRecords::refresh(std::vector<Settlement>* settled) {
  // The rest of a failed append goes first; read before that, it could be taken for a frame
  // although it was reported as not written.
  if (unsure_) {
    if (!file_.truncate(end_) || !file_.flush_to_device())
      return file_error(platform::error_write, path_.c_str());
    unsure_ = false;
  }
  std::vector<unsigned char> bytes;
  // Only what lies behind end_ is read, which may include frames written by another program. The
  // caller has to hold the lock, or a frame still being written would look torn and be cut off.
  if (!read_all(file_, end_, bytes)) return file_error(platform::error_read, path_.c_str());
  long whole = 0;
  bool torn = false;
  if (!read_frames(bytes, log_, whole, torn)) return damaged(path_);
  end_ += whole;
  // A shorter frame written at end_ would otherwise leave the rest of the torn bytes behind it.
  if (torn && (!file_.truncate(end_) || !file_.flush_to_device()))
    return file_error(platform::error_write, path_.c_str());
  // open passes no list, and a receipt this object itself has in flight is for finish_receipt to
  // settle.
  if (settled == nullptr || in_flight_) return {};
  Transaction* pending = pending_receipt(log_);
  if (pending == nullptr) return {};
  Result<Outcome> found = look_in_day_file(data_directory_, *pending);
  if (!found.ok()) return found.status();
  // undecided is written as an outcome too: without an 'S' frame no other record could follow.
  if (Status status = settle(*pending, true, found.value()); !status.ok()) return status;
  settled->push_back({pending->number, found.value()});
  return {};
}

// The log in memory changes only once the frame is on the device, so a failed write leaves the
// receipt pending there.
Status FiscalRecords::settle(Transaction& pending, bool at_start, Outcome outcome) {
  std::vector<unsigned char> payload(settlement_size);
  put_le32(payload.data(), pending.number);
  payload[4] = static_cast<unsigned char>(outcome);
  payload[5] = at_start ? 1 : 0;
  if (Status status = append('S', payload); !status.ok()) return status;
  pending.outcome = outcome;
  pending.settled_at_start = at_start;
  return {};
}

Status FiscalRecords::ready_for_record(bool closing) {
  std::vector<Settlement> settled;  // a receipt left in flight is settled here, not shown
  Status status = refresh(&settled);
  if (status.ok()) status = numbers_left(log_, closing);
  return status;
}

// Writes at end_ and moves it only after the flush succeeded. The log in memory is left to the
// caller.
Status FiscalRecords::append(char type, const std::vector<unsigned char>& payload) {
  std::vector<unsigned char> bytes = frame(type, payload);
  if (!file_.write_at(end_, bytes.data(), bytes.size()) || !file_.flush_to_device()) {
    // Cut off again, so that a record reported as not written is not there; when even that
    // fails, the next operation cuts it off before anything else.
    unsure_ = !file_.truncate(end_) || !file_.flush_to_device();
    return file_error(platform::error_write, path_.c_str());
  }
  end_ += static_cast<long>(bytes.size());
  return {};
}

Status FiscalRecords::put_day_header_back() {
  if (!daybook::day_file.header_unsure) return {};
  if (!daybook::write_day_header().ok())
    return file_error(platform::error_write, daybook::day_file.path);
  daybook::day_file.header_unsure = false;
  return {};
}

Result<std::vector<Settlement>> FiscalRecords::settle_at_start() {
  if (Status status = lock(); !status.ok()) return status;
  std::vector<Settlement> settled;
  Status status = refresh(&settled);
  unlock();
  if (!status.ok()) return status;
  return settled;
}

Result<std::int32_t> FiscalRecords::begin_receipt(Kind kind, std::int32_t reference,
                                                  const FiscalTime& start, const FiscalTime& end,
                                                  const daybook::ReceiptHeader& header,
                                                  const daybook::LineRecord* positions,
                                                  std::int64_t tse_transaction) {
  if (in_flight_ || (kind != Kind::beleg && kind != Kind::storno) ||
      !daybook::day_file.file.is_open() || header.position_count < 1 ||
      header.position_count > daybook::max_receipt_positions)
    return file_error(platform::error_write, path_.c_str());
  if (Status status = lock(); !status.ok()) return status;
  Status status = ready_for_record(false);
  // A header that a failed booking could not put back goes back first, as the booking itself
  // would do: until it has, the slot the receipt takes is not known.
  if (status.ok()) status = put_day_header_back();
  if (status.ok() && kind == Kind::storno && !log_.booked_beleg(reference))
    status = Status::failure(1, "Der stornierte Beleg ist nicht gebucht");
  Transaction t;
  if (status.ok()) {
    t = receipt_transaction(log_.last_number() + 1, kind, start, end, header, positions);
    t.reference = kind == Kind::storno ? reference : 0;
    std::memcpy(t.day_file, daybook::day_file.name, sizeof t.day_file);
    t.day_file[sizeof t.day_file - 1] = 0;
    // The slot the booking is expected to take, one behind the last counted one; look_in_day_file
    // searches there after a crash.
    t.slot = daybook::day_file.header.slot_count + 1;
    t.outcome = Outcome::pending;
    t.tse_transaction = tse_transaction;
    // Written before the receipt is booked in the day file: if the booking is interrupted, a
    // pending record remains to be settled.
    status = append('P', encode_receipt(t));
  }
  if (!status.ok()) {
    unlock();
    return status;
  }
  log_.transactions.push_back(t);
  in_flight_ = true;  // the lock stays until finish_receipt
  return t.number;
}

Status FiscalRecords::finish_receipt(const Status& booking) {
  if (!in_flight_) return file_error(platform::error_write, path_.c_str());
  // Cleared at once, so that a failure below does not leave the object refusing further records.
  // The receipt then stays pending in the file, and the next operation settles it from the day
  // file.
  in_flight_ = false;
  Transaction* pending = pending_receipt(log_);
  Status status;
  // After a failed booking, not_booked is written only once the day file's header is no longer
  // unsure.
  if (!booking.ok()) status = put_day_header_back();
  // With the day file's header unsure the receipt stays in flight for the next operation.
  if (status.ok() && pending != nullptr)
    status = settle(*pending, false, booking.ok() ? Outcome::booked : Outcome::not_booked);
  unlock();
  return status;
}

Result<std::int32_t> FiscalRecords::record_abandoned(const FiscalTime& start, const FiscalTime& end,
                                                     const daybook::ReceiptHeader& header,
                                                     const daybook::LineRecord* positions,
                                                     std::int64_t tse_transaction) {
  if (in_flight_ || header.position_count < 1 ||
      header.position_count > daybook::max_receipt_positions)
    return file_error(platform::error_write, path_.c_str());
  if (Status status = lock(); !status.ok()) return status;
  Status status = ready_for_record(false);
  Transaction t;
  if (status.ok()) {
    t = receipt_transaction(log_.last_number() + 1, Kind::belegabbruch, start, end, header,
                            positions);
    // The positions go into the frame itself, as the record names no slot of a day file to find
    // them in.
    t.positions.assign(positions, positions + header.position_count);
    t.tse_transaction = tse_transaction;
    status = append('A', encode_receipt(t));
  }
  unlock();
  if (!status.ok()) return status;
  // Read back as a reader of the file sees it: the positions' own 56 bytes.
  for (daybook::LineRecord& line : t.positions) std::memset(line.key, 0, sizeof line.key);
  log_.transactions.push_back(std::move(t));
  return log_.last_number();
}

Result<std::int32_t> FiscalRecords::record_cash_movement(Kind kind, const FiscalTime& time,
                                                         std::int32_t amount, const char* text,
                                                         std::int64_t tse_transaction) {
  if (in_flight_) return file_error(platform::error_write, path_.c_str());
  // Worked out before the lock, so a refused amount touches nothing. 5000 entered for an
  // Auszahlung is recorded as -5000, the form in which book_cash adds it up.
  Result<std::int32_t> effect = movement_effect(kind, amount);
  if (!effect.ok()) return effect.status();
  if (Status status = lock(); !status.ok()) return status;
  Status status = ready_for_record(false);
  Transaction t;
  if (status.ok()) {
    t.number = log_.last_number() + 1;
    t.kind = kind;
    t.start = t.end = time;
    t.amount = effect.value();
    t.tse_transaction = tse_transaction;
    platform::put_text(reinterpret_cast<unsigned char*>(t.text), text ? text : "",
                       movement_text_size);
    status = append('M', encode_movement(t));
  }
  unlock();
  if (!status.ok()) return status;
  log_.transactions.push_back(std::move(t));
  return log_.last_number();
}

Result<Closing> FiscalRecords::record_closing(const FiscalTime& time,
                                              const std::int32_t (&pieces)[denomination_count],
                                              std::int64_t tse_transaction) {
  if (in_flight_) return file_error(platform::error_write, path_.c_str());
  for (std::int32_t count : pieces)
    if (count < 0) return Status::failure(1, "Anzahl ungültig"_cp);
  if (Status status = lock(); !status.ok()) return status;
  Status status = ready_for_record(true);
  Closing closing;
  std::vector<unsigned char> bytes;
  if (status.ok() && pending_receipt(log_) != nullptr)
    status = file_error(platform::error_in_use, path_.c_str());  // a receipt not yet settled
  if (status.ok()) {
    // The first closing begins at 1, each later one right behind the last. numbers_left has
    // already refused a log at the largest number, so the addition does not overflow.
    std::int32_t first = log_.closings.empty() ? 1 : log_.closings.back().last_number + 1;
    closing = compute_closing(log_.since_last_closing(), log_.last_z_number() + 1, first, time,
                              pieces);
    closing.tse_transaction = tse_transaction;
    bytes = encode_closing(closing);
    status = append('Z', bytes);
  }
  unlock();
  if (!status.ok()) return status;
  // Taken into the log as a reader would take it, so the closing and its Differenz transaction
  // come from the same bytes as in the file.
  apply_frame('Z', bytes.data(), bytes.size(), log_);
  return closing;
}

Status FiscalRecords::record_tse(TseOwner owner, std::int32_t number, const TseRecord& record) {
  if (in_flight_) return file_error(platform::error_write, path_.c_str());
  if (!tse_texts_fit(record)) return Status::failure(1, "TSE-Antwort zu lang");
  if (Status status = lock(); !status.ok()) return status;
  Status status = ready_for_record(false);
  // The key first, in a frame of its own that reaches the device before the answer that needs it.
  if (status.ok() && !record.failed && log_.public_key(record.serial_number) == nullptr) {
    std::vector<unsigned char> key = encode_key(record.serial_number, record.public_key);
    status = append('K', key);
    // Applied right away, since tse_slot below looks the key up. Should the answer then fail to be
    // written, the key stays on record and is not written again.
    if (status.ok()) apply_key(key.data(), key.size(), log_);
  }
  std::vector<unsigned char> bytes;
  if (status.ok()) {
    bytes = encode_tse(owner, number, record);
    TseRecord* slot = nullptr;  // a frame that would not read back is never written
    if (!tse_slot(log_, owner, number, record, slot))
      status = Status::failure(1, "TSE-Antwort ohne ihren Satz");
  }
  if (status.ok()) status = append('T', bytes);
  unlock();
  if (!status.ok()) return status;
  // The bytes are decoded again for the log, which also fills in the public key and keeps the
  // outages up to date.
  apply_tse(bytes.data(), bytes.size(), log_);
  return {};
}

}  // namespace kasse::fiscal
