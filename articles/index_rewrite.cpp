/*
 * Builds a changed index in one forward pass. After the start with the final entry count, runs of
 * old slots and single new entries are appended through the shared index_block, in key order by
 * the caller's doing, since nothing here sorts or compares keys; the commit comes last. The header
 * slot goes out first and carries any pending deletion, which is read back only when its check
 * value fits.
 */
#include "articles/index_rewrite.h"

#include <cstring>

#include "articles/article_format.h"
#include "platform/codec.h"
#include "toolkit/messages.h"

namespace kasse::articles {

using namespace platform;
using namespace toolkit;

namespace {

// Where the pending deletion stands in the header slot.
constexpr int pending_record_at = 6, pending_deleted_at = 10, pending_check_at = 14;
constexpr std::uint32_t pending_check_base = 0x4B415353;

// The shift keeps equal numbers from cancelling out: record 9 with deleted count 9 gives 9 xor 18
// = 27 on top of the base, not 0.
std::uint32_t pending_check(std::int32_t record_number, std::int32_t deleted) {
  return pending_check_base ^ static_cast<std::uint32_t>(record_number) ^
         (static_cast<std::uint32_t>(deleted) << 1);
}

// Entries that the buffer holds whole.
constexpr int buffer_entries = index_block_bytes / index_record_length;

Status write_error(const NewIndex& index) { return file_error(error_write, index.old->path); }

// Written bytes are sent on to the device in pieces of this size while the rest is still being
// written, so that the sync at the end waits for little more than the last piece.
constexpr long writeback_bytes = 1L << 20;

Status flush_buffer(NewIndex& index) {
  if (index.buffered == 0) return Status();
  // next_slot already counts the buffered entries: at next_slot 8 with 54 bytes buffered, 3
  // entries go to slots 5 to 7, from byte 90 on.
  long first_slot = index.next_slot - index.buffered / index_record_length;
  DosFile& file = index.replacement.file();
  if (!file.write_at(index_slot_offset(first_slot), index_block,
                     static_cast<std::size_t>(index.buffered)))
    return write_error(index);
  long end = index_slot_offset(first_slot) + index.buffered;
  if (end - index.written_back >= writeback_bytes) {
    file.start_writeback(index.written_back, end - index.written_back);
    index.written_back = end;
  }
  index.buffered = 0;
  return Status();
}

}  // namespace

Status read_pending_deletion(IndexFile& index, PendingDeletion& pending) {
  pending = PendingDeletion{};
  // An index of the bare 6-byte header has no room for a pending deletion, which is no read error.
  if (index.file.opened_size() < index_record_length) return Status();
  unsigned char slot[index_record_length];
  if (!index.file.read_at(0, slot, sizeof slot)) return file_error(error_read, index.path);
  std::int32_t record_number = get_le32(slot + pending_record_at);
  std::int32_t deleted = get_le32(slot + pending_deleted_at);
  if (record_number < 1 || deleted < 1 ||
      get_le32(slot + pending_check_at) !=
          static_cast<std::int32_t>(pending_check(record_number, deleted)))
    return Status();
  pending.record_number = record_number;
  pending.deleted = deleted;
  return Status();
}

// Until the commit no search or shift may use index_block, as its reads would overwrite entries
// not yet written. The size includes the header slot: 3 entries take 4 * 18 = 72 bytes.
Status begin_new_index(NewIndex& index, IndexFile& old, std::int32_t count,
                       const PendingDeletion& pending) {
  index.old = &old;
  index.count = count;
  index.next_slot = 1;
  index.buffered = 0;
  index.written_back = 0;
  // The old index is read from its file from now on; the buffer is the new one's.
  old.whole = false;
  if (!index.replacement.begin_in_spare(old.path, index_slot_offset(count + 1L)))
    return write_error(index);
  unsigned char slot[index_record_length] = {};
  put_le16(slot, index_record_length);
  put_le32(slot + 2, count);
  if (pending.record_number != 0) {
    put_le32(slot + pending_record_at, pending.record_number);
    put_le32(slot + pending_deleted_at, pending.deleted);
    put_le32(slot + pending_check_at,
             static_cast<std::int32_t>(pending_check(pending.record_number, pending.deleted)));
  }
  if (!index.replacement.file().write_at(0, slot, sizeof slot)) return write_error(index);
  return Status();
}

// Copies the slots undecoded, in parts that fit the free room of the buffer. To drop slot 5 of 8,
// the caller copies 1 to 4, then 6 to 8, into an index begun with count 7.
Status copy_old_entries(NewIndex& index, std::int32_t first, std::int32_t last) {
  while (first <= last) {
    int room = buffer_entries - index.buffered / index_record_length;
    if (room == 0) {
      if (Status result = flush_buffer(index); !result.ok()) return result;
      room = buffer_entries;
    }
    long part = last - first + 1L;
    if (part > room) part = room;
    std::size_t length = static_cast<std::size_t>(part) * index_record_length;
    if (!index.old->file.read_at(index_slot_offset(first), index_block + index.buffered, length))
      return file_error(error_read, index.old->path);
    index.buffered += static_cast<int>(length);
    index.next_slot += static_cast<std::int32_t>(part);
    first += static_cast<std::int32_t>(part);
  }
  return Status();
}

Status add_new_entry(NewIndex& index, const char* article_number, std::int32_t record_number) {
  // A full buffer is written only when another entry needs room, so it may stay full until the
  // commit.
  if (index.buffered / index_record_length == buffer_entries) {
    if (Status result = flush_buffer(index); !result.ok()) return result;
  }
  encode_index_entry(article_number, record_number, index_block + index.buffered);
  index.buffered += index_record_length;
  ++index.next_slot;
  return Status();
}

// Entries still buffered must go out before the replacement takes the name. With count 7,
// next_slot must have reached 8; otherwise the old index stays in place and a write error is
// returned.
Status commit_new_index(NewIndex& index) {
  if (Status result = flush_buffer(index); !result.ok()) return result;
  // Every slot of the new index must have been written.
  if (index.next_slot != index.count + 1L || !index.replacement.commit()) return write_error(index);
  return Status();
}

}  // namespace kasse::articles
