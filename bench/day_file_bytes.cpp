/*
 * Builds a whole day file in memory: slot 0 takes the day header, then each receipt takes one slot
 * for its header and one per position. Both kinds of header are encoded after the records they sum
 * up, because the loops add up their totals.
 */
#include "bench/day_file_bytes.h"

#include <cstdio>

#include "daybook/day_file.h"

namespace kasse::bench {

using namespace daybook;

std::vector<unsigned char> day_file_bytes(int receipts, int positions,
                                          const std::function<std::string(long number)>& article) {
  // Leaves out the day header, hence the slots + 1 records below; both counts must fit 16 bits.
  long slots = static_cast<long>(receipts) * (positions + 1);
  std::vector<unsigned char> bytes(static_cast<std::size_t>((slots + 1) * day_record_length));
  DayFileHeader header{day_record_length,
                       static_cast<std::int32_t>(slots),
                       static_cast<std::int16_t>(receipts),
                       0.0,
                       0.0,
                       0};
  long slot = 1, number = 0;
  for (int r = 0; r < receipts; ++r) {
    ReceiptHeader receipt{static_cast<std::int16_t>(positions), 0, 0, 0, "1200",
                          static_cast<std::int16_t>(1 + r % 2), 1};
    for (int i = 0; i < positions; ++i, ++number) {
      LineRecord line{};
      // A number too long for the field is cut, still terminated.
      std::snprintf(line.article_number, sizeof line.article_number, "%s", article(number).c_str());
      std::snprintf(line.description, sizeof line.description, "Artikel %d", i);
      line.price = 100 + i * 7;
      line.quantity = 1 + i % 3;
      line.total = line.price * line.quantity;
      line.vat_key = i % 3 == 0 ? '2' : '1';
      receipt.sum += line.total;
      // With 10 positions the second receipt's header is in slot 12, its positions in 13 to 22.
      encode_position(line, bytes.data() + (slot + 1 + i) * day_record_length);
    }
    encode_receipt_header(receipt, bytes.data() + slot * day_record_length);
    // Receipt sums are in hundredths: three positions give 100 + 214 + 342 = 656, added here as
    // 6.56.
    header.sum_total += receipt.sum / 100.0;
    slot += positions + 1;
  }
  encode_day_header(header, bytes.data());
  return bytes;
}

}  // namespace kasse::bench
