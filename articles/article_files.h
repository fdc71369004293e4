// The article files of the data directory: DATEN.SCH, the key index, one 18-byte entry per
// article sorted by the folded article number, and DATEN.DAT, the article data file, one 68-byte
// record per record number. The article number lives only in the index; its entry carries the
// record number of the article record (description, sales price, VAT key). Their byte layout is
// the one of articles/article_format.h.
//
// Opened for update, every operation opens the file(s) it needs, reads the header afresh, does its
// work and closes them again. Opened read only (the sale), the files stay open until
// close_article_files, and an operation reads through them and trusts what it read only when
// no change has come since, by any program: otherwise it opens the file afresh by its name and
// reads again, so that a change made elsewhere is seen by the next operation as before (see
// article_files.cpp). The open operations check a file and remember its path and mode for the
// operations that follow; close forgets them. Every operation returns ok or the failure: the
// error code (11 write, 12 read, 13 already there, 14 missing, 15 create, 16 record length, 18
// no entry) with the composed message (format_file_error) and the file's path.
//
// A change is on the device when it returns ok, and an interruption at any point leaves the
// articles as they were or as the change leaves them: records are only ever appended, and the
// header of DATEN.DAT counts them before an index entry refers to them; a changed index is
// written whole beside the old one and takes its place when all of it is on the device
// (articles/index_rewrite.h); what a deletion leaves to do in DATEN.DAT (the cleared record and
// the deleted count) the new index tells of until it is on the device, and the next opening for
// update finishes it after an interruption.
#pragma once

#include <cstdint>

#include "articles/article_format.h"
#include "platform/status.h"

namespace kasse::articles {

inline constexpr int article_path_size = 80;       // data directory and file name
inline constexpr int article_batch_capacity = 50;  // new articles inserted at a time

inline constexpr int article_read_only = 1;  // the sale
inline constexpr int article_update = 2;     // article maintenance

// The in-memory search record of the key index.
struct IndexCursor {
  char article_number[article_number_size];  // as stored, or as typed for a search
  std::int32_t record_number;
  std::int32_t slot;
  char folded_key[article_number_size];  // rebuilt on every read and search
};

// The article part of an article record.
struct ArticleRecord {
  char description[description_size];
  std::int32_t price;  // hundredths, always two decimal places
  char vat_key;        // '0' to '9'; 0 in a cleared record
  std::uint8_t reserved;
};

// One new article of a batch (a row of article entry).
struct NewArticle {
  char article_number[article_number_size];
  char description[description_length + 1];
  std::int32_t price;
  char vat_key;
};

// The paths and modes of the two files while they are "open" for a function of the program.
struct ArticleFiles {
  char index_path[article_path_size];
  char data_path[article_path_size];
  int index_mode;  // 0 closed, article_read_only or article_update
  int data_mode;
};
extern ArticleFiles article_files;

// Encoding of the records, field by field, little-endian.
void decode_index_entry(const unsigned char* in, IndexCursor& cursor);  // slot left unchanged
void encode_article_part(const ArticleRecord& record, unsigned char* out);
void decode_article_part(const unsigned char* in, ArticleRecord& record);

// BELVINAN's "Grund-Dateien anlegen": DATEN.SCH first, then DATEN.DAT, each by its full path.
// 13 when the file is already there (it is left untouched), 19 when it may be there but cannot
// be looked at, 15 when it cannot be created, 11 when its header cannot be written. The file
// appears under its name only whole, with its header on the device.
Status create_article_index(const char* path);
Status create_article_data(const char* path);

// Checks a file and remembers path and mode: 14 when it cannot be opened in that mode, 12 when
// its header cannot be read or its count does not fit the file, 16 when its record length is not
// 18 (68). DATEN.DAT opened for update takes the lock of both files until close_article_files:
// 22 when another program has them open for update. The program opens DATEN.SCH first, then
// DATEN.DAT; DATEN.DAT opened for update first takes back a record count beyond the file's end
// (records that a power cut left unwritten, never confirmed), and after DATEN.SCH finishes a
// deletion that was cut off (11 or 12 when that fails).
Status open_article_index(const char* path, int mode);
Status open_article_data(const char* path, int mode);
void close_article_files();

// The header counts, read afresh.
Status read_index_count(std::int32_t& entries);
Status read_data_counts(std::int32_t& records, std::int32_t& deleted);

// The index entry in `slot` into the cursor (slot set, folded key rebuilt): 18 when the index is
// empty, 14 when the slot is not in use.
Status read_index_entry(std::int32_t slot, IndexCursor& cursor);
// Up to `count` entries from `first_slot` on (fewer at the end of the index); the number read
// in `read`. 18 on an empty index, 14 when first_slot is not in use.
Status read_index_entries(std::int32_t first_slot, int count, IndexCursor* entries, int& read);

// The article part of a record: 18 when the file has no records, 14 when the record number is
// not in use.
Status read_article(std::int32_t record_number, ArticleRecord& record);

// The article part of the record that a found entry (slot and record number in the cursor)
// points to, as read_article reads it. A record that the data file does not hold gives 14 with
// a message naming the article and the record: "Artikel 4711: Satz 9 fehlt in DATEN.DAT".
Status read_found_article(const IndexCursor& cursor, ArticleRecord& record);

// Searches the cursor's article number by its folded key. Ok: found, the cursor holds slot and
// record number of the entry. Otherwise article_not_found (no text): not found, the cursor's
// slot is the slot before which the key belongs (number of entries + 1 after all others; 1 in
// an empty index) and its record number is unchanged; or a read error.
inline constexpr int article_not_found = -1;
Status find_article(IndexCursor& cursor);

// Moves the free place at slot `from` to slot `to`, shifting the entries between by one slot in
// place; the entry at `from` is overwritten, the number of entries is not changed. 14 when a
// slot that would be read is not in use. (The changes below build a new index instead.)
Status move_gap(std::int32_t from, std::int32_t to);

// Inserts up to 50 new articles: records appended with the numbers r + 1 to r + n in descending
// key order and counted in the header of DATEN.DAT, then the new index with the entries in their
// sorted places. Rows are taken in ascending key order; a row whose key is already in the index
// or in the batch gives 13 (its article number, then " ist schon vorhanden") before anything is
// written.
Status insert_article_batch(const NewArticle* rows, int count);

// Rewrites the article part of a record with a new description (blank-padded to 20), price and
// VAT key; the reserved byte stays as stored. Index and headers are not touched.
Status change_article(std::int32_t record_number, const char* description, std::int32_t price,
                      char vat_key);

// Deletes the article whose entry the cursor holds (slot and record number as found): the new
// index without the entry, then the record cleared (its stock extension too) and counted as
// deleted.
Status delete_article(const IndexCursor& cursor);

// Gives the article whose entry the cursor holds a new article number (blank-padded to 13): the
// new index has its entry at the sorted place of the new number. 13 when the new number is in
// the index.
Status renumber_article(const IndexCursor& cursor, const char* new_number);

}  // namespace kasse::articles
