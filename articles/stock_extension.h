// The stock extension: bytes 28 to 67 of an article record in DATEN.DAT, which RUMO writes as
// zeros and never reads, and which the stock program ZEP keeps as the article's current stock
// data. The extension is a cache: the stock movements in the journal are the truth, and ZEP
// rebuilds the extension from them.
//
// Layout (little-endian, offsets within the 40 bytes):
//    0  1  marker 'L' (0x4C); any other byte, the zeros RUMO writes among them: no stock data
//    1  3  unit, 3 characters blank-padded ("Stk", "kg ")
//    4  4  stock, thousandths of the unit, signed (negative stock is allowed)
//    8  4  minimum stock, thousandths
//   12  4  target stock (the order fills up to it), thousandths
//   16  8  moving average purchase price per unit, ten-thousandths of a cent (hundredths
//          times 10 000), so that averaging over many receipts does not drift
//   24  4  last purchase price per unit, hundredths
//   28  4  supplier number (0 none)
//   32  2  goods group (0 none)
//   34  2  date of the last count, packed as (year - 1980) << 9 | month << 5 | day; 0 none
//   36  4  sequence number of the last stock movement of the shop's chain that the figures
//          reflect (0 none)
#pragma once

#include <cstdint>

#include "articles/article_files.h"
#include "articles/article_format.h"
#include "platform/status.h"

namespace kasse::articles {

inline constexpr unsigned char stock_extension_marker = 'L';
inline constexpr int stock_unit_length = 3;
inline constexpr std::int64_t stock_average_scale = 10000;  // average price: hundredths × this

struct StockExtension {
  bool present;  // the marker is there; otherwise every other field is 0
  char unit[stock_unit_length + 1];
  std::int32_t stock;
  std::int32_t minimum;
  std::int32_t target;
  std::int64_t average_price;
  std::int32_t last_price;
  std::int32_t supplier;
  std::int16_t goods_group;
  std::uint16_t last_count;  // packed date
  std::uint32_t last_movement;
};

// Pure: the 40 bytes of an extension and back. An extension without its marker encodes as 40
// zero bytes; bytes without the marker decode as no stock data (every field 0).
void encode_stock_extension(const StockExtension& extension, unsigned char* out);
void decode_stock_extension(const unsigned char* in, StockExtension& extension);

// The packed count date of a day, and back.
std::uint16_t pack_stock_date(int year, int month, int day);
void unpack_stock_date(std::uint16_t packed, int& year, int& month, int& day);

// The stock extension of a record, read through the open DATEN.DAT (either mode); as
// read_article: 18 when the file has no records, 14 when the record number is not in use. A
// last record that lacks bytes of its extension reads as no stock data.
[[nodiscard]] Status read_stock_extension(std::int32_t record_number, StockExtension& extension);
// The article part and the stock extension of `count` records in
// one opening of DATEN.DAT, records that follow each other read together: as read_article and
// read_stock_extension for each, the first failure ending it.
[[nodiscard]] Status read_article_records(const std::int32_t* record_numbers, int count,
                                          ArticleRecord* articles, StockExtension* extensions);
// Writes bytes 28 to 67 of the record and syncs them; the article part is not touched. DATEN.DAT
// must be open for update (the article files' lock held, as article maintenance holds it).
[[nodiscard]] Status write_stock_extension(std::int32_t record_number,
                                           const StockExtension& extension);
// The same for `count` records in one opening, with one sync after the last: each extension
// stands on its own (a crash may leave any of them written), so one sync serves them all.
[[nodiscard]] Status write_stock_extensions(const std::int32_t* record_numbers,
                                            const StockExtension* extensions, int count);

}  // namespace kasse::articles
