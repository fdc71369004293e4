// The line table: 51 line records of 70 bytes held for the whole run of RUMO. The sale keeps its
// positions in records 1 to 50, article maintenance its rows, the reports the positions of the
// receipt they read; record 0 is only cleared. The first 56 bytes of a record are the position
// record of the day file.
#pragma once

#include <cstdint>

namespace kasse::daybook {

inline constexpr int line_count = 51;  // records 0 to 50
inline constexpr int last_line = line_count - 1;
inline constexpr int line_record_size = 70;
inline constexpr int line_article_size = 14;      // 13 characters and the terminator
inline constexpr int line_description_size = 22;  // 20 characters and the terminator
inline constexpr int line_key_size = 14;          // folded key of article maintenance

struct LineRecord {
  char article_number[line_article_size];   // 0: empty for a position without article
  char description[line_description_size];  // 14
  std::int32_t price;                       // 36: sales price, hundredths
  std::int32_t quantity;                    // 40: scaled by 10^(quantity decimals)
  std::int32_t total;                       // 44: hundredths
  std::int32_t discount_share;              // 48: hundredths, 0 or negative
  char vat_key;                             // 52: '0' to '9', or 0 when none was entered
  std::uint8_t reserved;                    // 53: 0
  std::int16_t booked_marker;               // 54: 0 as RUMO writes it
  char key[line_key_size];                  // 56: article maintenance's folded key
};

extern LineRecord line_table[line_count];

// Index arguments are line indexes.
void clear_line(int i);
void clear_lines(int n);  // records 0 to n
bool line_is_empty(int i);
int last_used_line(int n);  // highest index from n down to 1 that is not empty, or 0
void swap_lines(int a, int b);
// Quicksort of records start to end by their key field, compared as byte strings; the order of
// equal keys is not defined.
void sort_lines_by_key(int start, int end);

}  // namespace kasse::daybook
