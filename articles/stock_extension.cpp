/*
 * Converts stock data between its struct and its bytes in the record, touching no file. Encoder
 * and decoder use the same offsets, so a change to one needs the same change in the other. Both
 * carry the count date as a bare 16-bit number.
 */
#include "articles/stock_extension.h"

#include <cstring>

#include "platform/codec.h"

namespace kasse::articles {

using namespace platform;

void encode_stock_extension(const StockExtension& e, unsigned char* out) {
  std::memset(out, 0, stock_extension_size);
  if (!e.present) return;
  out[0] = stock_extension_marker;
  // The bound keeps the copy within three bytes; "kg" gives length 2 and one blank at byte 3.
  std::size_t length = strnlen(e.unit, stock_unit_length);
  std::memcpy(out + 1, e.unit, length);
  std::memset(out + 1 + length, ' ', stock_unit_length - length);
  put_le32(out + 4, e.stock);
  put_le32(out + 8, e.minimum);
  put_le32(out + 12, e.target);
  put_le64(out + 16, e.average_price);
  put_le32(out + 24, e.last_price);
  put_le32(out + 28, e.supplier);
  put_le16(out + 32, e.goods_group);
  put_le16(out + 34, static_cast<std::int16_t>(e.last_count));
  put_le32(out + 36, static_cast<std::int32_t>(e.last_movement));
}

void decode_stock_extension(const unsigned char* in, StockExtension& e) {
  e = StockExtension{};
  if (in[0] != stock_extension_marker) return;
  e.present = true;
  std::memcpy(e.unit, in + 1, stock_unit_length);
  // The padding stays, so "kg" comes back as "kg ".
  e.unit[stock_unit_length] = 0;
  e.stock = get_le32(in + 4);
  e.minimum = get_le32(in + 8);
  e.target = get_le32(in + 12);
  e.average_price = get_le64(in + 16);
  e.last_price = get_le32(in + 24);
  e.supplier = get_le32(in + 28);
  e.goods_group = get_le16(in + 32);
  // The cast undoes sign extension for dates from 2044 on, which set the top bit.
  e.last_count = static_cast<std::uint16_t>(get_le16(in + 34));
  e.last_movement = static_cast<std::uint32_t>(get_le32(in + 36));
}

std::uint16_t pack_stock_date(int year, int month, int day) {
  // 11 June 2024 gives 22528 + 192 + 11 = 22731.
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

void unpack_stock_date(std::uint16_t packed, int& year, int& month, int& day) {
  // A packed 0 yields 1980, month 0, day 0.
  year = 1980 + (packed >> 9);
  month = (packed >> 5) & 0x0F;
  day = packed & 0x1F;
}

}  // namespace kasse::articles
