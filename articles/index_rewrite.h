// Internal to articles/.
// A changed DATEN.SCH. The index is never changed in place: every change that moves entries
// writes the whole new index into the spare beside it (FileReplacement, platform/files.h), in one
// pass over the old one, and the new index takes the name DATEN.SCH only once all of it is on
// the device. An interruption at any point leaves the old index whole, or the new one.
//
// The header slot of a new index also tells of a deletion whose article record is to be
// cleared: bytes 6 to 17 of slot 0 (not used by the format) hold the record number, the deleted
// count that DATEN.DAT reaches with it, and a check value; zeros when there is none. The
// deletion is done once the new index is in place; what remains in DATEN.DAT is written at once
// and, after an interruption, by the next opening for update. It reaches the device before a
// later index drops the word of it: a new number carries the word on into its index, a deletion
// syncs DATEN.DAT before its own word replaces it, a batch syncs DATEN.DAT before its index
// anyway. Used by article_files.cpp only.
#pragma once

#include <cstdint>

#include "articles/index_search.h"
#include "platform/files.h"
#include "platform/status.h"

namespace kasse::articles {

struct PendingDeletion {
  std::int32_t record_number = 0;  // 0: none
  std::int32_t deleted = 0;        // the deleted count of DATEN.DAT once it is cleared
};

// The pending deletion that the header slot of the open index tells of (none when its bytes do
// not check out). Ok or the read error.
Status read_pending_deletion(IndexFile& index, PendingDeletion& pending);

struct NewIndex {
  platform::FileReplacement replacement;
  IndexFile* old = nullptr;
  std::int32_t count = 0;      // entries of the new index
  std::int32_t next_slot = 1;  // the slot that the next entry goes to
  int buffered = 0;            // bytes in index_block not yet written
  long written_back = 0;       // bytes sent on to the device so far
};

// Starts the new index of `count` entries beside the old one (the buffer index_block is the new
// index's from now on), with its header slot.
Status begin_new_index(NewIndex& index, IndexFile& old, std::int32_t count,
                       const PendingDeletion& pending);
// The entries of slots first to last of the old index, next in the new one (none when first >
// last).
Status copy_old_entries(NewIndex& index, std::int32_t first, std::int32_t last);
// One entry (article number blank-padded to 13), next in the new one.
Status add_new_entry(NewIndex& index, const char* article_number, std::int32_t record_number);
// All entries written: the new index reaches the device and takes the name of the old one.
Status commit_new_index(NewIndex& index);

}  // namespace kasse::articles
