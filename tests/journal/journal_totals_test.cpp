// The totals of a date range per VAT rate and payment kind, with signs as they stand, and the
// positions of a range in order, as the evaluation and the export read them.
#include <cstring>

#include "tests/journal/journal_fixture.h"
#include "toolkit/text.h"

using namespace kasse::toolkit;
using namespace kasse::journal;

namespace {

struct Line {
  std::int32_t total, discount_share;
  char key;
  std::int16_t rate;
  std::int32_t vat, discount_vat;
};

void add(Journal& journal, std::int32_t shop, const char* day_file, std::int32_t slot,
         std::int16_t payment_kind, const std::vector<Line>& lines) {
  std::vector<JournalPosition> positions;
  JournalReceipt r = test_receipt(shop, day_file, slot, 0, slot, positions);
  r.payment_kind = payment_kind;
  r.position_count = static_cast<std::int16_t>(lines.size());
  for (const Line& l : lines) {
    JournalPosition p{};
    copy_cut(p.article_number, "4711", journal_article_size - 1);
    copy_cut(p.description, "Ware", journal_description_size - 1);
    p.price = l.total;
    p.quantity = 1;
    p.total = l.total;
    p.discount_share = l.discount_share;
    p.vat_key = l.key;
    p.vat_rate = l.rate;
    p.vat = l.vat;
    p.discount_vat = l.discount_vat;
    r.sum += l.total;
    r.discount += l.discount_share;
    positions.push_back(p);
  }
  ASSERT_EQ(journal_append(journal, r, positions.data()), 0);
}

// Three days of shop 1 and one of shop 2: sales with discounts, a receipt without positions, a
// refund keyed with a discount (positive share), a receipt of a payment kind that is neither.
void fill(Journal& journal) {
  ASSERT_EQ(journal_begin(journal), 0);
  add(journal, 1, "T_240326.DAT", 1, 1,
      {{1000, -50, '1', 700, 65, -3}, {2000, -100, '2', 1900, 319, -16}});
  add(journal, 1, "T_240326.DAT", 4, 2, {{500, 0, '0', 0, 0, 0}});
  add(journal, 1, "T_240326.DAT", 6, 1, {{-1000, 50, '1', 700, -65, 3}});
  add(journal, 1, "T_240326.DAT", 8, 1, {});
  add(journal, 1, "T_250326.DAT", 1, 3, {{300, 0, '1', 700, 20, 0}});
  add(journal, 2, "T_240326.DAT", 1, 1, {{4000, 0, '2', 1900, 639, 0}});
  add(journal, 1, "T_260326.DAT", 1, 1, {{7, 0, '1', 700, 0, 0}});
  ASSERT_EQ(journal_commit(journal), 0);
}

JournalRange range(std::int32_t shop, int from_day, int to_day) {
  return JournalRange{shop,
                      {2026, 3, static_cast<std::int16_t>(from_day)},
                      {2026, 3, static_cast<std::int16_t>(to_day)}};
}

struct Rate {
  std::int16_t rate;
  std::int64_t positions, gross, vat, discount, discount_vat;
};

}  // namespace

using JournalTotalsTest = JournalTest;

TEST_P(JournalTotalsTest, PerRateAndPaymentKindOverARange) {
  ASSERT_EQ(open(journal), 0);
  fill(journal);
  struct Case {
    const char* what;
    JournalRange range;
    std::int64_t receipts, positions;
    std::vector<Rate> rates;
    std::int64_t cash, cheque;
  } cases[] = {
      {"shop 1, one day",
       range(1, 24, 24),
       4,
       4,
       {{0, 1, 500, 0, 0, 0}, {700, 2, 0, 0, 0, 0}, {1900, 1, 2000, 319, -100, -16}},
       1900,
       500},
      {"shop 1, two days: the other payment kind counts nowhere",
       range(1, 24, 25),
       5,
       5,
       {{0, 1, 500, 0, 0, 0}, {700, 3, 300, 20, 0, 0}, {1900, 1, 2000, 319, -100, -16}},
       1900,
       500},
      {"every shop, two days",
       range(journal_all_shops, 24, 25),
       6,
       6,
       {{0, 1, 500, 0, 0, 0}, {700, 3, 300, 20, 0, 0}, {1900, 2, 6000, 958, -100, -16}},
       5900,
       500},
      {"shop 2 alone", range(2, 1, 31), 1, 1, {{1900, 1, 4000, 639, 0, 0}}, 4000, 0},
      {"the last day alone", range(journal_all_shops, 26, 26), 1, 1, {{700, 1, 7, 0, 0, 0}}, 7, 0},
      {"a range without receipts", range(journal_all_shops, 27, 31), 0, 0, {}, 0, 0},
      {"from after to", range(journal_all_shops, 26, 24), 0, 0, {}, 0, 0},
      {"a shop without receipts", range(5, 1, 31), 0, 0, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalTotals t;
    ASSERT_EQ(journal_totals(journal, c.range, t), 0);
    EXPECT_EQ(t.receipts, c.receipts);
    EXPECT_EQ(t.positions, c.positions);
    ASSERT_EQ(t.rates.size(), c.rates.size());
    std::int64_t gross = 0, vat = 0, discount = 0, discount_vat = 0;
    for (std::size_t k = 0; k < c.rates.size(); ++k) {
      const JournalRateTotals& r = t.rates[k];
      const Rate& e = c.rates[k];
      EXPECT_EQ(r.vat_rate, e.rate);
      EXPECT_EQ(r.positions, e.positions);
      EXPECT_EQ(r.gross, e.gross);
      EXPECT_EQ(r.vat, e.vat);
      EXPECT_EQ(r.net, e.gross - e.vat);
      EXPECT_EQ(r.discount, e.discount);
      EXPECT_EQ(r.discount_vat, e.discount_vat);
      EXPECT_EQ(r.discount_net, e.discount - e.discount_vat);
      gross += e.gross;
      vat += e.vat;
      discount += e.discount;
      discount_vat += e.discount_vat;
    }
    EXPECT_EQ(t.gross, gross);
    EXPECT_EQ(t.vat, vat);
    EXPECT_EQ(t.net, gross - vat);
    EXPECT_EQ(t.discount, discount);
    EXPECT_EQ(t.discount_vat, discount_vat);
    EXPECT_EQ(t.discount_net, discount - discount_vat);
    EXPECT_EQ(t.cash, c.cash);
    EXPECT_EQ(t.cheque, c.cheque);
  }
}

TEST_P(JournalTotalsTest, PositionsOfARangeByDateShopAndChain) {
  ASSERT_EQ(open(journal), 0);
  fill(journal);
  struct Seen {
    std::int32_t shop;
    std::string day_file;
    std::int32_t slot;
    int number;
    std::int32_t total;
  };
  std::vector<Seen> seen;
  ASSERT_EQ(journal_positions(journal, range(journal_all_shops, 24, 25),
                              [&](const JournalReceipt& r, const JournalPosition& p, int number) {
                                seen.push_back({r.shop, r.day_file, r.slot, number, p.total});
                                return true;
                              }),
            0);
  std::vector<Seen> expected = {
      {1, "T_240326.DAT", 1, 1, 1000}, {1, "T_240326.DAT", 1, 2, 2000},
      {1, "T_240326.DAT", 4, 1, 500},  {1, "T_240326.DAT", 6, 1, -1000},
      {2, "T_240326.DAT", 1, 1, 4000}, {1, "T_250326.DAT", 1, 1, 300},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(seen[k].shop, expected[k].shop) << k;
    EXPECT_EQ(seen[k].day_file, expected[k].day_file) << k;
    EXPECT_EQ(seen[k].slot, expected[k].slot) << k;
    EXPECT_EQ(seen[k].number, expected[k].number) << k;
    EXPECT_EQ(seen[k].total, expected[k].total) << k;
  }
  // The visitor stops the reading; the journal is ready for the next statement at once.
  int calls = 0;
  ASSERT_EQ(journal_positions(journal, range(1, 1, 31),
                              [&](const JournalReceipt&, const JournalPosition&, int) {
                                return ++calls < 2;
                              }),
            0);
  EXPECT_EQ(calls, 2);
  JournalTotals t;
  ASSERT_EQ(journal_totals(journal, range(1, 1, 31), t), 0);
  EXPECT_EQ(t.receipts, 6);
}

INSTANTIATE_TEST_SUITE_P(Backends, JournalTotalsTest,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backend_name);
