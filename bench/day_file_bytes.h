// The day file of the benchmarks: `receipts` receipts of `positions` positions each, cash and
// cheque in turn, written through the day file's own codecs. Position i of a receipt (counted
// over the whole file in `number`) has the price 1.00 + i × 0.07, the quantity 1 + i mod 3 and
// VAT key 2 every third, 1 otherwise.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kasse::bench {

// `article` gives the article number of the position `number` (0, 1, 2, ... over the file).
std::vector<unsigned char> day_file_bytes(int receipts, int positions,
                                          const std::function<std::string(long number)>& article);

}  // namespace kasse::bench
