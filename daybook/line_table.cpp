/*
 * Keeps the one line table that its users share and works on it by index. Only clear_lines and
 * last_used_line bound their index at the top; the other functions rely on the caller.
 */
#include "daybook/line_table.h"

#include <cstring>
#include <utility>

namespace kasse::daybook {

LineRecord line_table[line_count];

namespace {

int compare_keys(const char* a, const char* b) { return std::strncmp(a, b, line_key_size); }

void quicksort(int start, int end) {
  char pivot[line_key_size];
  // The pivot is a copy because the swaps below may move the middle record.
  std::memcpy(pivot, line_table[(start + end) / 2].key, line_key_size);
  int i = start, j = end;
  do {
    while (compare_keys(line_table[i].key, pivot) < 0 && i < end) ++i;
    while (compare_keys(line_table[j].key, pivot) > 0 && j > start) --j;
    // Equal indexes pass too: the record is swapped with itself and both indexes step past it,
    // which ends the loop.
    if (i <= j) {
      swap_lines(i, j);
      ++i;
      --j;
    }
  } while (i <= j);
  if (start < j) quicksort(start, j);
  if (i < end) quicksort(i, end);
}

}  // namespace

void clear_line(int i) {
  LineRecord& line = line_table[i];
  line.article_number[0] = 0;
  line.description[0] = 0;
  line.price = 0;
  line.quantity = 0;
  line.total = 0;
  line.discount_share = 0;
  line.vat_key = 0;
  line.booked_marker = 0;
  line.key[0] = 0;
}

void clear_lines(int n) {
  for (int i = 0; i <= n && i < line_count; ++i) clear_line(i);
}

// The discount share, the booked marker and the key are not looked at, so a record holding only
// these counts as empty.
bool line_is_empty(int i) {
  const LineRecord& line = line_table[i];
  return line.article_number[0] == 0 && line.description[0] == 0 && line.quantity == 0 &&
         line.price == 0 && line.total == 0 && line.vat_key == 0;
}

int last_used_line(int n) {
  for (int i = n < last_line ? n : last_line; i >= 1; --i)
    if (!line_is_empty(i)) return i;
  return 0;
}

void swap_lines(int a, int b) { std::swap(line_table[a], line_table[b]); }

void sort_lines_by_key(int start, int end) {
  if (start < end) quicksort(start, end);
}

}  // namespace kasse::daybook
