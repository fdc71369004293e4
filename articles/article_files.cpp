#include "articles/article_files.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "articles/index_rewrite.h"
#include "articles/index_search.h"
#include "articles/stock_extension.h"
#include "platform/codec.h"
#include "platform/file_lock.h"
#include "platform/file_watch.h"
#include "platform/files.h"
#include "toolkit/messages.h"
#include "toolkit/text.h"

namespace kasse::articles {

using namespace platform;
using namespace toolkit;

ArticleFiles article_files;

namespace {

// Held while the article files are open for update.
FileLock update_lock;
// How long an opening waits for another program to close them before it reports them in use.
constexpr int lock_wait_ms = 200;

}  // namespace

namespace {

// An article number as it goes into a message: without its padding blanks.
Status fail_number(int number, const char* article_number) {
  char text[article_number_size];
  copy_cut(text, article_number, article_number_length);
  text[trimmed_length(text)] = 0;
  return file_error(number, text);
}

// A file is used by an operation only while the program has it open, and changed only when it
// was opened for update: 14 when it is not open, 11 when a change meets a read-only file.
Status check_mode(int mode, bool update, const char* path) {
  if (mode == 0) return file_error(error_missing, path);
  if (update && mode != article_update) return file_error(error_write, path);
  return Status();
}

// DATEN.SCH for one operation, as the program has it open.
Status open_index(IndexFile& index, bool update, long whole_up_to) {
  const char* path = article_files.index_path;
  if (Status result = check_mode(article_files.index_mode, update, path); !result.ok())
    return result;
  return open_index_file(index, path, update, whole_up_to);
}

// ---- DATEN.DAT for one operation ----

struct DataFile {
  DosFile file;
  std::int32_t records = 0;
  std::int32_t deleted = 0;
};

Status write_data_header(DataFile& data, std::int32_t records, std::int32_t deleted) {
  unsigned char header[data_header_size];
  put_le16(header, article_record_length);
  put_le32(header + 2, records);
  put_le32(header + 6, deleted);
  if (!data.file.write_at(0, header, sizeof header))
    return file_error(error_write, article_files.data_path);
  data.records = records;
  data.deleted = deleted;
  return Status();
}

// What was written to DATEN.DAT reaches the device.
Status sync_data(DataFile& data) {
  if (!data.file.flush_to_device()) return file_error(error_write, article_files.data_path);
  return Status();
}

// The records that a file of `size` bytes holds whole (of the last, its article part).
std::int32_t whole_records(long size) {
  if (size < data_record_offset(1) + article_part_size) return 0;
  long whole = (size - article_part_size) / article_record_length;
  return whole > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(whole);
}

// Opens DATEN.DAT, reads and checks its header: the record length, and counts that fit the file
// (a count beyond the file's end is refused before anything behind it is read). Of the last
// record only the article part needs to be there: the stock extension is not the program's.
// With `repair` (the opening for update), a count beyond the file's end, as a power cut could
// leave it before the records were written in order, goes back to the records the file holds:
// the others were never confirmed (no index entry refers to a record before the header that
// counts it is on the device).
Status open_data_file(DataFile& data, bool update, bool repair = false) {
  const char* path = article_files.data_path;
  if (Status result = check_mode(article_files.data_mode, update, path); !result.ok())
    return result;
  // Only a file that is not there is missing; one that cannot be opened (no permission, a
  // failing device) is an access error, not a sign of files that do not fit together.
  if (!data.file.open(path, update ? FileMode::update_binary : FileMode::read_binary))
    return file_error(data.file.not_found() ? error_missing : error_access, path);
  unsigned char header[data_header_size];
  if (!data.file.read_at(0, header, sizeof header)) return file_error(error_read, path);
  if (get_le16(header) != article_record_length) return file_error(error_record_length, path);
  data.records = get_le32(header + 2);
  data.deleted = get_le32(header + 6);
  long size = data.file.opened_size();
  if (data.records < 0 || size < 0) return file_error(error_read, path);
  if (data.records > 0 && data_record_offset(data.records) + article_part_size > size) {
    if (!(repair && update)) return file_error(error_read, path);
    std::int32_t whole = whole_records(size);
    if (Status result = write_data_header(data, whole, data.deleted > whole ? whole : data.deleted);
        !result.ok())
      return result;
    return sync_data(data);
  }
  return Status();
}

// ---- the files that the sale keeps open ----
//
// Opened read only (the sale), both files stay open from their opening to close_article_files,
// so that a lookup costs its reads and no opening. Each has a FileWatch (platform/file_watch.h),
// which tells of every write to the file by any program through any open file (a price changed
// in place, records appended and the header that counts them, a deletion's cleared record and
// count, ZEP's stock extension, a copy written over it), of a change of its permissions, and of
// every name on its path made, removed or given to another file (the index that each change of
// the key index exchanges with its spare, a file put in place by name).
//
// Why no change is missed: the watch starts before the file is opened by its name, so a file
// that takes the name after that is told of; the system queues the notice of a change within
// the call that makes it, before that call returns; and an operation reads first and then looks
// at the watch, which takes every notice that has come. So when the look finds none, no change
// returned between the opening and the look, and what was read (the headers and a small index
// read whole at the opening among it) is what the file holds; when it finds one, the file is
// opened afresh by its name and read again, as every operation did before the files were kept.
// A change still under way while the operation reads is seen as a fresh opening sees it, and
// told of by the next look. The old index that an exchange turns into the spare is told of
// before the spare is written over, so reads that met it being rewritten are read again. A
// blind watch opens the file for every operation.

template <typename File>
struct KeptFile {
  File file;
  FileWatch watch;
  bool open = false;
  char path[article_path_size] = {};  // what it was opened by
};
KeptFile<IndexFile> kept_index;
KeptFile<DataFile> kept_data;
// The whole of a small index, kept with its file.
unsigned char kept_whole[index_whole_read_bytes];

Status reopen_kept_index() {
  kept_index.open = false;
  copy_cut(kept_index.path, article_files.index_path, article_path_size - 1);
  (void)kept_index.watch.start(kept_index.path);  // blind: opened for every operation
  if (Status result = open_index_file(kept_index.file, kept_index.path, false,
                                      index_whole_read_bytes, kept_whole);
      !result.ok())
    return result;
  kept_index.open = true;
  return Status();
}

Status reopen_kept_data() {
  kept_data.open = false;
  copy_cut(kept_data.path, article_files.data_path, article_path_size - 1);
  (void)kept_data.watch.start(kept_data.path);
  if (Status result = open_data_file(kept_data.file, false); !result.ok()) return result;
  kept_data.open = true;
  return Status();
}

void close_kept_files() {
  // Only read: nothing is lost at their close.
  kept_index.watch.stop();
  static_cast<void>(kept_index.file.file.close());
  kept_index.open = false;
  kept_data.watch.stop();
  static_cast<void>(kept_data.file.file.close());
  kept_data.open = false;
}

// Runs `read` on the kept file; read again after a fresh opening when the watch tells of a
// change (or cannot tell).
template <typename File, typename Reopen, typename Read>
Status read_kept(KeptFile<File>& kept, Reopen reopen, const char* path, Read read) {
  bool fresh = false;
  if (!kept.open || kept.watch.blind() || std::strcmp(kept.path, path) != 0) {
    if (Status result = reopen(); !result.ok()) return result;
    fresh = true;
  }
  Status result = read(kept.file);
  if (fresh || !kept.watch.changed()) return result;
  if (Status reopened = reopen(); !reopened.ok()) return reopened;
  return read(kept.file);
}

// DATEN.SCH for one reading operation: the kept file in the sale, otherwise opened for it.
template <typename Read>
Status read_index_file(long whole_up_to, Read read) {
  if (article_files.index_mode == article_read_only)
    return read_kept(kept_index, reopen_kept_index, article_files.index_path, read);
  IndexFile index;
  if (Status result = open_index(index, false, whole_up_to); !result.ok()) return result;
  return read(index);
}

// DATEN.DAT for one reading operation, the same way.
template <typename Read>
Status read_data_file(Read read) {
  if (article_files.data_mode == article_read_only)
    return read_kept(kept_data, reopen_kept_data, article_files.data_path, read);
  DataFile data;
  if (Status result = open_data_file(data, false); !result.ok()) return result;
  return read(data);
}

// Writes the article part of record n; the stock extension behind it stays as it is.
Status write_article_part(DataFile& data, std::int32_t record_number, const ArticleRecord& record) {
  unsigned char bytes[article_part_size];
  encode_article_part(record, bytes);
  if (!data.file.write_at(data_record_offset(record_number), bytes, sizeof bytes))
    return file_error(error_write, article_files.data_path);
  return Status();
}

// The record number must be one that was given out.
Status check_record_number(const DataFile& data, std::int32_t record_number) {
  if (data.records < 1) return file_error(error_no_entry, article_files.data_path);
  if (record_number < 1 || record_number > data.records)
    return file_error(error_missing, article_files.data_path);
  return Status();
}

// ---- creation ----

Status create_file(const char* path, const unsigned char* header, std::size_t length) {
  {
    DosFile probe;
    if (probe.open(path, FileMode::read_binary)) return file_error(error_exists, path);
    // There, perhaps, but not to be looked at: not created beside it.
    if (!probe.not_found()) return file_error(error_access, path);
  }
  // The header goes into a file of its own, which takes the name only once it is on the device
  // and only when no file has it: a crash leaves no file or the whole one, never one without
  // its header, and a file that exists but cannot be read is never touched.
  FileReplacement replacement;
  if (!replacement.begin_new(path, false)) return file_error(error_create, path);
  if (!replacement.file().write_at(0, header, length)) return file_error(error_write, path);
  if (!replacement.commit())
    return file_error(replacement.name_taken() ? error_exists : error_create, path);
  return Status();
}

// The entry in `slot` of an open index decoded into `cursor`.
Status read_entry(IndexFile& index, std::int32_t slot, IndexCursor& cursor) {
  const char* path = article_files.index_path;
  if (index.count < 1) return file_error(error_no_entry, path);
  if (slot < 1 || slot > index.count) return file_error(error_missing, path);
  unsigned char bytes[index_record_length];
  if (!index.file.read_at(index_slot_offset(slot), bytes, sizeof bytes))
    return file_error(error_read, path);
  decode_index_entry(bytes, cursor);
  cursor.slot = slot;
  return Status();
}

// The entry that a cursor says it found: the same slot, record number and key, so that a change
// never acts on an entry that is not the one the user chose.
Status check_found_entry(IndexFile& index, const IndexCursor& cursor) {
  IndexCursor stored;
  if (cursor.slot < 1 || cursor.slot > index.count)
    return fail_number(error_missing, cursor.article_number);
  if (Status result = read_entry(index, cursor.slot, stored); !result.ok()) return result;
  char key[article_number_size];
  fold_article_number(cursor.article_number, key);
  if (stored.record_number != cursor.record_number ||
      std::memcmp(stored.folded_key, key, article_number_length) != 0)
    return fail_number(error_missing, cursor.article_number);
  return Status();
}

// The free place moves from `from` to `to`: the entries between shift by one slot.
Status move_gap_in(IndexFile& index, std::int32_t from, std::int32_t to) {
  if (from == to) return Status();
  if (to < from) return shift_index_entries(index, to, from - 1, 1);
  return shift_index_entries(index, from + 1, to, -1);
}

// The cleared record of a deletion and the deleted count that goes with it, in DATEN.DAT: what
// a deletion leaves to do once its new index is in place. Done again, it changes nothing. With
// `wait` it is on the device on return; otherwise only on its way there: the index that tells of
// the deletion stays until DATEN.DAT has been synced (see delete_article).
Status finish_deletion(DataFile& data, const PendingDeletion& pending, bool wait) {
  const char* path = article_files.data_path;
  if (pending.record_number < 1 || pending.record_number > data.records) return Status();
  unsigned char stored[article_record_length];
  if (!data.file.read_at(data_record_offset(pending.record_number), stored, sizeof stored))
    return file_error(error_read, path);
  bool written = false;
  static const unsigned char cleared[article_record_length] = {};
  if (std::memcmp(stored, cleared, sizeof stored) != 0) {
    if (!data.file.write_at(data_record_offset(pending.record_number), cleared, sizeof cleared))
      return file_error(error_write, path);
    written = true;
  }
  if (data.deleted < pending.deleted) {
    if (Status result = write_data_header(data, data.records, pending.deleted); !result.ok())
      return result;
    written = true;
  }
  if (!written) return Status();
  if (wait) return sync_data(data);
  data.file.start_writeback(0, data_record_offset(pending.record_number + 1L));
  return Status();
}

// A row of a batch, ready for the files.
struct PreparedRow {
  char number[article_number_size];  // blank-padded to 13
  char key[article_number_size];
  ArticleRecord record;
  std::int32_t slot;  // insertion slot in the index before the batch
};

}  // namespace

// ---- encoding ----

void decode_index_entry(const unsigned char* in, IndexCursor& cursor) {
  std::memcpy(cursor.article_number, in, article_number_length);
  cursor.article_number[article_number_length] = 0;
  cursor.record_number = get_le32(in + article_number_size);
  fold_article_number(cursor.article_number, cursor.folded_key);
}

void encode_article_part(const ArticleRecord& record, unsigned char* out) {
  put_text(out, record.description, description_size);
  put_le32(out + 22, record.price);
  out[26] = static_cast<unsigned char>(record.vat_key);
  out[27] = record.reserved;
}

void decode_article_part(const unsigned char* in, ArticleRecord& record) {
  get_text(record.description, in, description_size);
  record.price = get_le32(in + 22);
  record.vat_key = static_cast<char>(in[26]);
  record.reserved = in[27];
}

// ---- creation and opening ----

Status create_article_index(const char* path) {
  unsigned char header[index_header_size];
  put_le16(header, index_record_length);
  put_le32(header + 2, 0);
  return create_file(path, header, sizeof header);
}

Status create_article_data(const char* path) {
  unsigned char header[data_header_size];
  put_le16(header, article_record_length);
  put_le32(header + 2, 0);
  put_le32(header + 6, 0);
  return create_file(path, header, sizeof header);
}

Status open_article_index(const char* path, int mode) {
  copy_cut(article_files.index_path, path, article_path_size - 1);
  article_files.index_mode = mode == article_update ? article_update : article_read_only;
  Status result;
  if (mode == article_update) {
    IndexFile index;
    result = open_index(index, true, 0);
  } else {
    result = reopen_kept_index();
  }
  if (!result.ok()) close_article_files();
  return result;
}

Status open_article_data(const char* path, int mode) {
  copy_cut(article_files.data_path, path, article_path_size - 1);
  article_files.data_mode = mode == article_update ? article_update : article_read_only;
  // Only one program at a time changes the article files: the lock of DATEN.DAT (which is
  // changed in place, while DATEN.SCH is replaced) stands for both and is held until they are
  // closed.
  if (mode == article_update) {
    if (Status held = update_lock.acquire(article_files.data_path, lock_wait_ms, error_missing);
        !held.ok()) {
      article_files.data_mode = 0;
      return held;
    }
  }
  if (mode != article_update) {
    Status result = reopen_kept_data();
    if (!result.ok()) article_files.data_mode = 0;
    return result;
  }
  DataFile data;
  Status result = open_data_file(data, true, true);
  // Opened for update after the index: a deletion that an interruption left half done in
  // DATEN.DAT is finished first.
  if (result.ok() && article_files.index_mode == article_update) {
    IndexFile index;
    PendingDeletion pending;
    result = open_index(index, false, 0);
    if (result.ok()) result = read_pending_deletion(index, pending);
    if (result.ok()) result = finish_deletion(data, pending, true);
  }
  if (!result.ok()) article_files.data_mode = 0;
  return result;
}

void close_article_files() {
  close_kept_files();
  article_files.index_mode = 0;
  article_files.data_mode = 0;
  update_lock.release();
}

Status read_index_count(std::int32_t& entries) {
  return read_index_file(0, [&](IndexFile& index) {
    entries = index.count;
    return Status();
  });
}

Status read_data_counts(std::int32_t& records, std::int32_t& deleted) {
  return read_data_file([&](DataFile& data) {
    records = data.records;
    deleted = data.deleted;
    return Status();
  });
}

// ---- reading ----

Status read_index_entry(std::int32_t slot, IndexCursor& cursor) {
  return read_index_file(0, [&](IndexFile& index) { return read_entry(index, slot, cursor); });
}

Status read_index_entries(std::int32_t first_slot, int count, IndexCursor* entries, int& read) {
  return read_index_file(0, [&](IndexFile& index) {
    read = 0;
    const char* path = article_files.index_path;
    if (index.count < 1) return file_error(error_no_entry, path);
    if (first_slot < 1 || first_slot > index.count) return file_error(error_missing, path);
    long available = static_cast<long>(index.count) - first_slot + 1;
    int wanted = count > available ? static_cast<int>(available) : count;
    while (read < wanted) {
      int part = wanted - read;
      if (part > index_block_entries) part = index_block_entries;
      if (!index.file.read_at(index_slot_offset(first_slot + read), index_block,
                              static_cast<std::size_t>(part) * index_record_length))
        return file_error(error_read, path);
      for (int k = 0; k < part; ++k) {
        decode_index_entry(index_block + k * index_record_length, entries[read + k]);
        entries[read + k].slot = first_slot + read + k;
      }
      read += part;
    }
    return Status();
  });
}

namespace {

// The article part of a record of the open data file.
Status read_article_part(DataFile& data, std::int32_t record_number, ArticleRecord& record) {
  if (Status result = check_record_number(data, record_number); !result.ok()) return result;
  unsigned char bytes[article_part_size];
  if (!data.file.read_at(data_record_offset(record_number), bytes, sizeof bytes))
    return file_error(error_read, article_files.data_path);
  decode_article_part(bytes, record);
  return Status();
}

}  // namespace

Status read_article(std::int32_t record_number, ArticleRecord& record) {
  return read_data_file(
      [&](DataFile& data) { return read_article_part(data, record_number, record); });
}

Status read_article_records(const std::int32_t* record_numbers, int count, ArticleRecord* articles,
                            StockExtension* extensions) {
  return read_data_file([&](DataFile& data) {
    constexpr int run_most = 64;
    unsigned char bytes[run_most * article_record_length];
    long size = data.file.opened_size();
    for (int k = 0; k < count;) {
      if (Status result = check_record_number(data, record_numbers[k]); !result.ok()) return result;
      int run = 1;
      while (k + run < count && run < run_most &&
             record_numbers[k + run] == record_numbers[k] + run &&
             record_numbers[k + run] <= data.records)
        ++run;
      long offset = data_record_offset(record_numbers[k]);
      // A last record without its whole extension has no stock data yet.
      long length = static_cast<long>(run) * article_record_length;
      if (offset + length > size) length = size - offset;
      std::memset(bytes, 0, sizeof bytes);
      if (length < article_part_size ||
          !data.file.read_at(offset, bytes, static_cast<std::size_t>(length)))
        return file_error(error_read, article_files.data_path);
      for (int r = 0; r < run; ++r, ++k) {
        const unsigned char* record = bytes + r * article_record_length;
        decode_article_part(record, articles[k]);
        bool whole = (r + 1) * article_record_length <= length;
        unsigned char none[stock_extension_size] = {};
        decode_stock_extension(whole ? record + article_part_size : none, extensions[k]);
      }
    }
    return Status();
  });
}

Status read_stock_extension(std::int32_t record_number, StockExtension& extension) {
  return read_data_file([&](DataFile& data) {
    if (Status result = check_record_number(data, record_number); !result.ok()) return result;
    unsigned char bytes[stock_extension_size] = {};
    long offset = data_record_offset(record_number) + article_part_size;
    // A last record without its whole extension (the file cut behind its article part) has
    // no stock data yet.
    long size = data.file.opened_size();
    if (offset + stock_extension_size <= size && !data.file.read_at(offset, bytes, sizeof bytes))
      return file_error(error_read, article_files.data_path);
    decode_stock_extension(bytes, extension);
    return Status();
  });
}

Status write_stock_extension(std::int32_t record_number, const StockExtension& extension) {
  return write_stock_extensions(&record_number, &extension, 1);
}

Status write_stock_extensions(const std::int32_t* record_numbers, const StockExtension* extensions,
                              int count) {
  if (count == 0) return Status();
  DataFile data;
  if (Status result = open_data_file(data, true); !result.ok()) return result;
  for (int k = 0; k < count; ++k) {
    if (Status result = check_record_number(data, record_numbers[k]); !result.ok()) return result;
    unsigned char bytes[stock_extension_size];
    encode_stock_extension(extensions[k], bytes);
    if (!data.file.write_at(data_record_offset(record_numbers[k]) + article_part_size, bytes,
                            sizeof bytes))
      return file_error(error_write, article_files.data_path);
  }
  return sync_data(data);
}

Status read_found_article(const IndexCursor& cursor, ArticleRecord& record) {
  Status result = read_article(cursor.record_number, record);
  if (result.code() != error_missing) return result;
  // The index points to a record that the data file does not hold: the two files do not fit
  // together. The message names the article and the record, and the file by its name.
  const char* path = article_files.data_path;
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
  char number[article_number_size];
  copy_cut(number, cursor.article_number, article_number_length);
  number[trimmed_length(number)] = 0;
  char text[2 * article_path_size];
  std::snprintf(text, sizeof text, "Artikel %s: Satz %ld fehlt in %s", number,
                static_cast<long>(cursor.record_number), name);
  char message[message_buffer_size];
  copy_cut(message, text, sizeof message - 1);
  return Status::failure(error_missing, message, path);
}

Status find_article(IndexCursor& cursor) {
  cursor.article_number[article_number_length] = 0;
  fold_article_number(cursor.article_number, cursor.folded_key);
  SearchResult found;
  if (Status result = read_index_file(index_whole_read_bytes,
                                      [&](IndexFile& index) {
                                        return search_index(index, cursor.folded_key, found);
                                      });
      !result.ok())
    return result;
  cursor.slot = found.slot;
  if (!found.found) return Status::failure(article_not_found, "");
  cursor.record_number = found.record_number;
  return Status();
}

// ---- changes ----

Status move_gap(std::int32_t from, std::int32_t to) {
  IndexFile index;
  if (Status result = open_index(index, true, 0); !result.ok()) return result;
  // Every slot that is read must be in use; the free place may lie just behind the last one.
  std::int32_t highest_read = to < from ? from - 1 : to;
  if (from < 1 || to < 1 || highest_read > index.count)
    return file_error(error_missing, article_files.index_path);
  return move_gap_in(index, from, to);
}

Status insert_article_batch(const NewArticle* rows, int count) {
  if (count == 0) return Status();
  if (count < 0 || count > article_batch_capacity)
    return file_error(error_write, article_files.index_path);

  // The rows ready for the files, in ascending key order (1 to n).
  PreparedRow prepared[article_batch_capacity + 1];
  for (int k = 0; k < count; ++k) {
    PreparedRow& row = prepared[k + 1];
    copy_cut(row.number, rows[k].article_number, article_number_length);
    pad_to_length(row.number, article_number_length);
    fold_text(row.number, row.key, article_number_length);
    row.record = ArticleRecord{};
    copy_cut(row.record.description, rows[k].description, description_length);
    pad_to_length(row.record.description, description_length);
    row.record.price = rows[k].price;
    row.record.vat_key = rows[k].vat_key;
    row.record.reserved = 0;
  }
  for (int k = 2; k <= count; ++k) {
    PreparedRow row = prepared[k];
    int j = k - 1;
    while (j >= 1 && std::memcmp(prepared[j].key, row.key, article_number_length) > 0) {
      prepared[j + 1] = prepared[j];
      --j;
    }
    prepared[j + 1] = row;
  }
  for (int k = 2; k <= count; ++k)
    if (std::memcmp(prepared[k - 1].key, prepared[k].key, article_number_length) == 0)
      return fail_number(error_exists, prepared[k].number);

  IndexFile index;
  if (Status result = open_index(index, true, index_whole_read_bytes); !result.ok()) return result;
  DataFile data;
  if (Status result = open_data_file(data, true); !result.ok()) return result;
  const std::int32_t entries = index.count;
  const std::int32_t records = data.records;
  if (entries > INT32_MAX - count) return file_error(error_write, article_files.index_path);
  if (records > INT32_MAX - count) return file_error(error_write, article_files.data_path);

  // Every key's place in the index as it stands; a key that is there already stops the batch
  // before anything is written.
  for (int k = 1; k <= count; ++k) {
    SearchResult found;
    if (Status result = search_index(index, prepared[k].key, found); !result.ok()) return result;
    if (found.found) return fail_number(error_exists, prepared[k].number);
    prepared[k].slot = found.slot;
  }

  // The records: r + 1 for the largest key down to r + n for the smallest, each with the zeros
  // of its stock extension, on the device before the header that counts them (a disk may keep
  // the header of one sync without the records), and that on the device before the index
  // refers to them. An interruption before the new index leaves records that nothing refers to:
  // counted, and then never given out again, or not counted, and given out again by the next
  // batch. (The syncs also take what an earlier deletion left on its way to the device, so the
  // new index need not tell of that deletion any longer.)
  for (int done = 0; done < count;) {
    int part = count - done;
    const int room = index_block_bytes / article_record_length;
    if (part > room) part = room;
    std::memset(index_block, 0, static_cast<std::size_t>(part) * article_record_length);
    for (int k = 0; k < part; ++k)
      encode_article_part(prepared[count - done - k].record,
                          index_block + k * article_record_length);
    if (!data.file.write_at(data_record_offset(records + 1L + done), index_block,
                            static_cast<std::size_t>(part) * article_record_length))
      return file_error(error_write, article_files.data_path);
    done += part;
  }
  if (Status result = sync_data(data); !result.ok()) return result;
  if (Status result = write_data_header(data, records + count, data.deleted); !result.ok())
    return result;
  if (Status result = sync_data(data); !result.ok()) return result;

  // The new index in one pass: the old entries up to each row's place, then the row.
  NewIndex fresh;
  if (Status result = begin_new_index(fresh, index, entries + count, PendingDeletion{});
      !result.ok())
    return result;
  std::int32_t next_old = 1;
  for (int k = 1; k <= count; ++k) {
    const PreparedRow& row = prepared[k];
    if (Status result = copy_old_entries(fresh, next_old, row.slot - 1); !result.ok())
      return result;
    next_old = row.slot;
    if (Status result = add_new_entry(fresh, row.number, records + (count - k + 1)); !result.ok())
      return result;
  }
  if (Status result = copy_old_entries(fresh, next_old, entries); !result.ok()) return result;
  return commit_new_index(fresh);
}

Status change_article(std::int32_t record_number, const char* description, std::int32_t price,
                      char vat_key) {
  DataFile data;
  if (Status result = open_data_file(data, true); !result.ok()) return result;
  ArticleRecord record;
  if (Status result = read_article_part(data, record_number, record); !result.ok()) return result;
  copy_cut(record.description, description, description_length);
  pad_to_length(record.description, description_length);
  record.description[description_size - 1] = 0;
  record.price = price;
  record.vat_key = vat_key;
  if (Status result = write_article_part(data, record_number, record); !result.ok()) return result;
  return sync_data(data);
}

Status delete_article(const IndexCursor& cursor) {
  IndexFile index;
  if (Status result = open_index(index, true, 0); !result.ok()) return result;
  DataFile data;
  if (Status result = open_data_file(data, true); !result.ok()) return result;
  if (Status result = check_found_entry(index, cursor); !result.ok()) return result;
  if (Status result = check_record_number(data, cursor.record_number); !result.ok()) return result;

  // The article is gone once the new index without its entry is in place; the new index tells
  // of the record to clear, so that an interruption after it is finished by the next opening.
  // The deletion that the old index tells of is on the device before its word is replaced.
  PendingDeletion earlier;
  if (Status result = read_pending_deletion(index, earlier); !result.ok()) return result;
  if (earlier.record_number != 0) {
    if (Status result = sync_data(data); !result.ok()) return result;
  }
  PendingDeletion pending{cursor.record_number, data.deleted + 1};
  NewIndex fresh;
  if (Status result = begin_new_index(fresh, index, index.count - 1, pending); !result.ok())
    return result;
  if (Status result = copy_old_entries(fresh, 1, cursor.slot - 1); !result.ok()) return result;
  if (Status result = copy_old_entries(fresh, cursor.slot + 1, index.count); !result.ok())
    return result;
  if (Status result = commit_new_index(fresh); !result.ok()) return result;
  return finish_deletion(data, pending, false);
}

Status renumber_article(const IndexCursor& cursor, const char* new_number) {
  IndexFile index;
  if (Status result = open_index(index, true, index_whole_read_bytes); !result.ok()) return result;
  if (Status result = check_found_entry(index, cursor); !result.ok()) return result;

  char number[article_number_size];
  copy_cut(number, new_number, article_number_length);
  pad_to_length(number, article_number_length);
  char key[article_number_size];
  fold_text(number, key, article_number_length);
  SearchResult found;
  if (Status result = search_index(index, key, found); !result.ok()) return result;
  if (found.found) return fail_number(error_exists, number);

  // The entry leaves its slot and goes to the place of the new number (one slot lower when that
  // lies above, since its own place is given up).
  const std::int32_t old_slot = cursor.slot;
  std::int32_t new_slot = found.slot;
  if (new_slot > old_slot) --new_slot;
  // A deletion that the old index tells of is told of by the new one too.
  PendingDeletion earlier;
  if (Status result = read_pending_deletion(index, earlier); !result.ok()) return result;
  NewIndex fresh;
  if (Status result = begin_new_index(fresh, index, index.count, earlier); !result.ok())
    return result;
  Status result;
  if (new_slot <= old_slot) {
    result = copy_old_entries(fresh, 1, new_slot - 1);
    if (result.ok()) result = add_new_entry(fresh, number, cursor.record_number);
    if (result.ok()) result = copy_old_entries(fresh, new_slot, old_slot - 1);
  } else {
    result = copy_old_entries(fresh, 1, old_slot - 1);
    if (result.ok()) result = copy_old_entries(fresh, old_slot + 1, new_slot);
    if (result.ok()) result = add_new_entry(fresh, number, cursor.record_number);
  }
  const std::int32_t behind = (new_slot > old_slot ? new_slot : old_slot) + 1;
  if (result.ok()) result = copy_old_entries(fresh, behind, index.count);
  if (!result.ok()) return result;
  return commit_new_index(fresh);
}

}  // namespace kasse::articles
