// The article data file DATEN.DAT as the sale and article maintenance load it: opened, its counts
// read, and article records read by the numbers an index entry may carry.
#include <cstdint>
#include <cstring>

#include "articles/article_files.h"
#include "fuzz/fuzz_shop.h"
#include "platform/codec.h"
#include "toolkit/messages.h"
#include "toolkit/numbers.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::articles;
using kasse::Status;

namespace {

constexpr const char* data_path = "C:/DATEN/DATEN.DAT";

void read_record(std::int32_t number, std::int32_t records) {
  ArticleRecord record;
  std::memset(&record, 0xAA, sizeof record);
  Status result = read_article(number, record);
  check_result("read_article", result, {error_read, error_missing, error_no_entry}, data_path);
  FUZZ_CHECK(result != 0 || (number >= 1 && number <= records),
             "read_article(%d) of %d records succeeded", number, records);
  if (result != 0) return;
  FUZZ_CHECK(std::memchr(record.description, 0, sizeof record.description),
             "record %d read without the terminator of its description", number);
  format_fixed(record.price, 2, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzShopVisit visit;
  close_article_files();
  write_shop_file(data_path, data, size);

  for (int mode : {article_read_only, article_update}) {
    Status result = open_article_data(data_path, mode);
    check_result("open_article_data", result, {error_read, error_record_length}, data_path);
    if (result != 0) return 0;
  }
  std::int32_t records = -1, deleted = -1;
  Status result = read_data_counts(records, deleted);
  check_result("read_data_counts", result, {}, data_path);
  FUZZ_CHECK(records >= 0, "data file taken with %d records", records);

  // The numbers around both ends, and one that an index entry in the input could carry.
  std::int32_t carried = size >= 4 ? get_le32(data + size - 4) : 0;
  std::int32_t after = records < INT32_MAX ? records + 1 : records;
  for (std::int32_t number :
       {0, 1, 2, records / 2, records - 1, records, after, -1, INT32_MIN, INT32_MAX, carried})
    read_record(number, records);
  close_article_files();
  return 0;
}
