// The stock extension's 40 bytes field by field, and its read and write in DATEN.DAT beside an
// article part that stays as it is.
#include "articles/stock_extension.h"

#include <cstring>

#include "tests/articles/article_fixture.h"

using namespace kasse::articles;
using namespace kasse::testing;
using namespace kasse::platform;

namespace {

// The low half goes first. The shift works on the unsigned copy, so a negative value keeps its
// sign bits in the high half; 1234567 fits into the low half and leaves the high one 0.
std::string le64(std::int64_t value) {
  auto v = static_cast<std::uint64_t>(value);
  return le32(static_cast<std::int32_t>(v & 0xFFFFFFFFu)) +
         le32(static_cast<std::int32_t>(v >> 32));
}

std::string encoded(const StockExtension& e) {
  unsigned char bytes[stock_extension_size];
  encode_stock_extension(e, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The decoder gets a bare pointer without a length, so the string must hold all
// stock_extension_size bytes.
StockExtension decoded(const std::string& bytes) {
  StockExtension e{};
  decode_stock_extension(reinterpret_cast<const unsigned char*>(bytes.data()), e);
  return e;
}

// The values show a wrong width or sign: the stock is negative, and 70000 does not fit into 16
// bits. The unit has two letters, so its third byte must come from padding.
StockExtension soap() {
  StockExtension e{};
  e.present = true;
  std::strcpy(e.unit, "kg");
  e.stock = -1250;
  e.minimum = 5000;
  e.target = 20000;
  e.average_price = 1234567;
  e.last_price = 129;
  e.supplier = 4711;
  e.goods_group = 12;
  e.last_count = pack_stock_date(2026, 12, 31);
  e.last_movement = 70000;
  return e;
}

TEST(StockExtension, EncodesFieldByField) {
  struct Case {
    const char* what;
    StockExtension extension;
    std::string bytes;
  };
  StockExtension none{};
  StockExtension blank_unit = soap();
  blank_unit.unit[0] = 0;
  // Marker and unit take 4 bytes, the three quantities 12, the average price 8, last price and
  // supplier 8, goods group and count date 4, the last movement 4: 40 in all. The date counts
  // years from 1980, so 2026 gives 46 and the packed value is 23967.
  const Case cases[] = {
      {"no stock data", none, std::string(40, '\0')},
      {"every field", soap(),
       "Lkg " + le32(-1250) + le32(5000) + le32(20000) + le64(1234567) + le32(129) + le32(4711) +
           le16(12) + le16(static_cast<std::int16_t>((46 << 9) | (12 << 5) | 31)) + le32(70000)},
      {"empty unit", blank_unit,
       "L   " + le32(-1250) + le32(5000) + le32(20000) + le64(1234567) + le32(129) + le32(4711) +
           le16(12) + le16(static_cast<std::int16_t>((46 << 9) | (12 << 5) | 31)) + le32(70000)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encoded(c.extension), c.bytes) << c.what;
    StockExtension back = decoded(c.bytes);
    // Compared as bytes, because the decoded unit keeps its padding: "kg" comes back as "kg ".
    EXPECT_EQ(encoded(back), c.bytes) << c.what;
  }
  StockExtension back = decoded(encoded(soap()));
  EXPECT_TRUE(back.present);
  EXPECT_STREQ(back.unit, "kg ");
  EXPECT_EQ(back.stock, -1250);
  EXPECT_EQ(back.average_price, 1234567);
  EXPECT_EQ(back.last_movement, 70000u);
  int year = 0, month = 0, day = 0;
  unpack_stock_date(back.last_count, year, month, day);
  EXPECT_EQ(year * 10000 + month * 100 + day, 20261231);
}

TEST(StockExtension, BytesWithoutTheMarkerAreNoStockData) {
  // The second pattern is non-zero behind its wrong marker, so a decoder that filled the fields
  // anyway would show a stock other than 0.
  for (const std::string& bytes : {std::string(40, '\0'), "X" + std::string(39, '\x7f')}) {
    StockExtension e = decoded(bytes);
    EXPECT_FALSE(e.present);
    EXPECT_EQ(e.stock, 0);
    EXPECT_EQ(encoded(e), std::string(40, '\0'));
  }
}

using StockExtensionFile = ArticleFilesTest;

TEST_F(StockExtensionFile, WritesOnlyTheExtensionOfItsRecord) {
  std::string index = index_file({{"4711", 1}, {"4712", 2}});
  write_index(index);
  // Record 2 carries 40 bytes without the marker. They read as no stock data, yet must still be
  // there after record 1 is written.
  write_data(data_file({{"Seife", 150, '1', 0x33}, {"Brot", 275, '2', 0, std::string(40, 'S')}}));
  open_both(article_update);
  ASSERT_EQ(write_stock_extension(1, soap()), 0);
  EXPECT_EQ(data_bytes(), data_file({{"Seife", 150, '1', 0x33, encoded(soap())},
                                     {"Brot", 275, '2', 0, std::string(40, 'S')}}));
  EXPECT_EQ(index_bytes(), index);
  StockExtension read{};
  ASSERT_EQ(read_stock_extension(1, read), 0);
  EXPECT_EQ(encoded(read), encoded(soap()));
  ASSERT_EQ(read_stock_extension(2, read), 0);
  EXPECT_FALSE(read.present);
  // The file has two records, so 3 is the first number behind its end.
  EXPECT_EQ(write_stock_extension(3, soap()), error_missing);
  EXPECT_EQ(read_stock_extension(3, read), error_missing);
}

TEST_F(StockExtensionFile, ReadOnlyOpeningReadsButDoesNotWrite) {
  write_index(index_file({{"4711", 1}}));
  std::string data = data_file({{"Seife", 150, '1', 0, encoded(soap())}});
  write_data(data);
  open_both(article_read_only);
  StockExtension read{};
  ASSERT_EQ(read_stock_extension(1, read), 0);
  EXPECT_EQ(read.stock, -1250);
  EXPECT_NE(write_stock_extension(1, StockExtension{}), 0);
  EXPECT_EQ(data_bytes(), data);
}

TEST_F(StockExtensionFile, ALastRecordCutBehindItsArticlePartHasNoStockData) {
  write_index(index_file({{"4711", 1}}));
  std::string data = data_file({{"Seife", 150, '1'}});
  write_data(data.substr(0, data.size() - 40));
  open_both(article_read_only);
  // Filled beforehand, so that present can only become false through the read itself.
  StockExtension read = soap();
  ASSERT_EQ(read_stock_extension(1, read), 0);
  EXPECT_FALSE(read.present);
}

}  // namespace
