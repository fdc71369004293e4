// A count booked against real article files and the scratch shop's journal: a sale between the
// count's start and the counting is no difference, an article first stocked during the count
// starts from 0, the booked figures stay as booked, and a count is booked once.
#include "zep/stock_count_booking.h"

#include <cstring>
#include <vector>

#include "articles/stock_extension.h"
#include "config/path_settings.h"
#include "journal/journal.h"
#include "journal/stock_counts.h"
#include "stock/movement_kinds.h"
#include "tests/articles/article_fixture.h"
#include "zep/stock_booking.h"
#include "zep/stock_settings.h"

using namespace kasse::articles;
using namespace kasse::journal;
using namespace kasse::zep;
using kasse::stock::MovementKind;

namespace {

class CountBookingTest : public ArticleFilesTest {
 protected:
  // Paths are formed and both article files written before anything is opened. The index is in
  // order of article number and names the record beside it: 4711 is record 1, 1001 record 2 and
  // 5000 record 3, and the tests pass these pairs by hand.
  void SetUp() override {
    ArticleFilesTest::SetUp();
    std::strcpy(kasse::config::path_settings.data_directory, "C:/DATEN/");
    kasse::config::form_article_paths();
    stock_settings = StockSettings{};
    write_index(index_file({{"1001", 2}, {"4711", 1}, {"5000", 3}}));
    write_data(data_file({{"Seife", 150, '1'}, {"Brot", 275, '2'}, {"Tee", 390, '1'}}));
    ASSERT_EQ(open_stock_journal(journal), 0);
    ASSERT_EQ(open_stock_articles(), 0);
  }
  // Closes in the reverse order of SetUp, with the base fixture last.
  void TearDown() override {
    close_article_files();
    journal_close(journal);
    ArticleFilesTest::TearDown();
  }

  // Books one movement. The quantity is signed and in thousandths, so a sale of 3 is passed as
  // -3000; the price is in hundredths and may be left out for sales.
  void move(std::int32_t record, const char* number, MovementKind kind, std::int64_t quantity,
            std::int32_t price = 0) {
    StockBooking b{};
    b.record_number = record;
    std::strcpy(b.article_number, number);
    b.kind = kind;
    b.quantity = quantity;
    b.price = price;
    std::strcpy(b.document, "LS 1");
    std::vector<StockMovement> booked;
    ASSERT_EQ(book_movements(journal, {b}, booked), 0);
  }
  // Adds one counted quantity and replaces none: two calls for the same record are summed when the
  // count is evaluated.
  void enter(const StockCount& c, std::int32_t record, const char* number, std::int64_t quantity) {
    StockCountEntry e{};
    e.shop = c.shop;
    e.count_number = c.number;
    e.record_number = record;
    std::strcpy(e.article_number, number);
    e.quantity = quantity;
    std::strcpy(e.counter, "Kaya");
    std::strcpy(e.entered_at, "2026-12-31 09:00:00");
    ASSERT_EQ(count_add_entry(journal, e), 0);
  }
  // Reads the count back from the journal, so that its state, such as closed, is the stored one.
  // The callback keeps overwriting, so the last count reported wins; without any count the result
  // stays zeroed.
  StockCount current() {
    StockCount last{};
    EXPECT_EQ(stock_counts(journal, stock_settings.shop,
                           [&](const StockCount& c) {
                             last = c;
                             return true;
                           }),
              0);
    return last;
  }
  std::int32_t stock_of(std::int32_t record) {
    StockExtension e{};
    EXPECT_EQ(read_stock_extension(record, e), 0);
    return e.stock;
  }

  Journal journal;
};

TEST_F(CountBookingTest, ASaleDuringTheCountIsNoDifferenceAndTheFiguresStay) {
  move(1, "4711", MovementKind::goods_in, 10000, 150);
  move(2, "1001", MovementKind::goods_in, 5000, 200);
  StockCount c{};
  c.shop = stock_settings.shop;
  std::strcpy(c.stichtag, "2026-12-31");
  std::strcpy(c.counter, "Kaya");
  std::strcpy(c.begun_at, "2026-12-31 08:00:00");
  // The number is not set above, yet enter() and count_results() use c.number below: it is
  // count_begin that fills it in.
  ASSERT_EQ(count_begin(journal, c), 0);
  // Sold during the count: 3 of 4711 before its counting; counted 7 (and 4 in two entries of
  // 1001, one short); 5000 first received during the count.
  move(1, "4711", MovementKind::sale, -3000);
  // Record 3 has no movement before count_begin, so its stock at the snapshot is 0 and the receipt
  // alone makes up its book stock of 2000.
  move(3, "5000", MovementKind::goods_in, 2000, 100);
  enter(c, 1, "4711", 7000);
  enter(c, 2, "1001", 3000);
  enter(c, 2, "1001", 1000);
  enter(c, 3, "5000", 2000);
  // A sale after the counting is not compared with it.
  move(2, "1001", MovementKind::sale, -1000);

  std::vector<CountLine> lines;
  ASSERT_EQ(count_lines(journal, current(), lines), 0);
  ASSERT_EQ(lines.size(), 3u);
  // 10000 at the start less the 3000 sold before the counting is 7000, just what was counted.
  EXPECT_EQ(lines[0].figures.book, 7000);
  EXPECT_EQ(lines[0].figures.difference, 0);
  // The sale of 1000 after the counting is left out, so the book stays at 5000. Counted 3000 +
  // 1000 = 4000 gives -1000, which at a price of 200 is worth -200.
  EXPECT_EQ(lines[1].figures.book, 5000);
  EXPECT_EQ(lines[1].figures.counted, 4000);
  EXPECT_EQ(lines[1].figures.difference, -1000);
  EXPECT_EQ(lines[1].figures.value, -200);
  EXPECT_EQ(lines[2].figures.at_snapshot, 0);
  EXPECT_EQ(lines[2].figures.difference, 0);

  long differences = -1;
  ASSERT_EQ(book_count(journal, current(), differences), 0);
  // Lines without a difference get no movement, so only 1001 is booked.
  EXPECT_EQ(differences, 1);
  EXPECT_EQ(stock_of(1), 7000);
  // 5000 - 1000 sold - 1000 difference = 3000. The difference is added to the present stock;
  // setting the stock to the counted 4000 would lose the later sale.
  EXPECT_EQ(stock_of(2), 3000);  // counted 4, then 1 sold
  EXPECT_EQ(stock_of(3), 2000);
  EXPECT_TRUE(current().closed);
  std::vector<StockMovement> last;
  ASSERT_EQ(stock_movements(journal, stock_settings.shop, 2,
                            [&](const StockMovement& m, bool) {
                              last.push_back(m);
                              return true;
                            }),
            0);
  ASSERT_EQ(last.size(), 3u);
  EXPECT_EQ(last[2].kind, static_cast<std::int16_t>(MovementKind::count_difference));
  EXPECT_EQ(last[2].quantity, -1000);
  EXPECT_STREQ(last[2].document, "Inventur 1 vom 31.12.2026");

  // Booked once; later movements leave the kept figures as booked.
  StockCount open_copy = current();
  // With the flag cleared in the copy, the refusal has to come from what the journal holds and not
  // from the caller's struct.
  open_copy.closed = false;
  EXPECT_EQ(book_count(journal, open_copy, differences).code(), journal_error_exists);
  EXPECT_EQ(stock_of(2), 3000);
  // Raises the stock to 12000, so figures worked out afresh from the present stock would no longer
  // match the kept ones below.
  move(2, "1001", MovementKind::goods_in, 9000, 200);
  std::vector<StockCountResult> kept;
  ASSERT_EQ(count_results(journal, c.shop, c.number,
                          [&](const StockCountResult& r) {
                            kept.push_back(r);
                            return true;
                          }),
            0);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[1].book_quantity, 5000);
  EXPECT_EQ(kept[1].counted_quantity, 4000);
  EXPECT_EQ(kept[1].difference, -1000);
  EXPECT_EQ(kept[1].value, -200);
}

}  // namespace
