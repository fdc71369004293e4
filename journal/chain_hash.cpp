/*
 * Turns receipt, fiscal, closing and device-answer records into byte strings, takes their SHA-256
 * and converts digests to and from hex. Each of the four hash functions starts a string with its
 * own label, lets put_fields append the record's fields by hash_place, and hands the result to
 * digest. Receipts and fiscal rows also append the count and their positions. The bytes are a
 * stored format: changing a label, a place or an encoding changes the hashes, and rows already
 * written no longer match.
 */
#include "journal/chain_hash.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "journal/journal_fields.h"

namespace kasse::journal {

// Lowest byte first, eight bytes whatever the value: 300 gives 2C 01 and six zeros. The unsigned
// cast makes a negative value its two's complement, so -2 gives FE and seven FF.
void hash_put_integer(std::string& out, std::int64_t value) {
  auto v = static_cast<std::uint64_t>(value);
  for (int k = 0; k < 8; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

// Bytes behind the terminator do not enter the hash, so leftovers in a field's buffer make no
// difference.
void hash_put_text(std::string& out, const char* text, std::size_t size) {
  std::size_t length = strnlen(text, size);
  hash_put_integer(out, static_cast<std::int64_t>(length));
  out.append(text, length);
}

namespace {

// A field by its type: numbers as integers, texts (CP437) with their length, a date as its
// year, month and day, a VAT key as its byte, the previous row's hash as its bytes.
template <typename Number>
requires(std::is_integral_v<Number> && !std::is_same_v<Number, char>) void put(std::string& out,
                                                                               Number value) {
  // Widened to 64 bits first, so a field's integer width does not show in the hash.
  hash_put_integer(out, value);
}
// By way of unsigned char, a byte from 0x80 up gives the same number whether char is signed or
// not.
void put(std::string& out, char key) { hash_put_integer(out, static_cast<unsigned char>(key)); }
void put(std::string& out, const JournalDate& date) {
  hash_put_integer(out, date.year);
  hash_put_integer(out, date.month);
  hash_put_integer(out, date.day);
}
template <std::size_t N>
void put(std::string& out, const char (&text)[N]) {
  hash_put_text(out, text, N);
}
// No length in front: the size is fixed.
void put(std::string& out, const unsigned char (&hash)[journal_hash_size]) {
  out.append(reinterpret_cast<const char*>(hash), journal_hash_size);
}

// The record's hashed fields in the order of their places.
template <typename Record, typename Fields>
void put_fields(std::string& out, const Record& record, Fields fields) {
  // Walks the whole list once per place, so the order of the list itself does not matter. The
  // first place without a field ends it.
  for (int place = 1;; ++place) {
    bool found = false;
    fields(record, [&](JournalField field, const auto& value) {
      if (field.hash_place != place) return;
      put(out, value);
      found = true;
    });
    if (!found) return;
  }
}

// Whether the places of a list are 1, 2, ... each once.
template <typename Record, typename Fields>
constexpr bool places_complete(Fields fields) {
  Record record{};
  constexpr int most = 64;
  bool taken[most + 1] = {};
  int hashed = 0;
  bool complete = true;
  fields(record, [&](JournalField field, const auto&) {
    if (field.hash_place == not_hashed) return;
    // The range is tested before the index is used.
    if (field.hash_place < 1 || field.hash_place > most || taken[field.hash_place])
      complete = false;
    else
      taken[field.hash_place] = true;
    ++hashed;
  });
  // Places 1, 2, 4 count three hashed fields, and the empty place 3 fails. More than 64 cannot
  // overrun the array: complete is false by then.
  for (int place = 1; place <= hashed && complete; ++place) complete = taken[place];
  return complete;
}
// A gap would end put_fields early and leave the later fields out of the hash unnoticed.
static_assert(places_complete<JournalReceipt>(journal_receipt_fields));
static_assert(places_complete<JournalPositionRow>(journal_position_fields));
static_assert(places_complete<JournalFiscal>(journal_fiscal_fields));
static_assert(places_complete<JournalClosing>(journal_closing_fields));
static_assert(places_complete<JournalTse>(journal_tse_fields));

bool digest(const std::string& bytes, unsigned char hash[journal_hash_size]) {
  unsigned int length = 0;
  return EVP_Digest(bytes.data(), bytes.size(), hash, &length, EVP_sha256(), nullptr) == 1 &&
         length == journal_hash_size;
}

}  // namespace

bool receipt_hash(const JournalReceipt& receipt, const JournalPosition* positions, int count,
                  unsigned char hash[journal_hash_size]) {
  std::string bytes = "journal receipt 2";
  put_fields(bytes, receipt, journal_receipt_fields);
  hash_put_integer(bytes, count);
  // Positions are numbered from 1 by their order in the array; with count 0 the pointer is not
  // read.
  for (int i = 0; i < count; ++i)
    put_fields(bytes, JournalPositionRow{0, 0, static_cast<std::int16_t>(i + 1), positions[i]},
               journal_position_fields);
  return digest(bytes, hash);
}

bool fiscal_hash(const JournalFiscal& fiscal, const JournalPosition* positions, int count,
                 unsigned char hash[journal_hash_size]) {
  std::string bytes = "journal fiscal 1";
  put_fields(bytes, fiscal, journal_fiscal_fields);
  hash_put_integer(bytes, count);
  for (int i = 0; i < count; ++i)
    put_fields(bytes, JournalPositionRow{0, 0, static_cast<std::int16_t>(i + 1), positions[i]},
               journal_position_fields);
  return digest(bytes, hash);
}

bool closing_hash(const JournalClosing& closing, unsigned char hash[journal_hash_size]) {
  std::string bytes = "journal closing 1";
  put_fields(bytes, closing, journal_closing_fields);
  return digest(bytes, hash);
}

bool tse_hash(const JournalTse& tse, unsigned char hash[journal_hash_size]) {
  std::string bytes = "journal tse 1";
  put_fields(bytes, tse, journal_tse_fields);
  return digest(bytes, hash);
}

std::string hash_to_hex(const unsigned char hash[journal_hash_size]) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (int k = 0; k < journal_hash_size; ++k) {
    hex += digits[hash[k] >> 4];
    hex += digits[hash[k] & 0x0F];
  }
  return hex;
}

bool hash_from_hex(std::string_view hex, unsigned char hash[journal_hash_size]) {
  // Checked first, so that both digits of each pair exist below.
  if (hex.size() != 2 * journal_hash_size) return false;
  auto nibble = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (int k = 0; k < journal_hash_size; ++k) {
    int high = nibble(hex[2 * k]), low = nibble(hex[2 * k + 1]);
    // Upper-case digits fail too. The bytes before a bad digit are already written, so hash is
    // usable only after true.
    if (high < 0 || low < 0) return false;
    hash[k] = static_cast<unsigned char>(high << 4 | low);
  }
  return true;
}

}  // namespace kasse::journal
