// The totals of a business day: the sums per VAT key and per payment kind from the receipts of
// a day file written byte for byte.
#include "daybook/day_totals.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "daybook/day_file.h"
#include "tests/daybook/day_totals_fixture.h"
#include "tests/daybook/totals_cases.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::testing;
using kasse::Status;

namespace {

// The read system calls of this process so far, or -1 where the system does not count them.
long read_calls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return -1;
}

// The read system calls that `run` makes (the one that reads the count before it is counted
// after it), or -1.
template <typename Run>
long reads_of(Run run) {
  long before = read_calls();
  run();
  long after = read_calls();
  return before < 0 || after < 0 ? -1 : after - before - 1;
}

// The day file of `count` copies of `receipt`, its header counting them.
std::string repeated_day_file(const FixtureReceipt& receipt, int count) {
  std::string one = fixture_receipts({receipt});
  double sum = 0;
  for (const FixturePosition& p : receipt.positions) sum += p.total / 100.0;
  std::string file = fixture_day_header(static_cast<long>(one.size() / 56) * count, count,
                                        sum * count, 0, 0);
  file.reserve(file.size() + one.size() * static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) file += one;
  return file;
}

}  // namespace

TEST_F(DayTotalsTest, SumsPerKeyAndPaymentKind) {
  // A position with a key the sale never writes still counts, without VAT.
  ReceiptHeader header{};
  header.position_count = 3;
  header.payment_kind = payment_cheque;
  LineRecord positions[4] = {};
  positions[1].total = 1295;
  positions[1].discount_share = -130;
  positions[1].vat_key = '1';
  positions[2].total = 214;
  positions[2].vat_key = '2';
  positions[3].total = 100;
  positions[3].vat_key = 0;
  DayTotals totals{};
  ASSERT_TRUE(add_receipt_to_totals(totals, header, positions, vat_table));
  header.payment_kind = 3;  // counted in the keys, in no payment kind
  ASSERT_TRUE(add_receipt_to_totals(totals, header, positions, vat_table));
  EXPECT_EQ(totals.gross[1], 2590);
  EXPECT_EQ(totals.discount[1], -260);
  EXPECT_EQ(totals.vat[1], 2 * 159);
  EXPECT_EQ(totals.discount_vat[1], 2 * -16);
  EXPECT_EQ(totals.gross[2], 428);
  EXPECT_EQ(totals.vat[2], 28);
  EXPECT_EQ(totals.gross[0], 200);
  EXPECT_EQ(totals.vat[0], 0);
  EXPECT_EQ(totals.cheque_gross, 1609);
  EXPECT_EQ(totals.cheque_discount, -130);
  EXPECT_EQ(totals.cash_gross, 0);
  EXPECT_EQ(totals.cash_discount, 0);
}

TEST_F(DayTotalsTest, VatContainedRoundsHalfAwayFromZero) {
  struct {
    std::int32_t total;
    char key;
    std::int32_t vat;
  } cases[] = {
      {114, '1', 14},                 // 114 x 1400 / 11400 = 14.0
      {-114, '1', -14},               // a return
      {107, '2', 7},                  // 7.0 at 7 %
      {10, '2', 1},                   // 0.654... rounds up
      {-10, '2', -1},   {7, '2', 0},  // 0.457... rounds down
      {1000, '3', 61},                // 6.50 %: 61.03...
      {500, '0', 0},                  // key 0 has no VAT
  };
  vat_table.rates[3] = 650;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    ReceiptHeader header{};
    header.position_count = 1;
    header.payment_kind = payment_cash;
    LineRecord positions[2] = {};
    positions[1].total = c.total;
    positions[1].discount_share = -c.total;
    positions[1].vat_key = c.key;
    DayTotals totals{};
    ASSERT_TRUE(add_receipt_to_totals(totals, header, positions, vat_table));
    int k = c.key - '0';
    EXPECT_EQ(totals.vat[k], c.vat);
    EXPECT_EQ(totals.discount_vat[k], -c.vat);
    EXPECT_EQ(totals.cash_gross + totals.cash_discount, 0);
  }
}

TEST_F(DayTotalsTest, DayFileShorterThanItsHeaderSays) {
  // Another program cut the file: the last receipt's header is there, its position is not, and
  // the file ends there; the totals stop with error 12 and read nothing behind the end.
  std::string file = fixture_day_file({{"0930", 1, 0, {cologne, rolls}}, {"1100", 2, 0, {muesli}}});
  struct {
    const char* what;
    std::size_t size;
  } cases[] = {
      {"the last position missing", file.size() - 56},
      {"the last position cut", file.size() - 20},
      {"the last receipt header cut", 4 * 56 + 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open_day(file);
    write_host_file(data("T_050391.DAT"), file.substr(0, c.size));  // cut in place while open
    DayTotals totals;
    Status status = total_day_file(totals, vat_table);
    EXPECT_EQ(status, error_read);
    EXPECT_EQ(status.code(), 12);
    EXPECT_EQ(status.text(), "Fehler beim Lesen von C:/DATEN/T_050391.DAT");
  }
  open_day(file);
  DayTotals totals;
  ASSERT_EQ(total_day_file(totals, vat_table), 0);
  EXPECT_EQ(totals.gross[1], 1295);
  EXPECT_EQ(totals.gross[2], 105 + 379);
  EXPECT_EQ(totals.cash_gross, 1295 + 105);
  EXPECT_EQ(totals.cheque_gross, 379);
}

TEST_F(DayTotalsTest, ReceiptWithAnImpossiblePositionCount) {
  // A header slot with 51 positions, one the sale cannot write: error 12, the line table is
  // not overrun.
  std::string file = fixture_day_header(2, 1, 0, 0, 0) +
                     fixture_receipts({{"0930", 1, 0, {cologne}}});
  file[56] = 51;
  open_day(file);
  DayTotals totals;
  Status status = total_day_file(totals, vat_table);
  EXPECT_EQ(status, error_read);
  EXPECT_EQ(status.code(), 12);
}

TEST_F(DayTotalsTest, TotalsReadTheFileInBlocks) {
  // Many receipts a read, receipts across the ends of the blocks, and the largest day file
  // (32 767 receipts of 50 positions, 93 MB) in blocks of the same size.
  struct {
    const char* what;
    FixtureReceipt receipt;
    int count;
    std::int32_t key1, key2;  // the gross amounts of the receipt
  } cases[] = {
      {"receipts of seven positions",
       {"0930", payment_cash, 0, {cologne, rolls, muesli, cologne, rolls, muesli, cologne}},
       3000,
       3 * 1295,
       2 * 105 + 2 * 379},
      {"the largest day file",
       {"1200", payment_cheque, 0, std::vector<FixturePosition>(max_receipt_positions, rolls)},
       INT16_MAX,
       0,
       max_receipt_positions * 105},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = repeated_day_file(c.receipt, c.count);
    open_day(file);
    DayTotals totals;
    Status result = Status::failure(totals_overflow, "");
    long reads = reads_of([&] { result = total_day_file(totals, vat_table); });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(totals.gross[1], c.key1 * c.count);
    EXPECT_EQ(totals.gross[2], c.key2 * c.count);
    std::int32_t paid = (c.key1 + c.key2) * c.count;
    EXPECT_EQ(c.receipt.payment_kind == payment_cash ? totals.cash_gross : totals.cheque_gross,
              paid);
    // A block starts at the first receipt that the one before did not hold whole; the last
    // read finds the end of the file.
    const std::size_t advance = day_block_bytes - (max_receipt_positions + 1) * 56;
    if (reads >= 0) {
      EXPECT_LE(reads, static_cast<long>(file.size() / advance) + 2);
    }
    // A receipt alone, as the receipt report shows it, in one read.
    Status read = Status::failure(-1, "");
    reads = reads_of([&] { read = read_receipt(1); });
    ASSERT_EQ(read, 0);
    if (reads >= 0) {
      EXPECT_EQ(reads, 1);
    }
    EXPECT_EQ(receipt_header.position_count, static_cast<int>(c.receipt.positions.size()));
    close_day_file().ignore();
  }
}

TEST_F(DayTotalsTest, FileChangedBehindTheBlockInMemory) {
  // The first block has been read when another program cuts the file in the middle of the
  // second or writes an impossible position count there: the receipts before it are read, the
  // one it hits ends the walk with error 12.
  const FixtureReceipt receipt{"0930", payment_cash, 0, {cologne, rolls, muesli}};
  const long receipt_bytes = 4 * 56;
  std::string file = repeated_day_file(receipt, 1000);
  const long hit = (56 + static_cast<long>(day_block_bytes) + 30000) / receipt_bytes;
  const long hit_at = 56 + hit * receipt_bytes;  // the slot of receipt `hit` (from 0)
  std::string count51 = file;
  count51[static_cast<std::size_t>(hit_at)] = 51;
  struct {
    const char* what;
    std::string changed;
  } cases[] = {
      {"cut inside a position", file.substr(0, static_cast<std::size_t>(hit_at + 2 * 56 + 20))},
      {"cut inside the receipt header", file.substr(0, static_cast<std::size_t>(hit_at + 10))},
      {"a position count of 51", count51},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open_day(file);
    DayBlockReader reader(day_file.file);
    long slot = 1, read = 0;
    Status status = read_receipt(reader, slot);
    ASSERT_EQ(status, 0);
    write_host_file(data("T_050391.DAT"), c.changed);  // in place, while open
    for (; read < 1000 && (status = read_receipt(reader, slot)).ok(); ++read) slot += 4;
    EXPECT_EQ(read, hit);
    EXPECT_EQ(status.code(), 12);
    EXPECT_EQ(status.text(), "Fehler beim Lesen von C:/DATEN/T_050391.DAT");
    close_day_file().ignore();
  }
}
