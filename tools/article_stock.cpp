/*
 * Writes the index and the data file of a large stock in one pass each, without going through the
 * insert operations. Callbacks supply the content record by record, small lambdas encode it, and
 * write_blocks gathers the encoded records into large blocks.
 */
#include "tools/article_stock.h"

#include <cstring>
#include <vector>

#include "platform/codec.h"
#include "platform/files.h"

namespace kasse::tools {

using namespace platform;
using namespace articles;

namespace {

// The upper bound of a block; write_blocks rounds it down to whole records. A length of 100 gives
// 1048576 / 100 * 100 = 1048500 bytes, so a record never straddles two writes.
constexpr std::size_t block_bytes = 1 << 20;

// One file written front to back in blocks: the header slot, then `count` records of `length`.
bool write_blocks(const char* path, int length, std::int32_t count,
                  const std::function<void(std::int32_t, unsigned char*)>& record,
                  const unsigned char* header, std::size_t header_size) {
  DosFile file;
  if (!file.open(path, FileMode::create_binary)) return false;
  std::vector<unsigned char> block(block_bytes / length * length);
  // The header takes a full record slot, which puts record n at byte n * length. header_size must
  // therefore not exceed length.
  std::size_t used = static_cast<std::size_t>(length);
  std::memset(block.data(), 0, used);
  std::memcpy(block.data(), header, header_size);
  for (std::int32_t n = 1; n <= count; ++n) {
    if (used == block.size()) {
      if (!file.write(block.data(), used)) return false;
      used = 0;
    }
    // The block is reused, so the slot is cleared of bytes from an earlier record before the
    // callback fills it.
    std::memset(block.data() + used, 0, static_cast<std::size_t>(length));
    record(n, block.data() + used);
    used += static_cast<std::size_t>(length);
  }
  // An empty file is as long as its header.
  if (count == 0) used = header_size;
  bool ok = file.write(block.data(), used) && file.flush_to_device();
  // close comes first in the expression so that the file is closed even when the write or the
  // flush failed.
  return file.close() && ok;
}

}  // namespace

bool write_article_stock(const char* index_path, const char* data_path, std::int32_t count,
                         const StockEntry& entry, const StockArticle& article) {
  unsigned char index_header[index_header_size];
  put_le16(index_header, index_record_length);
  put_le32(index_header + 2, count);
  auto index_record = [&entry](std::int32_t slot, unsigned char* out) {
    char number[article_number_size] = {};
    std::int32_t record = 0;
    entry(slot, number, record);
    encode_index_entry(number, record, out);
  };
  unsigned char data_header[data_header_size];
  put_le16(data_header, article_record_length);
  put_le32(data_header + 2, count);
  put_le32(data_header + 6, 0);
  auto data_record = [&article](std::int32_t record, unsigned char* out) {
    ArticleRecord part{};
    article(record, part);
    encode_article_part(part, out);
  };
  return write_blocks(index_path, index_record_length, count, index_record, index_header,
                      sizeof index_header) &&
         write_blocks(data_path, article_record_length, count, data_record, data_header,
                      sizeof data_header) &&
         dos_sync_directory_of(index_path);
}

}  // namespace kasse::tools
