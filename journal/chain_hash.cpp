#include "journal/chain_hash.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstring>

namespace kasse::journal {

namespace {

// Fixed-width little-endian integers, texts with their length in front: no two different rows
// encode to the same bytes.
void put_integer(std::string& out, std::int64_t value) {
  auto v = static_cast<std::uint64_t>(value);
  for (int k = 0; k < 8; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

void put_text(std::string& out, const char* text, std::size_t size) {
  std::size_t length = strnlen(text, size);
  put_integer(out, static_cast<std::int64_t>(length));
  out.append(text, length);
}

template <std::size_t N>
void put_text(std::string& out, const char (&text)[N]) {
  put_text(out, text, N);
}

}  // namespace

bool receipt_hash(const JournalReceipt& receipt, const JournalPosition* positions, int count,
                  unsigned char hash[journal_hash_size]) {
  std::string bytes = "journal receipt 2";
  bytes.append(reinterpret_cast<const char*>(receipt.previous_hash), journal_hash_size);
  put_integer(bytes, receipt.shop);
  put_integer(bytes, receipt.kind);
  put_integer(bytes, receipt.business_date.year);
  put_integer(bytes, receipt.business_date.month);
  put_integer(bytes, receipt.business_date.day);
  put_text(bytes, receipt.day_file);
  put_integer(bytes, receipt.generation);
  put_integer(bytes, receipt.slot);
  put_integer(bytes, receipt.receipt_number);
  put_text(bytes, receipt.time);
  put_integer(bytes, receipt.payment_kind);
  put_integer(bytes, receipt.text_number);
  put_integer(bytes, receipt.sum);
  put_integer(bytes, receipt.discount);
  put_integer(bytes, receipt.quantity_decimals);
  put_text(bytes, receipt.transferred_at);
  put_integer(bytes, receipt.position_count);
  put_integer(bytes, count);
  for (int i = 0; i < count; ++i) {
    const JournalPosition& p = positions[i];
    put_integer(bytes, i + 1);
    put_text(bytes, p.article_number);
    put_text(bytes, p.description);
    put_integer(bytes, p.price);
    put_integer(bytes, p.quantity);
    put_integer(bytes, p.total);
    put_integer(bytes, p.discount_share);
    put_integer(bytes, static_cast<unsigned char>(p.vat_key));
    put_integer(bytes, p.vat_rate);
    put_integer(bytes, p.vat);
    put_integer(bytes, p.discount_vat);
  }
  unsigned int length = 0;
  return EVP_Digest(bytes.data(), bytes.size(), hash, &length, EVP_sha256(), nullptr) == 1 &&
         length == journal_hash_size;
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
  if (hex.size() != 2 * journal_hash_size) return false;
  auto nibble = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (int k = 0; k < journal_hash_size; ++k) {
    int high = nibble(hex[2 * k]), low = nibble(hex[2 * k + 1]);
    if (high < 0 || low < 0) return false;
    hash[k] = static_cast<unsigned char>(high << 4 | low);
  }
  return true;
}

}  // namespace kasse::journal
