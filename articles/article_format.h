// Internal to articles/.
// The byte layout of the article files, shared by the file operations and the index search.
//
// DATEN.SCH (record length 18): header in the place of slot 0 = record length (16 bit), number
// of entries (32 bit); slot s at byte s * 18 = article number (13 characters blank-padded, then
// NUL), record number (32 bit). DATEN.DAT (record length 68): header = record length (16 bit),
// number of records (32 bit, the highest ever appended), deleted count (32 bit); record n at byte
// n * 68 = the article part (28 bytes: description 22, price 4, VAT key 1, reserved 1) and the
// stock extension (40 bytes, the stock program's, laid out in articles/stock_extension.h;
// RUMO writes it as zeros when it appends or clears a record and never reads it). The
// entries of DATEN.SCH are sorted by the folded article number.
#pragma once

#include <cstdint>

namespace kasse::articles {

inline constexpr int index_record_length = 18;
inline constexpr int article_record_length = 68;
inline constexpr int article_part_size = 28;
inline constexpr int stock_extension_size = 40;
inline constexpr int index_header_size = 6;
inline constexpr int data_header_size = 10;

inline constexpr int article_number_length = 13;  // characters of an article number
inline constexpr int article_number_size = 14;    // with the terminator
inline constexpr int description_length = 20;     // characters of an entered description
inline constexpr int description_size = 22;       // the field in the record

// Where slot s of DATEN.SCH and record n of DATEN.DAT begin.
inline long index_slot_offset(long slot) { return slot * index_record_length; }
inline long data_record_offset(long record) { return record * article_record_length; }

// The folded key of an article number: upper case, umlauts to their base letter, blank-padded to
// 13 characters (fold_text, width 13).
void fold_article_number(const char* article_number, char* key);

// One index slot: the article number blank-padded to 13 and its NUL, then the record number.
void encode_index_entry(const char* article_number, std::int32_t record_number, unsigned char* out);

}  // namespace kasse::articles
