// Internal to articles/.
// Inside the article files: DATEN.SCH opened for one operation, the search over its slots and
// the shifting of entries in blocks. Used by article_files.cpp only.
#pragma once

#include <cstdint>

#include "articles/article_format.h"
#include "platform/files.h"
#include "platform/status.h"

namespace kasse::articles {

// The block buffer of the index and data operations: read windows of the search, the whole of a
// small index, the blocks of a shift, the new records of a batch. Its content is valid only
// within one operation.
inline constexpr int index_block_bytes = 65536;
inline constexpr int index_block_entries = index_block_bytes / index_record_length;
extern unsigned char index_block[index_block_bytes];

// An index up to this size is read whole by one read and searched in memory.
inline constexpr long index_whole_read_bytes = 32768;

struct IndexFile {
  platform::DosFile file;
  const char* path = nullptr;  // the full path, also for the messages of the operations below
  std::int32_t count = 0;
  bool whole = false;                  // slots 1 to count stand in `block` from byte 18 on
  unsigned char* block = index_block;  // where a whole index is read
};

// Opens DATEN.SCH by its full path, for update or read only, and checks its header: 14 when it
// cannot be opened, 12 when the header cannot be read or the number of entries does not fit the
// file (nothing behind the end is ever read), 16 when the record length is not 18. An index file
// of at most `whole_up_to` bytes (index_whole_read_bytes at most) is read whole into
// `whole_block`, which stays valid for as long as nothing else is written into it.
Status open_index_file(IndexFile& index, const char* path, bool update, long whole_up_to,
                       unsigned char* whole_block = index_block);

struct SearchResult {
  bool found = false;
  std::int32_t slot = 1;           // the entry's slot, or the slot before which the key belongs
  std::int32_t record_number = 0;  // of the entry found
};

// Searches the folded key (13 characters) over slots 1 to index.count. Ok or the read
// error; the result is the one of a binary search over the sorted slots.
Status search_index(IndexFile& index, const char* key, SearchResult& result);

// Moves the entries of slots first to last by `delta` slots (first + delta >= 1), block by
// block, in the order that never overwrites an entry before it has been read.
Status shift_index_entries(IndexFile& index, std::int32_t first, std::int32_t last,
                           std::int32_t delta);

}  // namespace kasse::articles
