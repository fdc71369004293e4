// Article file tests: a shop directory with its data directory DATEN, the toolkit started, and
// the two article files written byte for byte by the test's own little writers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "articles/article_files.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "tests/support/headless.h"
#include "tests/support/test_support.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

inline constexpr const char* index_dos_path = "C:/DATEN/DATEN.SCH";
inline constexpr const char* data_dos_path = "C:/DATEN/DATEN.DAT";

// The folded key as the shop defines it, written independently of the code under test:
// upper case, ä Ä ö Ö ü Ü ß to A O U S, blank-padded (or cut) to 13.
inline std::string model_key(const std::string& number) {
  std::string out;
  for (unsigned char ch : number) {
    if (ch == 0 || out.size() == 13) break;
    if (ch >= 'a' && ch <= 'z')
      ch = static_cast<unsigned char>(ch - 'a' + 'A');
    else if (ch == 132 || ch == 142)
      ch = 'A';
    else if (ch == 148 || ch == 153)
      ch = 'O';
    else if (ch == 129 || ch == 154)
      ch = 'U';
    else if (ch == 225)
      ch = 'S';
    out += static_cast<char>(ch);
  }
  out.resize(13, ' ');
  return out;
}

// A text blank-padded (or cut) to n characters.
inline std::string padded(const std::string& text, std::size_t n) {
  std::string out = text.substr(0, n);
  out.resize(n, ' ');
  return out;
}

// DATEN.SCH: the 6 header bytes; with entries, the 12 unwritten bytes of slot 0 read as zeros.
inline std::string index_header(std::int32_t count) {
  return kasse::testing::le16(18) + kasse::testing::le32(count);
}
inline std::string index_entry(const std::string& number, std::int32_t record) {
  return padded(number, 13) + std::string(1, '\0') + kasse::testing::le32(record);
}
struct Entry {
  std::string number;
  std::int32_t record;
};
// Bytes 6 to 17 of DATEN.SCH as a deletion writes them: the record to clear, the deleted count
// that DATEN.DAT reaches with it, and their check value.
inline std::string deletion_note(std::int32_t record, std::int32_t deleted) {
  std::uint32_t check = 0x4B415353u ^ static_cast<std::uint32_t>(record) ^
                        (static_cast<std::uint32_t>(deleted) << 1);
  return kasse::testing::le32(record) + kasse::testing::le32(deleted) + kasse::testing::le32(check);
}
// DATEN.SCH with its entries; `note` (12 bytes) after the header, which makes even an empty
// index a whole header slot.
inline std::string index_file(const std::vector<Entry>& entries, const std::string& note = "") {
  std::string out = index_header(static_cast<std::int32_t>(entries.size()));
  if (entries.empty() && note.empty()) return out;
  out += note.empty() ? std::string(12, '\0') : note;
  for (const Entry& e : entries) out += index_entry(e.number, e.record);
  return out;
}

// DATEN.DAT: the 10 header bytes; with records, the 58 unwritten bytes of record 0 as zeros.
inline std::string data_header(std::int32_t records, std::int32_t deleted) {
  return kasse::testing::le16(68) + kasse::testing::le32(records) + kasse::testing::le32(deleted);
}
struct Article {
  std::string description;  // the bytes of the 22-byte field up to its terminator
  std::int32_t price;
  int vat_key;
  int reserved = 0;
  std::string extension = std::string(40, '\0');
};
inline std::string article_record(const Article& a) {
  std::string out = a.description.substr(0, 21);
  out.resize(22, '\0');
  out += kasse::testing::le32(a.price);
  out += static_cast<char>(a.vat_key);
  out += static_cast<char>(a.reserved);
  out += a.extension;
  return out;
}
inline std::string cleared_record() { return std::string(68, '\0'); }
inline std::string data_file(const std::vector<Article>& articles, std::int32_t deleted = 0) {
  std::string out = data_header(static_cast<std::int32_t>(articles.size()), deleted);
  if (articles.empty()) return out;
  out += std::string(58, '\0');
  for (const Article& a : articles) out += article_record(a);
  return out;
}

class ArticleFilesTest : public kasse::testing::ShopDirectory {
 protected:
  void SetUp() override {
    kasse::testing::ShopDirectory::SetUp();
    kasse::testing::headless_start();
    kasse::toolkit::start_toolkit();
    kasse::articles::close_article_files();
    ASSERT_TRUE(kasse::platform::dos_make_directory("C:/DATEN"));
  }
  std::string index_host() const { return root + "/DATEN/DATEN.SCH"; }
  std::string data_host() const { return root + "/DATEN/DATEN.DAT"; }
  void write_index(const std::string& bytes) const {
    kasse::testing::write_host_file(index_host(), bytes);
  }
  void write_data(const std::string& bytes) const {
    kasse::testing::write_host_file(data_host(), bytes);
  }
  std::string index_bytes() const { return kasse::testing::read_host_file(index_host()); }
  std::string data_bytes() const { return kasse::testing::read_host_file(data_host()); }
  // Both files opened as article maintenance or the sale opens them.
  void open_both(int mode) const {
    ASSERT_EQ(kasse::articles::open_article_index(index_dos_path, mode), 0);
    ASSERT_EQ(kasse::articles::open_article_data(data_dos_path, mode), 0);
  }
};

inline kasse::articles::NewArticle new_article(const std::string& number,
                                               const std::string& description, std::int32_t price,
                                               char vat_key) {
  kasse::articles::NewArticle row{};
  number.copy(row.article_number, 13);
  description.copy(row.description, 20);
  row.price = price;
  row.vat_key = vat_key;
  return row;
}

inline kasse::articles::IndexCursor cursor_for(const std::string& number) {
  kasse::articles::IndexCursor cursor{};
  number.copy(cursor.article_number, 13);
  cursor.record_number = -7;  // a search that finds nothing leaves it so
  return cursor;
}

// The message of a failure, readable.
inline std::string message(const kasse::Status& failure) {
  return kasse::platform::cp437_to_utf8(failure.text());
}
