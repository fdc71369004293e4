// ZEP's bookings against real article files and the SQLite journal of the scratch shop: goods in,
// the sales of the journal taken over once, a position whose article is gone kept for later, an
// extension that lags its movements brought up to date, and the check with its rebuild.
#include "zep/stock_booking.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "articles/stock_extension.h"
#include "config/path_settings.h"
#include "journal/journal.h"
#include "stock/movement_kinds.h"
#include "tests/articles/article_fixture.h"
#include "zep/stock_settings.h"

using namespace kasse::articles;
using namespace kasse::journal;
using namespace kasse::zep;
using kasse::Result;
using kasse::Status;
using kasse::stock::MovementKind;

namespace {

class StockBookingTest : public ArticleFilesTest {
 protected:
  void SetUp() override {
    ArticleFilesTest::SetUp();
    std::strcpy(kasse::config::path_settings.data_directory, "C:/DATEN/");
    kasse::config::form_article_paths();
    stock_settings = StockSettings{};
    write_index(index_file({{"1001", 2}, {"4711", 1}}));
    write_data(data_file({{"Seife", 150, '1'}, {"Brot", 275, '2'}}));
    ASSERT_EQ(open_stock_journal(journal), 0);
    ASSERT_EQ(open_stock_articles(), 0);
  }
  void TearDown() override {
    close_article_files();
    journal_close(journal);
    ArticleFilesTest::TearDown();
  }

  StockExtension extension(std::int32_t record) {
    StockExtension e{};
    EXPECT_EQ(read_stock_extension(record, e), 0);
    return e;
  }

  void goods_in(std::int32_t record, const char* number, std::int64_t quantity,
                std::int32_t price) {
    StockBooking b{};
    b.record_number = record;
    std::strcpy(b.article_number, number);
    b.kind = MovementKind::goods_in;
    b.quantity = quantity;
    b.price = price;
    b.supplier = 7;
    std::strcpy(b.document, "LS 1");
    std::vector<StockMovement> booked;
    ASSERT_EQ(book_movements(journal, {b}, booked), 0);
  }

  // A receipt of the journal in slot `slot` with positions (article number, quantity).
  void sell(std::int32_t slot, const std::vector<std::pair<const char*, std::int32_t>>& sold,
            int decimals = 0) {
    JournalReceipt r{};
    r.shop = 0;
    r.business_date = {2026, 12, 24};
    std::strcpy(r.day_file, "T_241226.DAT");
    r.generation = 1;
    r.slot = slot;
    r.receipt_number = slot;
    std::strcpy(r.time, "1000");
    r.payment_kind = 1;
    r.text_number = 1;
    r.quantity_decimals = static_cast<std::int16_t>(decimals);
    r.position_count = static_cast<std::int16_t>(sold.size());
    std::strcpy(r.transferred_at, "2026-12-24 20:00:00");
    std::vector<JournalPosition> positions;
    for (auto [number, quantity] : sold) {
      JournalPosition p{};
      std::strcpy(p.article_number, number);
      std::strcpy(p.description, "x");
      p.price = 100;
      p.quantity = quantity;
      p.total = quantity;
      p.vat_key = '1';
      positions.push_back(p);
      r.sum += p.total;
    }
    ASSERT_EQ(journal_append(journal, r, positions.data()), 0);
  }

  long movement_count() {
    long n = 0;
    EXPECT_EQ(stock_movements(journal, 0, -1,
                              [&](const StockMovement&, bool) {
                                ++n;
                                return true;
                              }),
              0);
    return n;
  }

  Journal journal;
};

TEST_F(StockBookingTest, GoodsInWritesTheExtensionAfterTheMovement) {
  goods_in(1, "4711", 10000, 120);
  goods_in(1, "4711", 10000, 150);
  StockExtension e = extension(1);
  EXPECT_TRUE(e.present);
  EXPECT_EQ(e.stock, 20000);
  EXPECT_EQ(e.average_price, 1350000);
  EXPECT_EQ(e.last_price, 150);
  EXPECT_EQ(e.supplier, 7);
  EXPECT_EQ(e.last_movement, 2u);
  EXPECT_FALSE(extension(2).present);
  // The article part stays as it was.
  ArticleRecord record{};
  ASSERT_EQ(read_article(1, record), 0);
  EXPECT_EQ(record.price, 150);
  EXPECT_EQ(movement_count(), 2);
}

TEST_F(StockBookingTest, SalesAreTakenOverOnceEach) {
  goods_in(1, "4711", 10000, 120);
  sell(1, {{"4711", 2}, {"1001", -1}, {"", 5}, {"9999", 1}});
  sell(5, {{"4711   ", 3}});
  TakeOver first;
  ASSERT_EQ(take_over_sales(journal, first), 0);
  EXPECT_EQ(first.booked, 3);
  EXPECT_EQ(first.already, 0);
  ASSERT_EQ(first.without_article.size(), 1u);
  EXPECT_EQ(first.without_article[0], "T_241226.DAT Bon 1 Pos. 4: 9999");
  EXPECT_EQ(extension(1).stock, 5000);
  EXPECT_EQ(extension(2).stock, 1000);  // the refund: Rücknahme
  std::vector<std::int16_t> kinds;
  ASSERT_EQ(stock_movements(journal, 0, 2,
                            [&](const StockMovement& m, bool) {
                              kinds.push_back(m.kind);
                              EXPECT_STREQ(m.document, "T_241226.DAT/1/1/2");
                              return true;
                            }),
            0);
  EXPECT_EQ(kinds, std::vector<std::int16_t>{static_cast<std::int16_t>(MovementKind::refund)});

  // A repeat changes nothing; the position without article is still kept and named.
  TakeOver again;
  ASSERT_EQ(take_over_sales(journal, again), 0);
  EXPECT_EQ(again.booked, 0);
  EXPECT_EQ(again.already, 3);
  EXPECT_EQ(again.without_article.size(), 1u);
  EXPECT_EQ(movement_count(), 4);
  EXPECT_EQ(extension(1).stock, 5000);

  // Only what came since goes over, with its decimals.
  sell(9, {{"1001", 1250}}, 3);
  TakeOver later;
  ASSERT_EQ(take_over_sales(journal, later), 0);
  EXPECT_EQ(later.booked, 1);
  EXPECT_EQ(extension(2).stock, -250);  // negative stock is allowed
}

// Two take-overs interleaved: a second ZEP books the sales after the first has read what stock
// had seen and before it books them. The first's batch meets the unique key of the positions,
// is taken back and books only what the second left: each sale once, the chain whole.
TEST_F(StockBookingTest, TwoTakeOversInterleavedBookEachSaleOnce) {
  goods_in(1, "4711", 10000, 120);
  sell(1, {{"4711", 2}, {"1001", 1}});
  sell(5, {{"4711", 3}});
  TakeOver second;
  struct Seam {
    ~Seam() { take_over_before_batch = nullptr; }
  } seam;
  take_over_before_batch = [&]() {
    take_over_before_batch = nullptr;
    Journal other;
    ASSERT_EQ(open_stock_journal(other), 0);
    ASSERT_EQ(take_over_sales(other, second), 0);
    journal_close(other);
  };
  TakeOver first;
  ASSERT_EQ(take_over_sales(journal, first), 0);
  EXPECT_EQ(second.booked, 3);
  EXPECT_EQ(first.booked, 0);
  EXPECT_EQ(first.already, 3);
  EXPECT_EQ(movement_count(), 4);
  EXPECT_EQ(extension(1).stock, 5000);
  EXPECT_EQ(extension(2).stock, -1000);
  JournalVerification chain;
  ASSERT_EQ(stock_verify(journal, 0, chain), 0);
  EXPECT_TRUE(chain.intact);
  EXPECT_EQ(chain.receipts, 4);
}

TEST_F(StockBookingTest, AnArticleChangedBetweenSaleAndTakeOver) {
  struct Case {
    const char* what;
    std::function<Status()> change;
    long booked;
    std::size_t without;
  };
  const Case cases[] = {
      {"nothing", [] { return Status(); }, 1, 0},
      {"renumbered",
       [] {
         IndexCursor cursor{};
         std::strcpy(cursor.article_number, "4711");
         if (Status found = find_article(cursor); !found.ok()) return found;
         return renumber_article(cursor, "4712");
       },
       0, 1},
      {"deleted",
       [] {
         IndexCursor cursor{};
         std::strcpy(cursor.article_number, "4711");
         if (Status found = find_article(cursor); !found.ok()) return found;
         return delete_article(cursor);
       },
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    sell(1, {{"4711", 2}});
    ASSERT_EQ(c.change(), 0);
    TakeOver result;
    ASSERT_EQ(take_over_sales(journal, result), 0);
    EXPECT_EQ(result.booked, c.booked);
    EXPECT_EQ(result.without_article.size(), c.without);
    // Kept for later: a take-over after the number is there again books it.
    if (c.without != 0) {
      NewArticle again = new_article("4711", "Seife neu", 150, '1');
      ASSERT_EQ(insert_article_batch(&again, 1), 0);
      TakeOver later;
      ASSERT_EQ(take_over_sales(journal, later), 0);
      EXPECT_EQ(later.booked, 1);
      EXPECT_TRUE(later.without_article.empty());
    }
  }
}

TEST_F(StockBookingTest, AnExtensionThatLagsItsMovementsIsBroughtUpToDate) {
  goods_in(1, "4711", 10000, 120);
  // The commit of a movement, and a stop before its extension was written.
  StockChain chain;
  ASSERT_EQ(stock_begin(journal, 0, chain), 0);
  StockMovement m{};
  m.record_number = 1;
  std::strcpy(m.article_number, "4711");
  m.kind = static_cast<std::int16_t>(MovementKind::goods_in);
  m.quantity = 10000;
  m.unit_price = 200;
  m.stock_after = 20000;
  ASSERT_EQ(stock_append(journal, chain, m), 0);
  ASSERT_EQ(journal_commit(journal), 0);
  EXPECT_EQ(extension(1).stock, 10000);

  Result<long> caught = catch_up_extensions(journal);
  ASSERT_TRUE(caught.ok()) << caught.status().text();
  EXPECT_EQ(caught.value(), 1);
  StockExtension e = extension(1);
  EXPECT_EQ(e.stock, 20000);
  EXPECT_EQ(e.average_price, 1600000);
  EXPECT_EQ(e.last_movement, 2u);
  caught = catch_up_extensions(journal);
  ASSERT_TRUE(caught.ok());
  EXPECT_EQ(caught.value(), 0);
}

TEST_F(StockBookingTest, TheCheckNamesADifferenceAndTheRebuildMendsIt) {
  goods_in(1, "4711", 10000, 120);
  goods_in(2, "1001", 3000, 99);
  std::vector<StockDifference> differences;
  long checked = 0;
  ASSERT_EQ(compare_extensions(journal, differences, checked), 0);
  EXPECT_EQ(checked, 2);
  EXPECT_TRUE(differences.empty());

  StockExtension wrong = extension(1);
  wrong.stock = 99;
  wrong.minimum = 500;
  ASSERT_EQ(write_stock_extension(1, wrong), 0);
  ASSERT_EQ(compare_extensions(journal, differences, checked), 0);
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_STREQ(differences[0].article_number, "4711");
  EXPECT_EQ(differences[0].stored.stock, 99);
  EXPECT_EQ(differences[0].computed.stock, 10000);
  ASSERT_EQ(rebuild_extensions(differences), 0);
  StockExtension mended = extension(1);
  EXPECT_EQ(mended.stock, 10000);
  EXPECT_EQ(mended.minimum, 500);  // the article's own stock data stays
  ASSERT_EQ(compare_extensions(journal, differences, checked), 0);
  EXPECT_TRUE(differences.empty());
}

}  // namespace

namespace {

// An extension whose figures are not those of the movement it names (a write cut in the middle
// of its 40 bytes) is made anew from all of its movements; the article's own data stays.
TEST_F(StockBookingTest, AnExtensionTornBetweenItsFieldsIsMadeAnew) {
  struct Case {
    const char* what;
    std::int32_t stock;
    std::uint32_t last_movement;
  };
  const Case cases[] = {
      {"names the last movement, another stock", 5, 2},
      {"names an earlier movement, another stock", 5, 1},
      {"names a movement that is not its article's", 10000, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    goods_in(1, "4711", 10000, 120);
    goods_in(1, "4711", 10000, 200);
    StockExtension torn = extension(1);
    torn.stock = c.stock;
    torn.last_movement = c.last_movement;
    torn.minimum = 777;
    ASSERT_EQ(write_stock_extension(1, torn), 0);
    Result<long> caught = catch_up_extensions(journal);
    ASSERT_TRUE(caught.ok());
    EXPECT_EQ(caught.value(), 1);
    StockExtension e = extension(1);
    EXPECT_EQ(e.stock, 20000);
    EXPECT_EQ(e.average_price, 1600000);
    EXPECT_EQ(e.last_movement, 2u);
    EXPECT_EQ(e.minimum, 777);
  }
}

}  // namespace
