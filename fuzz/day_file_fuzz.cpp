// The day file as the reports and the sale load it: opened read only and every receipt read from
// slot 1 on, its positions shown as report lines; opened as found, damaged or not; then opened for
// update and one receipt booked.
#include <cstring>

#include "config/shop_settings.h"
#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "fuzz/fuzz_shop.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "register/sale_window.h"
#include "tests/support/headless.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::testing;
using namespace kasse::rumo;
using kasse::Status;

namespace {

constexpr const char* short_form = "050391";

// A header that was taken describes slots that are all in the file, and no more receipts than
// slots.
void check_accepted_header(long size) {
  const DayFileHeader& h = day_file.header;
  FUZZ_CHECK(h.slot_count >= 0 && h.receipt_count >= 0 && h.receipt_count <= h.slot_count,
             "day file taken with slot count %d and receipt count %d", h.slot_count,
             h.receipt_count);
  FUZZ_CHECK(h.slot_count == 0 || (h.slot_count + 1L) * day_record_length <= size,
             "day file of %ld bytes taken with slot count %d", size, h.slot_count);
}

void read_every_receipt() {
  long slot = 1;
  while (slot <= day_file.header.slot_count) {
    Status result = read_receipt(slot);
    check_result("read_receipt", result, {error_read}, day_file.path);
    if (result != 0) return;
    int n = receipt_header.position_count;
    FUZZ_CHECK(n >= 0 && n <= max_receipt_positions, "receipt of %d positions taken", n);
    for (int i = 1; i <= n; ++i) {
      const LineRecord& line = line_table[i];
      FUZZ_CHECK(std::memchr(line.article_number, 0, sizeof line.article_number) &&
                     std::memchr(line.description, 0, sizeof line.description),
                 "position %d of slot %ld read without its terminators", i, slot);
      show_line(0, i, 1, LineStyle::report);
    }
    slot += n + 1;
  }
}

void book_one_receipt(long size) {
  const DayFileHeader before = day_file.header;
  ReceiptHeader receipt{};
  receipt.position_count = 1;
  receipt.sum = 199;
  std::memcpy(receipt.time, "1234", 5);
  receipt.payment_kind = payment_cash;
  receipt.text_number = 1;
  LineRecord& line = line_table[1];
  line = LineRecord{};
  std::strcpy(line.article_number, "4711");
  std::strcpy(line.description, "Seife");
  line.price = line.total = 199;
  line.quantity = 1;
  line.vat_key = '1';
  Status result = book_receipt(receipt, &line_table[1]);
  check_result("book_receipt", result, {error_write}, day_file.path);
  close_day_file().ignore();
  if (result != 0) return;
  // The receipt stands directly behind the slots in use: the file grows by its two slots at most.
  long grown = dos_file_size(day_file.path);
  long end = (before.slot_count + 3L) * day_record_length;
  FUZZ_CHECK(grown <= (size > end ? size : end), "booking grew the day file from %ld to %ld bytes",
             size, grown);
  result = open_day_file(DayFileMode::read_only);
  check_result("open_day_file after booking", result, {}, day_file.path);
  FUZZ_CHECK(day_file.header.slot_count == before.slot_count + 2 &&
                 day_file.header.receipt_count == before.receipt_count + 1,
             "booking counted %d slots and %d receipts after %d and %d", day_file.header.slot_count,
             day_file.header.receipt_count, before.slot_count, before.receipt_count);
  close_day_file().ignore();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzShopVisit visit;
  // A report on the screen asks for a key at each full page: a blank goes on.
  headless_on_script_end([] { return char_key(' '); });
  // The quantities are read with the decimals in force.
  shop_settings.decimal_places = static_cast<std::int16_t>(size % 4);
  day_file_name(short_form);
  write_shop_file(day_file.path, data, size);
  long file_size = static_cast<long>(size);

  Status result = open_day_file(DayFileMode::read_only);
  check_result("open_day_file read only", result, {error_read, error_record_length}, day_file.path);
  if (result == 0) {
    check_accepted_header(file_size);
    read_every_receipt();
    close_day_file().ignore();
  }

  // As the deletion and the receipts report take it: a file that is there always opens; the
  // receipts of one cut short read up to the cut.
  result = open_damaged_day_file();
  check_result("open_damaged_day_file", result, {}, day_file.path);
  if (result == 0 && day_file.damage == DayFileDamage::cut_short) read_every_receipt();
  close_day_file().ignore();

  result = open_day_file(DayFileMode::update);
  check_result("open_day_file for update", result, {error_read, error_record_length},
               day_file.path);
  if (result == 0) {
    check_accepted_header(file_size);
    book_one_receipt(file_size);
  }
  return 0;
}
