// Internal to daybook/.
// A day file read in blocks: one read brings many records into a buffer of a fixed size, so that
// a walk over the receipts makes one system call per block rather than one per record, and takes
// the same memory for the largest day file as for the smallest.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/files.h"

namespace kasse::daybook {

// A block of the walks over a day file (the totals, the search for a receipt): 1 170 records.
inline constexpr std::size_t day_block_bytes = 64 * 1024;

class DayBlockReader {
 public:
  // Reads `file` (open) in blocks of `block_bytes`, which holds at least one whole receipt.
  explicit DayBlockReader(platform::DosFile& file, std::size_t block_bytes = day_block_bytes);

  // The `count` bytes at `offset` (within a block): from the block in memory when it holds them
  // all, otherwise from one read of a new block that starts at `offset`. nullptr when the file
  // does not hold them all (it ends before, or was cut) or cannot be read. The bytes stay valid
  // until the next call.
  [[nodiscard]] const unsigned char* bytes(long offset, std::size_t count);

 private:
  platform::DosFile& file_;
  std::vector<unsigned char> block_;
  long start_ = 0;          // the file offset of block_[0]
  std::size_t length_ = 0;  // bytes of the block that the file held
};

}  // namespace kasse::daybook
