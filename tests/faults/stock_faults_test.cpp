// ZEP's writing operations under every fault of the file layer at each of their steps: an error
// (EIO on any change, a full disk on a write, an open refused), the program killed there, or the machine stopping
// there with every outcome the disk may leave. The journal commits before the article file is
// written, so the shop as the next start of ZEP finds it (the extensions brought up to their
// movements) holds the old state or the new one, never a movement twice or stock data that its
// movements do not give; from the old state, doing the operation again gives the new one.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "articles/stock_extension.h"
#include "config/path_settings.h"
#include "journal/journal.h"
#include "journal/stock_counts.h"
#include "tests/articles/article_fixture.h"
#include "tests/support/file_faults.h"
#include "zep/stock_booking.h"
#include "zep/stock_count_booking.h"
#include "zep/stock_settings.h"

using namespace kasse::platform;
using namespace kasse::articles;
using namespace kasse::journal;
using namespace kasse::testing;
using namespace kasse::zep;
using kasse::Result;
using kasse::Status;
using kasse::stock::MovementKind;

namespace {

StockBooking booking(std::int32_t record, const char* number, MovementKind kind,
                     std::int64_t quantity, std::int32_t price, const char* reason) {
  StockBooking b{};
  b.record_number = record;
  std::strcpy(b.article_number, number);
  b.kind = kind;
  b.quantity = quantity;
  b.price = price;
  std::strcpy(b.reason, reason);
  return b;
}

struct Operation {
  const char* name;
  std::function<Status(Journal&)> run;  // with the journal open and the article files closed
  std::function<void(Journal&)> prepare = nullptr;  // after each reset, before the faults
};

struct FaultKind {
  const char* name;
  unsigned steps;
  int error;
  int crash;  // 0 an error, 1 killed, 2 the machine stopped
};
const FaultKind fault_kinds[] = {
    {"error", file_change_steps, EIO, 0},        {"disk-full", file_step_write, ENOSPC, 0},
    {"open-refused", file_step_open, EACCES, 0}, {"killed", file_change_steps, 0, 1},
    {"power-cut", file_change_steps, 0, 2},
};

class StockFaults : public ArticleFilesTest {
 protected:
  void SetUp() override {
    ArticleFilesTest::SetUp();
    std::strcpy(kasse::config::path_settings.data_directory, "C:/DATEN/");
    kasse::config::form_article_paths();
    stock_settings = StockSettings{};
  }

  // The articles, and a journal with one sale of 4711 in it.
  void reset() {
    journal_close(journal);
    close_article_files();
    end_file_faults();
    for (const char* name : {"JOURNAL.DB", "JOURNAL.DB-wal", "JOURNAL.DB-shm"})
      ::unlink((root + "/DATEN/" + name).c_str());
    write_index(index_file({{"1001", 2}, {"4711", 1}}));
    write_data(data_file({{"Seife", 150, '1'}, {"Brot", 275, '2'}}));
    ASSERT_EQ(open_stock_journal(journal), 0);
    JournalReceipt r{};
    r.business_date = {2026, 12, 24};
    std::strcpy(r.day_file, "T_241226.DAT");
    r.generation = 1;
    r.slot = 1;
    r.receipt_number = 1;
    std::strcpy(r.time, "1000");
    r.payment_kind = 1;
    r.text_number = 1;
    r.position_count = 1;
    std::strcpy(r.transferred_at, "2026-12-24 20:00:00");
    JournalPosition p{};
    std::strcpy(p.article_number, "4711");
    std::strcpy(p.description, "Seife");
    p.price = 150;
    p.quantity = 2;
    p.total = 300;
    p.vat_key = '1';
    r.sum = 300;
    ASSERT_EQ(journal_append(journal, r, &p), 0);
  }

  Status run(const Operation& op) {
    Status result = open_stock_articles();
    if (result.ok()) result = op.run(journal);
    close_article_files();
    return result;
  }

  // As the next start of ZEP finds the shop: the extensions brought up to the movements, then
  // every movement and both extensions.
  std::string state() {
    end_file_faults();
    close_article_files();
    std::string out;
    if (Status opened = open_stock_articles(); !opened.ok()) return "articles: " + opened.text();
    Result<long> caught = catch_up_extensions(journal);
    if (!caught.ok()) out += "catch-up: " + caught.status().text() + "\n";
    kasse::Status read = stock_movements(journal, 0, -1, [&](const StockMovement& m, bool) {
      char line[96];
      std::snprintf(line, sizeof line, "movement %lld record %d kind %d quantity %lld after %lld\n",
                    static_cast<long long>(m.sequence), m.record_number, m.kind,
                    static_cast<long long>(m.quantity), static_cast<long long>(m.stock_after));
      out += line;
      return true;
    });
    if (!read.ok()) out += "movements: " + read.text() + "\n";
    read = stock_counts(journal, 0, [&](const StockCount& c) {
      long kept = 0;
      kasse::Status counted = count_results(journal, 0, c.number, [&](const StockCountResult&) {
        ++kept;
        return true;
      });
      out += "count " + std::to_string(c.number) + (c.closed ? " closed" : " open") + " kept " +
             std::to_string(kept) + (counted.ok() ? "" : " " + counted.text()) + "\n";
      return true;
    });
    if (!read.ok()) out += "counts: " + read.text() + "\n";
    for (std::int32_t record : {1, 2}) {
      StockExtension e{};
      if (Status got = read_stock_extension(record, e); !got.ok()) return out + got.text();
      char line[120];
      std::snprintf(line, sizeof line, "record %d: %d stock %d average %lld last %u\n", record,
                    e.present, e.stock, static_cast<long long>(e.average_price), e.last_movement);
      out += line;
    }
    close_article_files();
    return out;
  }

  void reset(const Operation& op) {
    reset();
    if (op.prepare) {
      ASSERT_EQ(open_stock_articles(), 0);
      op.prepare(journal);
      close_article_files();
    }
  }

  void run_table(const Operation& op) {
    SCOPED_TRACE(op.name);
    ScopedFileFaults faults;
    reset(op);
    const std::string old_state = state();
    ASSERT_EQ(run(op), 0);
    const std::string new_state = state();
    ASSERT_NE(old_state, new_state);
    for (const FaultKind& kind : fault_kinds) {
      SCOPED_TRACE(kind.name);
      reset(op);
      fail_file_steps(kind.steps, 0, EIO);
      ASSERT_EQ(run(op), 0);
      const long steps = file_steps_counted();
      ASSERT_GT(steps, 0);
      long tried = 0, held = 0;
      for (long k = 1; k <= steps; ++k) {
        for (long variant = 0, variants = 1; variant < variants; ++variant) {
          SCOPED_TRACE(testing::Message()
                       << "step " << k << " of " << steps << ", outcome " << variant);
          reset(op);
          if (kind.crash == 0)
            fail_file_steps(kind.steps, k, kind.error);
          else
            crash_at_file_step(kind.steps, k, kind.crash == 2, variant);
          Status result = run(op);
          ++tried;
          if (kind.crash == 0) {
            EXPECT_FALSE(result.ok()) << "a failure reported as success";
            EXPECT_FALSE(result.text().empty());
          } else {
            EXPECT_TRUE(file_crash_happened());
            if (variant == 0) variants = power_cut_variants();
            recover_from_crash();
          }
          std::string after = state();
          bool whole = after == old_state || after == new_state;
          EXPECT_TRUE(whole) << "neither the old nor the new state:\n"
                             << after << "\nold:\n"
                             << old_state << "\nnew:\n"
                             << new_state;
          bool again = true;
          if (after == old_state) {
            EXPECT_EQ(run(op), 0);
            again = state() == new_state;
            EXPECT_TRUE(again) << "done again";
          }
          if ((kind.crash != 0 || !result.ok()) && whole && again) ++held;
        }
      }
      std::printf("fault-table: %s %s tried %ld held %ld\n", op.name, kind.name, tried, held);
    }
  }

  Journal journal;
};

TEST_F(StockFaults, GoodsIn) {
  run_table({"zep-goods-in", [](Journal& journal) {
               std::vector<StockMovement> booked;
               return book_movements(journal,
                                     {booking(1, "4711", MovementKind::goods_in, 10000, 120, ""),
                                      booking(2, "1001", MovementKind::goods_in, 3000, 99, "")},
                                     booked);
             }});
}

TEST_F(StockFaults, HandBookedMovement) {
  run_table({"zep-hand-booked-movement", [](Journal& journal) {
               std::vector<StockMovement> booked;
               return book_movements(journal,
                                     {booking(2, "1001", MovementKind::breakage, -1000, 0, "Glas")},
                                     booked);
             }});
}

// "Bestand prüfen" with its rebuild: an extension whose average price its movements do not give
// (changed by hand) written anew from them.
TEST_F(StockFaults, Rebuild) {
  run_table(
      {"zep-rebuild",
       [](Journal& journal) {
         std::vector<StockDifference> differences;
         long checked = 0;
         Status result = compare_extensions(journal, differences, checked);
         if (result.ok() && differences.size() != 1)
           return Status::failure(1, "not the one difference");
         return result.ok() ? rebuild_extensions(differences) : result;
       },
       [](Journal& journal) {
         std::vector<StockMovement> booked;
         ASSERT_EQ(book_movements(journal,
                                  {booking(1, "4711", MovementKind::goods_in, 10000, 120, "")},
                                  booked),
                   0);
         StockExtension e{};
         ASSERT_EQ(read_stock_extension(1, e), 0);
         e.average_price += 5;
         ASSERT_EQ(write_stock_extension(1, e), 0);
       }});
}

TEST_F(StockFaults, SalesTakenOver) {
  run_table({"zep-sales-taken-over", [](Journal& journal) {
               TakeOver result;
               return take_over_sales(journal, result);
             }});
}

// "Inventur buchen": a count begun after a goods in, a sale during it, 4711 counted as the shelf
// holds it after the sale and 1001 (without stock data) counted 3.
TEST_F(StockFaults, CountBooked) {
  run_table(
      {"zep-count-booked",
       [](Journal& journal) {
         StockCount open{};
         Status result = stock_counts(journal, 0, [&](const StockCount& c) {
           open = c;
           return true;
         });
         long differences = 0;
         return result.ok() ? book_count(journal, open, differences) : result;
       },
       [](Journal& journal) {
         std::vector<StockMovement> booked;
         ASSERT_EQ(book_movements(journal,
                                  {booking(1, "4711", MovementKind::goods_in, 10000, 120, "")},
                                  booked),
                   0);
         StockCount c{};
         std::strcpy(c.stichtag, "2026-12-31");
         std::strcpy(c.counter, "Kaya");
         std::strcpy(c.begun_at, "2026-12-31 08:00:00");
         ASSERT_EQ(count_begin(journal, c), 0);
         ASSERT_EQ(book_movements(journal, {booking(1, "4711", MovementKind::sale, -2000, 0, "")},
                                  booked),
                   0);
         for (auto [record, number, quantity] :
              {std::tuple{1, "4711", 7000}, std::tuple{2, "1001", 3000}}) {
           StockCountEntry e{};
           e.count_number = c.number;
           e.record_number = record;
           std::strcpy(e.article_number, number);
           e.quantity = quantity;
           std::strcpy(e.counter, "Kaya");
           std::strcpy(e.entered_at, "2026-12-31 09:00:00");
           ASSERT_EQ(count_add_entry(journal, e), 0);
         }
       }});
}

}  // namespace
