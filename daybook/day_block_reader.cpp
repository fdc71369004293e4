/*
 * Serves byte ranges from one buffered block, and on a miss reads a new block starting at the
 * requested offset.
 */
#include "daybook/day_block_reader.h"

namespace kasse::daybook {

using namespace platform;

DayBlockReader::DayBlockReader(DosFile& file, std::size_t block_bytes)
    : file_(file), block_(block_bytes) {}

const unsigned char* DayBlockReader::bytes(long offset, std::size_t count) {
  if (offset < 0 || count > block_.size()) return nullptr;
  const long end = offset + static_cast<long>(count);
  if (length_ == 0 || offset < start_ || end > start_ + static_cast<long>(length_)) {
    // Emptied first: a failed or short read may have overwritten the buffer, which the old start_
    // would no longer describe.
    length_ = 0;
    long got = file_.read_up_to_at(offset, block_.data(), block_.size());
    if (got < static_cast<long>(count)) return nullptr;
    start_ = offset;
    length_ = static_cast<std::size_t>(got);
  }
  return block_.data() + (offset - start_);
}

}  // namespace kasse::daybook
