// The line table: empty records, swapping, and sorting by the key field.
#include "daybook/line_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/daybook/line_fixture.h"

using namespace kasse::daybook;

namespace {

// The line table is one global array that all tests here share. Filling it with 0x55 before
// clearing means that a field clear_lines missed holds 0x55, not a zero left by chance.
class LineTable : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(line_table, 0x55, sizeof line_table);
    clear_lines(last_line);
  }
};

// ---- Records ----

TEST_F(LineTable, ClearLineEmptiesEveryFieldOfTheRecord) {
  // With every byte nonzero, a zero found below can only come from clear_lines(7), which also
  // covers record 0.
  std::memset(line_table, 0x55, sizeof line_table);
  clear_lines(7);
  for (int i = 0; i <= 7; ++i) {
    const LineRecord& line = line_table[i];
    EXPECT_STREQ(line.article_number, "");
    EXPECT_STREQ(line.description, "");
    EXPECT_EQ(line.price, 0);
    EXPECT_EQ(line.quantity, 0);
    EXPECT_EQ(line.total, 0);
    EXPECT_EQ(line.discount_share, 0);
    EXPECT_EQ(line.vat_key, 0);
    EXPECT_EQ(line.booked_marker, 0);
    EXPECT_EQ(line.key[0], 0);
  }
  EXPECT_EQ(line_table[8].price, 0x55555555);  // clear_lines(n) stops at n
}

TEST_F(LineTable, LastUsedLineFindsTheHighestRecordThatIsNotEmpty) {
  EXPECT_EQ(last_used_line(50), 0);
  for (int i = 1; i <= 7; ++i) set_line(i, {"", "Artikel", 100, 1, 100, '1'});
  EXPECT_EQ(last_used_line(50), 7);
  // The argument caps the search: records 1 to 7 are used, yet a limit of 5 gives 5.
  EXPECT_EQ(last_used_line(5), 5);
  clear_lines(50);
  set_line(0, {"0", "Zeile null", 1, 1, 1, '1'});  // record 0 never counts
  EXPECT_EQ(last_used_line(50), 0);

  // Which single field makes record 9 a used one.
  struct Case {
    const char* what;
    void (*set)(LineRecord&);
    bool used;
  } cases[] = {
      {"article number", [](LineRecord& l) { l.article_number[0] = 'A'; }, true},
      {"description", [](LineRecord& l) { l.description[0] = 'B'; }, true},
      {"price", [](LineRecord& l) { l.price = 1; }, true},
      {"quantity", [](LineRecord& l) { l.quantity = -1; }, true},
      {"total", [](LineRecord& l) { l.total = 5; }, true},
      {"VAT key 0", [](LineRecord& l) { l.vat_key = '0'; }, true},
      {"discount share", [](LineRecord& l) { l.discount_share = -3; }, false},
      {"booked marker", [](LineRecord& l) { l.booked_marker = 1; }, false},
      {"key field", [](LineRecord& l) { l.key[0] = 'K'; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing before each case leaves record 9 with just the one field set here. Otherwise the
    // article number of the first case would still make it used in the three cases that expect
    // false.
    clear_lines(50);
    c.set(line_table[9]);
    EXPECT_EQ(last_used_line(50), c.used ? 9 : 0);
    // line_is_empty must judge the record as last_used_line does, so a lone discount share of -3
    // still leaves it empty.
    EXPECT_EQ(line_is_empty(9), !c.used);
  }
}

TEST_F(LineTable, SwapExchangesWholeRecords) {
  std::memset(&line_table[3], 0x11, sizeof(LineRecord));
  std::memset(&line_table[8], 0x22, sizeof(LineRecord));
  // The copies are taken before the swap, which overwrites both records.
  LineRecord three = line_table[3], eight = line_table[8];
  swap_lines(3, 8);
  // Byte for byte, padding included: both records were filled whole.
  // NOLINTBEGIN(bugprone-suspicious-memory-comparison)
  EXPECT_EQ(std::memcmp(&line_table[3], &eight, sizeof(LineRecord)), 0);
  EXPECT_EQ(std::memcmp(&line_table[8], &three, sizeof(LineRecord)), 0);
  // NOLINTEND(bugprone-suspicious-memory-comparison)
}

// ---- Sorting by key ----

void set_key(int i, const std::string& key) {
  // Zeroing the whole field first removes the rest of a longer old key, and copying at most
  // line_key_size - 1 bytes keeps a zero at the end.
  std::memset(line_table[i].key, 0, line_key_size);
  std::memcpy(line_table[i].key, key.data(), std::min<std::size_t>(key.size(), line_key_size - 1));
}

std::string key_of(int i) {
  // strnlen keeps the read inside the field even if no zero ends the key.
  return std::string(line_table[i].key, strnlen(line_table[i].key, line_key_size));
}

TEST_F(LineTable, SortByKeyOrdersTheRecordsWithTheirContents) {
  set_key(1, "C");
  // set_line leaves the key field alone, so the key set just before it survives.
  set_line(1, {"c", "dritter", 3, 0, 0, '1'});
  set_key(2, "A");
  set_line(2, {"a", "erster", 1, 0, 0, '1'});
  set_key(3, "B");
  set_line(3, {"b", "zweiter", 2, 0, 0, '1'});
  sort_lines_by_key(1, 3);
  EXPECT_EQ(key_of(1), "A");
  EXPECT_EQ(key_of(2), "B");
  EXPECT_EQ(key_of(3), "C");
  EXPECT_STREQ(line_table[1].description, "erster");
  EXPECT_STREQ(line_table[3].article_number, "c");
}

TEST_F(LineTable, SortByKeyAgreesWithAModel) {
  // Folded keys: 13 characters, blank-padded, over a small alphabet so that keys repeat; bytes
  // above 127 compare above the letters.
  const std::string alphabet = std::string("AB0 Z") + "\x80\xE1";
  // The fixed seed gives the same rounds on each run, so a failure can be repeated from its traced
  // round number.
  std::mt19937 random(4711);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    int start = 1 + static_cast<int>(random() % 50);
    // The end lies between start and 50: a start of 48 adds 0 to 2, and a start of 50 gives a
    // range of one record.
    int end = start + static_cast<int>(random() % (51 - start));
    int length = 1 + static_cast<int>(random() % 3);
    std::vector<std::pair<std::string, int>> model;  // key and the record's own mark
    for (int i = 0; i <= last_line; ++i) {
      std::string key;
      for (int k = 0; k < length; ++k) key += alphabet[random() % alphabet.size()];
      key.resize(13, ' ');
      if (random() % 10 == 0) key.clear();  // a cleared row
      set_key(i, key);
      // The index before the sort serves as a unique mark, which tells records with equal keys
      // apart.
      line_table[i].price = i;
      if (i >= start && i <= end) model.emplace_back(key, i);
    }
    sort_lines_by_key(start, end);

    std::vector<std::string> want;
    for (auto& [key, mark] : model) want.push_back(key);
    // std::string compares its characters as unsigned bytes, so 0x80 and 0xE1 come after Z even
    // where char is signed. A cleared key, being empty, comes first.
    std::sort(want.begin(), want.end());
    std::vector<std::pair<std::string, int>> got;
    for (int i = start; i <= end; ++i) got.emplace_back(key_of(i), line_table[i].price);
    for (int i = start; i <= end; ++i) ASSERT_EQ(key_of(i), want[i - start]) << "line " << i;
    // Each record moved as a whole: the same (key, mark) pairs as before.
    std::sort(got.begin(), got.end());
    // Sorting both lists by key and then mark drops the order among equal keys, which the sort may
    // choose freely.
    std::sort(model.begin(), model.end());
    ASSERT_EQ(got, model);
    // Records outside the range, record 0 included, must still be in their old places.
    for (int i = 0; i <= last_line; ++i)
      if (i < start || i > end) {
        ASSERT_EQ(line_table[i].price, i) << "line " << i;
      }
  }
}

}  // namespace
