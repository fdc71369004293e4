/*
 * Converts the till's legal records into journal rows and back, field by field, without touching
 * the journal itself. The transfer uses the way into the rows, the check the way back, so a field
 * added in one direction belongs in the other too, or the closings computed again could differ
 * from the stored ones. Times travel as text stamps and the device's binary values as hex digits.
 * A record's own texts are cut to their column, whereas a device's text that does not fit makes
 * the conversion fail.
 */
#include "transfer/fiscal_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "toolkit/text.h"
#include "tse/qr_code_text.h"

namespace kasse::vonrumo {

using namespace journal;

// The std::copy calls below run over the whole source array and do not look at the size of the
// target. If a constant grew on one side only, they would write past the end; these asserts stop
// the build instead.
static_assert(journal_vat_keys == fiscal::vat_key_count);
static_assert(journal_movement_text_size == fiscal::movement_text_size);
static_assert(journal_movement_kinds == fiscal::movement_kind_count);
static_assert(journal_denominations == fiscal::denomination_count);
static_assert(journal_day_file_size == daybook::day_file_name_size);

namespace {

// "YYYY-MM-DD hh:mm:ss", as the journal notes its own times.
void stamp_of(const fiscal::FiscalTime& t, char (&stamp)[journal_stamp_size]) {
  // Keeps each part within its digits, so that the stamp always has the 19 characters time_of
  // demands. The conversion to unsigned also removes a minus sign: a year of 12026 becomes 2026, a
  // month of -1 becomes 95.
  auto part = [](int value, unsigned limit) { return static_cast<unsigned>(value) % limit; };
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u", part(t.year, 10000),
                part(t.month, 100), part(t.day, 100), part(t.hour, 100), part(t.minute, 100),
                part(t.second, 100));
}

bool time_of(const char* stamp, fiscal::FiscalTime& t) {
  int end = 0;
  // %n notes how far the text was read and does not count among the six results; `end` stays 0
  // when matching stops early. The length test rejects shortened parts: "2024-1-05 09:07:03"
  // yields six numbers but ends at 18 instead of 19.
  return std::sscanf(stamp, "%4d-%2d-%2d %2d:%2d:%2d%n", &t.year, &t.month, &t.day, &t.hour,
                     &t.minute, &t.second, &end) == 6 &&
         end == journal_stamp_size - 1;
}

// A text into a field of N bytes: false when it does not fit or holds a 0 byte.
template <std::size_t N>
bool put_text(char (&field)[N], const std::string& text) {
  field[0] = 0;
  // N includes the closing 0, so a field of 4 takes "abc" but not "abcd". A 0 byte inside would
  // end the text early when the row is read back. After a refusal the field is empty.
  if (text.size() >= N || text.find('\0') != std::string::npos) return false;
  std::memcpy(field, text.c_str(), text.size() + 1);
  return true;
}

bool put_hex(char (&field)[journal_tse_hex_size], const std::string& bytes) {
  // Each byte becomes two digits, so the field needs twice the length and one more. As digits the
  // value may contain 0 bytes, which put_text would refuse in raw form.
  return put_text(field, tse::hex_digits(bytes));
}

}  // namespace

JournalFiscal fiscal_row(const fiscal::Transaction& t, std::int32_t shop) {
  // Zeroed, so that the link (generation and receipt_hash) stays blank until the transfer finds
  // the receipt. The positions and the device's answer are not in this row; they are handed to the
  // journal separately.
  JournalFiscal f{};
  f.shop = shop;
  f.number = t.number;
  f.kind = static_cast<std::int16_t>(t.kind);
  f.reference = t.reference;
  stamp_of(t.start, f.start);
  stamp_of(t.end, f.end);
  toolkit::copy_cut(f.day_file, t.day_file, journal_day_file_size - 1);
  f.slot = t.slot;
  f.position_count = t.position_count;
  f.payment_kind = t.payment_kind;
  f.sum = t.sum;
  f.discount = t.discount;
  f.digest = t.digest;
  std::copy(std::begin(t.vat_amounts), std::end(t.vat_amounts), f.vat_amounts);
  f.amount = t.amount;
  toolkit::copy_cut(f.text, t.text, journal_movement_text_size - 1);
  f.outcome = static_cast<std::int16_t>(t.outcome);
  f.settled_at_start = t.settled_at_start ? 1 : 0;
  return f;
}

JournalClosing closing_row(const fiscal::Closing& c, std::int32_t shop) {
  JournalClosing z{};
  z.shop = shop;
  z.z_number = c.z_number;
  stamp_of(c.time, z.time);
  z.first_number = c.first_number;
  z.last_number = c.last_number;
  z.difference_number = c.difference_number;
  std::copy(std::begin(c.vat_totals), std::end(c.vat_totals), z.vat_totals);
  z.cash = c.cash;
  z.non_cash = c.non_cash;
  std::copy(std::begin(c.movements), std::end(c.movements), z.movements);
  z.book_cash = c.book_cash;
  z.counted_cash = c.counted_cash;
  z.difference = c.difference;
  z.receipts = c.receipts;
  z.abandoned = c.abandoned;
  std::copy(std::begin(c.pieces), std::end(c.pieces), z.pieces);
  return z;
}

bool transaction_of(const JournalFiscal& f, fiscal::Transaction& t) {
  // Clears what the caller's record held before, so that the parts a row does not carry are empty
  // and not left over.
  t = fiscal::Transaction{};
  t.number = f.number;
  t.kind = static_cast<fiscal::Kind>(f.kind);
  t.reference = f.reference;
  toolkit::copy_cut(t.day_file, f.day_file, journal_day_file_size - 1);
  t.slot = f.slot;
  t.position_count = f.position_count;
  t.payment_kind = f.payment_kind;
  t.sum = f.sum;
  t.discount = f.discount;
  // The record's digest has 32 bits; the cast returns the stored value to that width.
  t.digest = static_cast<std::uint32_t>(f.digest);
  std::copy(std::begin(f.vat_amounts), std::end(f.vat_amounts), t.vat_amounts);
  t.amount = f.amount;
  toolkit::copy_cut(t.text, f.text, journal_movement_text_size - 1);
  t.outcome = static_cast<fiscal::Outcome>(f.outcome);
  t.settled_at_start = f.settled_at_start != 0;
  // The times come last, so the other fields are filled even when the result is false; the check
  // goes on with such a record. An unreadable start leaves the end unread.
  return time_of(f.start, t.start) && time_of(f.end, t.end);
}

bool closing_of(const JournalClosing& z, fiscal::Closing& c) {
  c = fiscal::Closing{};
  c.z_number = z.z_number;
  c.first_number = z.first_number;
  c.last_number = z.last_number;
  c.difference_number = z.difference_number;
  std::copy(std::begin(z.vat_totals), std::end(z.vat_totals), c.vat_totals);
  c.cash = z.cash;
  c.non_cash = z.non_cash;
  std::copy(std::begin(z.movements), std::end(z.movements), c.movements);
  c.book_cash = z.book_cash;
  c.counted_cash = z.counted_cash;
  c.difference = z.difference;
  c.receipts = z.receipts;
  c.abandoned = z.abandoned;
  std::copy(std::begin(z.pieces), std::end(z.pieces), c.pieces);
  return time_of(z.time, c.time);
}

}  // namespace kasse::vonrumo

namespace kasse::vonrumo {

bool tse_row(const fiscal::TseRecord& r, std::int16_t owner, std::int32_t number, std::int32_t shop,
             JournalTse& row) {
  row = JournalTse{};
  row.shop = shop;
  row.owner = owner;
  row.number = number;
  row.failed = r.failed ? 1 : 0;
  row.certified = r.certified ? 1 : 0;
  stamp_of(r.recorded, row.recorded);
  row.transaction_number = r.transaction_number;
  row.start_time = r.start_time;
  row.log_time = r.log_time;
  row.signature_counter = r.signature_counter;
  // Stops at the first field that does not fit and leaves the later ones empty, so the row is
  // usable only when the result is true. Refusing matters here: a shortened signature could no
  // longer be verified.
  return put_hex(row.serial_number, r.serial_number) &&
         put_text(row.signature_algorithm, r.signature_algorithm) &&
         put_text(row.time_format, r.time_format) && put_hex(row.signature, r.signature) &&
         put_text(row.client_id, r.client_id) && put_text(row.process_type, r.process_type) &&
         put_text(row.process_data, r.process_data) && put_text(row.error, r.error);
}

bool tse_key_row(const std::string& serial_number, const std::string& public_key, std::int32_t shop,
                 JournalTseKey& row) {
  row = JournalTseKey{};
  row.shop = shop;
  return put_hex(row.serial_number, serial_number) && put_hex(row.public_key, public_key);
}

bool tse_record_of(const JournalTse& row, fiscal::TseRecord& r) {
  r = fiscal::TseRecord{};
  // tse_row writes no column for this: that there is a row says that there is an answer.
  r.present = true;
  r.failed = row.failed != 0;
  r.certified = row.certified != 0;
  r.error = row.error;
  r.transaction_number = row.transaction_number;
  r.start_time = row.start_time;
  r.log_time = row.log_time;
  r.signature_counter = row.signature_counter;
  r.signature_algorithm = row.signature_algorithm;
  r.time_format = row.time_format;
  r.client_id = row.client_id;
  r.process_type = row.process_type;
  r.process_data = row.process_data;
  // The plain fields are filled by now; after the first failure here the remaining ones stay
  // empty.
  return time_of(row.recorded, r.recorded) &&
         tse::bytes_of_hex_digits(row.serial_number, r.serial_number) &&
         tse::bytes_of_hex_digits(row.signature, r.signature);
}

bool tse_key_of(const JournalTseKey& row, std::string& serial_number, std::string& public_key) {
  // Undoes tse_key_row. The key is not tried when the serial number is unreadable, so both results
  // count only when this returns true.
  return tse::bytes_of_hex_digits(row.serial_number, serial_number) &&
         tse::bytes_of_hex_digits(row.public_key, public_key);
}

}  // namespace kasse::vonrumo
