// The key index DATEN.SCH as the sale, the key list and article maintenance load it: opened,
// its entries read page by page, and article numbers searched, both by find_article (which reads
// a small index whole) and by the search over the file's slots that a large index takes. When
// the entries stand in order, every search must give the place a plain binary search gives.
#include <algorithm>
#include <cstring>
#include <vector>

#include "articles/article_files.h"
#include "articles/index_search.h"
#include "fuzz/fuzz_shop.h"
#include "platform/files.h"
#include "toolkit/messages.h"

using namespace kasse::toolkit;
using namespace kasse::articles;
using kasse::Status;

namespace {

constexpr const char* index_path = "C:/DATEN/DATEN.SCH";
constexpr int page_entries = 23;  // numbers on a page of the key list

int compare_keys(const char* a, const char* b) { return std::memcmp(a, b, article_number_length); }

// The first slot whose key is not below `key` in the ordered entries (slot k at k - 1).
long lower_bound_slot(const std::vector<IndexCursor>& entries, const char* key) {
  auto place = std::partition_point(entries.begin(), entries.end(), [&](const IndexCursor& e) {
    return compare_keys(e.folded_key, key) < 0;
  });
  return 1 + (place - entries.begin());
}

bool strictly_ordered(const std::vector<IndexCursor>& entries) {
  for (std::size_t k = 1; k < entries.size(); ++k)
    if (compare_keys(entries[k - 1].folded_key, entries[k].folded_key) >= 0) return false;
  return true;
}

std::vector<IndexCursor> read_all_entries(std::int32_t count) {
  std::vector<IndexCursor> entries;
  IndexCursor page[page_entries];
  std::int32_t slot = 1;
  while (slot <= count) {
    int got = 0;
    Status result = read_index_entries(slot, page_entries, page, got);
    check_result("read_index_entries", result, {error_read}, index_path);
    if (result != 0) return {};
    FUZZ_CHECK(got > 0 && got <= page_entries && got <= count - slot + 1,
               "read_index_entries gave %d entries from slot %d of %d", got, slot, count);
    for (int k = 0; k < got; ++k) {
      FUZZ_CHECK(page[k].slot == slot + k, "entry of slot %d read as slot %d", slot + k,
                 page[k].slot);
      entries.push_back(page[k]);
    }
    slot += got;
  }
  return entries;
}

void check_single_reads(std::int32_t count) {
  for (std::int32_t slot : {0, 1, count, count + 1}) {
    IndexCursor cursor{};
    Status result = read_index_entry(slot, cursor);
    check_result("read_index_entry", result, {error_read, error_missing, error_no_entry},
                 index_path);
    FUZZ_CHECK((result == 0) == (slot >= 1 && slot <= count),
               "read_index_entry(%d) of %d entries gave %d", slot, count, result.code());
  }
}

// The article numbers searched: those of some entries, their neighbours, the extremes, and one
// taken from the input itself.
std::vector<std::string> search_numbers(const std::vector<IndexCursor>& entries,
                                        const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> numbers = {"", "0", "ZZZZZZZZZZZZZ", std::string(13, '\xFF')};
  std::size_t n = entries.size();
  for (std::size_t k = 0; k < n; k += n / 8 + 1) {
    std::string number = entries[k].article_number;
    numbers.push_back(number);
    std::size_t last = number.find_last_not_of(' ');
    if (last == std::string::npos) continue;
    std::string above = number, below = number;
    above[last] = static_cast<char>(above[last] + 1);
    below[last] = static_cast<char>(below[last] - 1);
    numbers.push_back(above);
    numbers.push_back(below);
  }
  if (n > 0) numbers.push_back(entries[n - 1].article_number);
  std::size_t take = std::min<std::size_t>(size, article_number_length);
  numbers.emplace_back(reinterpret_cast<const char*>(data + size - take), take);
  return numbers;
}

// One search both ways; checked against the entries when they stand in order.
void search(const std::string& number, const std::vector<IndexCursor>& entries, bool ordered,
            std::int32_t count) {
  IndexCursor cursor{};
  number.copy(cursor.article_number, article_number_length);
  cursor.record_number = -7;
  Status result = find_article(cursor);
  if (!result.ok() && result.code() != article_not_found) {
    check_result("find_article", result, {error_read}, index_path);
    return;
  }
  FUZZ_CHECK(cursor.slot >= 1 && cursor.slot <= count + 1, "find_article gave slot %d of %d",
             cursor.slot, count);
  if (result != 0)
    FUZZ_CHECK(cursor.record_number == -7, "a search that found nothing set a record number");

  IndexFile index;
  Status opened = open_index_file(index, index_path, false, 0);
  check_result("open_index_file", opened, {error_read, error_record_length}, index_path);
  if (opened != 0) return;
  SearchResult on_disk;
  Status searched = search_index(index, cursor.folded_key, on_disk);
  check_result("search_index", searched, {error_read}, index_path);
  if (searched != 0) return;
  FUZZ_CHECK(on_disk.slot >= 1 && on_disk.slot <= count + 1, "search_index gave slot %d of %d",
             on_disk.slot, count);

  if (!ordered || static_cast<std::int32_t>(entries.size()) != count) return;
  long expected = lower_bound_slot(entries, cursor.folded_key);
  bool present = expected <= count &&
                 compare_keys(entries[expected - 1].folded_key, cursor.folded_key) == 0;
  FUZZ_CHECK((result == 0) == present && cursor.slot == expected &&
                 (!present || cursor.record_number == entries[expected - 1].record_number),
             "find_article(\"%s\") gave %d at slot %d, the ordered index has it %s slot %ld",
             cursor.article_number, result.code(), cursor.slot, present ? "at" : "before",
             expected);
  FUZZ_CHECK(on_disk.found == present && on_disk.slot == expected &&
                 (!present || on_disk.record_number == entries[expected - 1].record_number),
             "search over the slots for \"%s\" gave %d at slot %d, the ordered index has it %s "
             "slot %ld",
             cursor.article_number, on_disk.found, on_disk.slot, present ? "at" : "before",
             expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzShopVisit visit;
  close_article_files();
  write_shop_file(index_path, data, size);

  // Article maintenance opens it for update, the sale read only; the searches run read only.
  Status result;
  for (int mode : {article_update, article_read_only}) {
    result = open_article_index(index_path, mode);
    check_result("open_article_index", result, {error_read, error_record_length}, index_path);
    if (result != 0) return 0;
  }
  std::int32_t count = -1;
  result = read_index_count(count);
  check_result("read_index_count", result, {}, index_path);
  FUZZ_CHECK(count >= 0 &&
                 (count == 0 || (count + 1L) * index_record_length <= static_cast<long>(size)),
             "index of %zu bytes taken with %d entries", size, count);

  check_single_reads(count);
  std::vector<IndexCursor> entries = read_all_entries(count);
  bool ordered = strictly_ordered(entries);
  for (const std::string& number : search_numbers(entries, data, size))
    search(number, entries, ordered, count);
  close_article_files();
  return 0;
}
