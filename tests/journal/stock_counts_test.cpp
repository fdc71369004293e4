// The stock counts in the journal: a count's number and snapshot, counted entries with the
// movement number of their moment, the kept figures and the closing booked once with the count's
// movements, and the guards.
#include "journal/stock_counts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/journal/journal_fixture.h"

using namespace kasse::platform;
using namespace kasse::journal;

namespace {

// Fills in what the caller of stock_append has to supply; shop and sequence stay zero. The article
// number is the record number with four digits, 1 giving "0001".
StockMovement movement(std::int32_t record, std::int64_t quantity) {
  StockMovement m{};
  m.record_number = record;
  std::snprintf(m.article_number, sizeof m.article_number, "%04d", static_cast<int>(record));
  m.kind = quantity > 0 ? 1 : 2;
  m.quantity = quantity;
  std::strcpy(m.booked_at, "2026-12-30 10:00:00");
  // Simply the quantity, not a running stock; these tests do not look at it.
  m.stock_after = quantity;
  return m;
}

// One transaction from stock_begin to the commit. The list is taken by value so that stock_append
// gets movements of its own to work on. A failed ASSERT ends only this helper, not the test.
void book(Journal& journal, std::int32_t shop, std::vector<StockMovement> movements) {
  StockChain chain;
  ASSERT_EQ(stock_begin(journal, shop, chain), 0);
  for (StockMovement& m : movements) ASSERT_EQ(stock_append(journal, chain, m), 0);
  ASSERT_EQ(journal_commit(journal), 0);
}

// Leaves number and snapshot at zero: both are given by count_begin, which writes them back into
// the object.
StockCount count_of(std::int32_t shop, const char* counter) {
  StockCount c{};
  c.shop = shop;
  std::strcpy(c.stichtag, "2026-12-31");
  c.area = static_cast<std::int16_t>(CountArea::goods_group);
  c.area_key = 7;
  std::strcpy(c.counter, counter);
  std::strcpy(c.begun_at, "2026-12-31 08:00:00");
  return c;
}

// Leaves entry_number and as_of at zero, to be filled in by count_add_entry.
StockCountEntry entry_of(std::int32_t shop, std::int32_t number, std::int32_t record,
                         std::int64_t quantity, const char* counter) {
  StockCountEntry e{};
  e.shop = shop;
  e.count_number = number;
  e.record_number = record;
  std::snprintf(e.article_number, sizeof e.article_number, "%04d", static_cast<int>(record));
  e.quantity = quantity;
  std::strcpy(e.counter, counter);
  std::strcpy(e.entered_at, "2026-12-31 09:00:00");
  return e;
}

// Uses EXPECT_EQ because ASSERT_EQ cannot stand in a function that returns a value. The callback
// answers true so that the reading goes on to the next row.
std::vector<StockCount> counts_of(Journal& journal, std::int32_t shop) {
  std::vector<StockCount> out;
  EXPECT_EQ(stock_counts(journal, shop,
                         [&](const StockCount& c) {
                           out.push_back(c);
                           return true;
                         }),
            0);
  return out;
}

}  // namespace

using StockCounts = JournalTest;

TEST_P(StockCounts, ACountKeepsItsSnapshotEntriesAndBookedFigures) {
  ASSERT_EQ(open(journal), 0);
  ASSERT_EQ(count_check_tables(journal), 0);
  // Two movements, so the chain of shop 1 stands at 2 when the count begins, and that becomes its
  // snapshot.
  book(journal, 1, {movement(1, 10000), movement(2, 4000)});
  StockCount first = count_of(1, "Müller"_cp);
  ASSERT_EQ(count_begin(journal, first), 0);
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.snapshot, 2);
  // Counts are numbered for each shop on its own, so this one is number 1 again. Shop 2 has no
  // movements yet, which gives snapshot 0.
  StockCount other_shop = count_of(2, "Kaya");
  ASSERT_EQ(count_begin(journal, other_shop), 0);
  EXPECT_EQ(other_shop.number, 1);
  EXPECT_EQ(other_shop.snapshot, 0);

  // A sale during the count; the entries carry the movement number of their moment.
  book(journal, 1, {movement(1, -3000)});
  // The sale was movement 3, so the entry carries 3 while the snapshot of the count stays at 2.
  StockCountEntry a = entry_of(1, 1, 1, 4000, "Müller"_cp);
  ASSERT_EQ(count_add_entry(journal, a), 0);
  // The same article counted again by someone else becomes a second entry beside the first and
  // does not replace it.
  StockCountEntry b = entry_of(1, 1, 1, 3000, "Kaya");
  ASSERT_EQ(count_add_entry(journal, b), 0);
  EXPECT_EQ(a.entry_number, 1);
  EXPECT_EQ(b.entry_number, 2);
  EXPECT_EQ(a.as_of, 3);
  // Shop 1 has no count 9, so the entry is refused for the state of the count.
  StockCountEntry nowhere = entry_of(1, 9, 1, 1000, "Kaya");
  EXPECT_EQ(count_add_entry(journal, nowhere).code(), journal_error_state);

  std::vector<StockCountEntry> entries;
  ASSERT_EQ(count_entries(journal, 1, 1,
                          [&](const StockCountEntry& e) {
                            entries.push_back(e);
                            return true;
                          }),
            0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(cp437_to_utf8(entries[0].counter), "Müller");
  EXPECT_EQ(entries[1].quantity, 3000);
  EXPECT_STREQ(entries[1].article_number, "0001");

  // The booking: the difference movement, the kept figures and the closing in one transaction.
  StockChain chain;
  ASSERT_EQ(stock_begin(journal, 1, chain), 0);
  // The helper gives kind 2 for a negative quantity; the booking of the count needs its own kind,
  // set on the next line.
  StockMovement difference = movement(2, -500);
  difference.kind = 9;
  ASSERT_EQ(stock_append(journal, chain, difference), 0);
  // In order: shop, count, record, article, book quantity, counted quantity, difference, average
  // and value. 3500 counted against 4000 in the books gives -500, the quantity of the movement
  // just appended.
  StockCountResult kept{1, 1, 2, "0002", 4000, 3500, -500, 1500000, -75};
  ASSERT_EQ(count_keep_result(journal, kept), 0);
  // Book and count agree: 10000 less the sale of 3000 is 7000, and the entries of 4000 and 3000
  // add up to the same. The figures are kept even though there is no movement to book.
  StockCountResult even{1, 1, 1, "0001", 7000, 7000, 0, 1500000, 0};
  ASSERT_EQ(count_keep_result(journal, even), 0);
  ASSERT_EQ(count_close(journal, 1, 1, "2026-12-31 12:00:00"), 0);
  ASSERT_EQ(journal_commit(journal), 0);

  // Booked once only; no entry after it.
  ASSERT_EQ(stock_begin(journal, 1, chain), 0);
  // The refusal comes inside the open transaction, which must then be rolled back before anything
  // else is begun. The time of 12:05 leaves no trace: closed_at is still 12:00 below.
  EXPECT_EQ(count_close(journal, 1, 1, "2026-12-31 12:05:00").code(), journal_error_exists);
  ASSERT_EQ(journal_rollback(journal), 0);
  StockCountEntry late = entry_of(1, 1, 1, 1000, "Kaya");
  EXPECT_EQ(count_add_entry(journal, late).code(), journal_error_state);

  std::vector<StockCount> counts = counts_of(journal, 1);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_TRUE(counts[0].closed);
  EXPECT_STREQ(counts[0].closed_at, "2026-12-31 12:00:00");
  EXPECT_STREQ(counts[0].stichtag, "2026-12-31");
  EXPECT_EQ(counts[0].area, static_cast<std::int16_t>(CountArea::goods_group));
  EXPECT_EQ(counts[0].area_key, 7);
  EXPECT_EQ(counts[0].snapshot, 2);
  // The closing touched only shop 1, although both counts have the number 1.
  EXPECT_FALSE(counts_of(journal, 2).at(0).closed);

  // Later movements leave the kept figures as they were booked.
  book(journal, 1, {movement(2, 9000)});
  // Read in the order of the record numbers: record 1 comes first although its figures were kept
  // second.
  std::vector<StockCountResult> results;
  ASSERT_EQ(count_results(journal, 1, 1,
                          [&](const StockCountResult& r) {
                            results.push_back(r);
                            return true;
                          }),
            0);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].record_number, 1);
  EXPECT_EQ(results[1].book_quantity, 4000);
  EXPECT_EQ(results[1].counted_quantity, 3500);
  EXPECT_EQ(results[1].difference, -500);
  EXPECT_EQ(results[1].average, 1500000);
  EXPECT_EQ(results[1].value, -75);
}

// Puts a row into each of the four tables first, because a change that meets no rows could pass
// without a guard being asked.
TEST_P(StockCounts, TheGuardsRefuseChanges) {
  ASSERT_EQ(open(journal), 0);
  StockCount c = count_of(1, "Kaya");
  ASSERT_EQ(count_begin(journal, c), 0);
  StockCountEntry e = entry_of(1, 1, 1, 1000, "Kaya");
  ASSERT_EQ(count_add_entry(journal, e), 0);
  StockChain chain;
  ASSERT_EQ(stock_begin(journal, 1, chain), 0);
  StockCountResult kept{1, 1, 1, "0001", 0, 1000, 1000, 0, 0};
  ASSERT_EQ(count_keep_result(journal, kept), 0);
  ASSERT_EQ(count_close(journal, 1, 1, "2026-12-31 12:00:00"), 0);
  ASSERT_EQ(journal_commit(journal), 0);
  // The statements have no WHERE and so reach each row there is; a single one let through would
  // show in the counts below.
  for (const char* sql :
       {"UPDATE stock_count SET snapshot = 9", "DELETE FROM stock_count",
        "UPDATE stock_count_entry SET quantity = 1", "DELETE FROM stock_count_entry",
        "UPDATE stock_count_result SET book_quantity = 1", "DELETE FROM stock_count_result",
        "UPDATE stock_count_closed SET closed_at = 'x'", "DELETE FROM stock_count_closed"}) {
    EXPECT_FALSE(raw_execute(sql)) << sql;
  }
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM stock_count_closed"), 1);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM stock_count_entry"), 1);
  // Still the 0 from the beginning, when the shop had no movements, and not the 9 of the refused
  // UPDATE.
  EXPECT_EQ(raw_count("SELECT snapshot FROM stock_count"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, StockCounts,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backend_name);
