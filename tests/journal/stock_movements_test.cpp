// The stock movements in the journal: appended to each shop's own chain and read back as
// written, changes by hand found where they are, the guards, and a sold position booked once.
#include "journal/stock_movements.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/journal/journal_fixture.h"

using namespace kasse::platform;
using namespace kasse::journal;

namespace {

// Only what the caller supplies: shop, sequence and hashes stay zero until stock_append. The
// document carries the quantity, as in "LS -1000", so that a row read back can be told from the
// others.
StockMovement movement(std::int32_t record, std::int64_t quantity, const char* reason = "") {
  StockMovement m{};
  m.record_number = record;
  std::snprintf(m.article_number, sizeof m.article_number, "%04d", static_cast<int>(record));
  m.kind = quantity > 0 ? 1 : 4;
  m.quantity = quantity;
  m.unit_price = quantity > 0 ? 150 : 0;
  // Whole-number division that cuts toward zero: 5000 gives 750, 750 gives 112 and -250 gives -37.
  m.value = quantity * 150 / 1000;
  std::snprintf(m.document, sizeof m.document, "LS %lld", static_cast<long long>(quantity));
  std::strcpy(m.reason, reason);
  std::strcpy(m.booked_at, "2026-12-24 10:00:00");
  m.stock_after = quantity;
  return m;
}

// Names one sold position by shop, day file, generation, slot and position. File and generation
// are the same for all keys here, so the tests tell sales apart by the other three.
StockSaleKey sale_key(std::int32_t shop, std::int32_t slot, std::int16_t position) {
  StockSaleKey key{};
  key.shop = shop;
  std::strcpy(key.day_file, "T_241226.DAT");
  key.generation = 1;
  key.slot = slot;
  key.position = position;
  return key;
}

// Books the movements of one shop in one transaction.
void book(Journal& journal, std::int32_t shop, std::vector<StockMovement> movements) {
  StockChain chain;
  ASSERT_EQ(stock_begin(journal, shop, chain), 0);
  for (StockMovement& m : movements) ASSERT_EQ(stock_append(journal, chain, m), 0);
  ASSERT_EQ(journal_commit(journal), 0);
}

// A record of -1 reads all articles, and journal_all_shops all shops. Each row must also be
// reported as well formed; a failure names its sequence number but does not stop the reading.
std::vector<StockMovement> read_all(Journal& journal, std::int32_t shop, std::int32_t record) {
  std::vector<StockMovement> out;
  EXPECT_EQ(stock_movements(journal, shop, record,
                            [&](const StockMovement& m, bool well_formed) {
                              EXPECT_TRUE(well_formed) << m.sequence;
                              out.push_back(m);
                              return true;
                            }),
            0);
  return out;
}

}  // namespace

using StockMovements = JournalTest;

TEST_P(StockMovements, EachShopHasItsOwnChainReadBackAsWritten) {
  ASSERT_EQ(open(journal), 0);
  ASSERT_EQ(stock_check_tables(journal), 0);
  book(journal, 1, {movement(1, 5000), movement(2, 750)});
  book(journal, 2, {movement(1, 9000)});
  // Booked after shop 2, yet it becomes number 3 of shop 1: each shop counts on its own.
  book(journal, 1, {movement(1, -1000, "Glas zerbrochen: Rücknahme"_cp)});

  std::vector<StockMovement> all = read_all(journal, 1, -1);
  ASSERT_EQ(all.size(), 3u);
  // The first row of a chain has no predecessor and carries a hash of zeros, so the comparison
  // starts with zeros.
  unsigned char previous[journal_hash_size] = {};
  for (std::size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(all[k].shop, 1);
    EXPECT_EQ(all[k].sequence, static_cast<std::int64_t>(k + 1));
    EXPECT_EQ(std::memcmp(all[k].previous_hash, previous, journal_hash_size), 0) << k;
    unsigned char computed[journal_hash_size];
    // Computed from the row as it was read back, so a field that the database stored differently,
    // such as an umlaut in the reason, would show as a wrong hash.
    ASSERT_TRUE(stock_movement_hash(all[k], computed));
    EXPECT_EQ(std::memcmp(all[k].hash, computed, journal_hash_size), 0) << k;
    std::memcpy(previous, all[k].hash, journal_hash_size);
  }
  EXPECT_EQ(all[2].quantity, -1000);
  EXPECT_EQ(all[2].kind, 4);
  EXPECT_STREQ(all[2].document, "LS -1000");
  EXPECT_EQ(cp437_to_utf8(all[2].reason), "Glas zerbrochen: Rücknahme");
  EXPECT_STREQ(all[2].booked_at, "2026-12-24 10:00:00");
  EXPECT_STREQ(all[1].article_number, "0002");
  EXPECT_EQ(all[1].unit_price, 150);

  // Picking one article leaves gaps in the numbers: record 1 has movements 1 and 3, record 2 has
  // the one between.
  std::vector<StockMovement> one = read_all(journal, 1, 1);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0].sequence, 1);
  EXPECT_EQ(one[1].sequence, 3);
  std::vector<StockMovement> other = read_all(journal, 2, -1);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].sequence, 1);
  EXPECT_EQ(read_all(journal, journal_all_shops, -1).size(), 4u);

  std::int64_t last = -1;
  ASSERT_EQ(stock_last_sequence(journal, 1, last), 0);
  EXPECT_EQ(last, 3);
  // A shop without movements is no error and gives 0. The variable still holds 3 from the call
  // before, so the 0 must really have been written.
  ASSERT_EQ(stock_last_sequence(journal, 7, last), 0);
  EXPECT_EQ(last, 0);

  JournalVerification v;
  ASSERT_EQ(stock_verify(journal, journal_all_shops, v), 0);
  EXPECT_TRUE(v.intact);
  // Here the field counts movements: three of shop 1 and one of shop 2. The heads come in the
  // order of the shops.
  EXPECT_EQ(v.receipts, 4);
  ASSERT_EQ(v.heads.size(), 2u);
  EXPECT_EQ(v.heads[0].last_sequence, 3);
  EXPECT_EQ(v.heads[1].last_sequence, 1);
}

TEST_P(StockMovements, HandMadeChangesAreFoundAtTheirPlace) {
  using K = JournalFindingKind;
  const std::string columns =
      "shop, record_number, article_number, movement_kind, quantity, unit_price, movement_value,"
      " document, reason, booked_at, stock_after, previous_hash, row_hash";
  // The copy of a row with another quantity.
  std::string copied_columns = columns;
  // Replaces the first "quantity", eight letters long, with the constant 7, so the SELECT yields 7
  // in that column and the rest from the copied row. The copy keeps the hashes of row 4 and
  // therefore neither follows row 4 nor matches its own fields.
  copied_columns.replace(copied_columns.find("quantity"), 8, "7");
  // Each sql must hold exactly one WHERE followed by a space, because the shop is put in behind it
  // before the statement is run.
  struct Case {
    const char* what;
    std::string sql;
    K kind;
    std::int64_t sequence, count;
  };
  const Case cases[] = {
      {"a quantity changed", "UPDATE stock_movement SET quantity = 1 WHERE sequence_number = 2",
       K::changed, 2, 0},
      {"a reason changed", "UPDATE stock_movement SET reason = 'x' WHERE sequence_number = 3",
       K::changed, 3, 0},
      {"the stock after changed",
       "UPDATE stock_movement SET stock_after = 0 WHERE sequence_number = 1", K::changed, 1, 0},
      {"a movement deleted", "DELETE FROM stock_movement WHERE sequence_number = 2", K::deleted, 2,
       1},
      {"a movement put in at the end",
       "INSERT INTO stock_movement (sequence_number, " + columns + ") SELECT 5, " + copied_columns +
           " FROM stock_movement WHERE sequence_number = 4",
       K::inserted, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closed first, since the tables are then removed and built anew; each case starts from the
    // same five movements.
    journal_close(journal);
    if (GetParam() == Backend::sqlite) {
      std::remove("DATEN/JOURNAL.DB");
      std::remove("DATEN/JOURNAL.DB-wal");
      std::remove("DATEN/JOURNAL.DB-shm");
    } else {
      ASSERT_TRUE(raw_execute("DROP TABLE IF EXISTS stock_sale_taken, stock_movement"));
    }
    ASSERT_EQ(open(journal), 0);
    // Numbers 1 to 3 here and 4 in the next transaction: the chain goes on across commits, and the
    // cases count on 4 being the last.
    book(journal, 1, {movement(1, 5000), movement(2, 750), movement(1, -250, "Schwund")});
    book(journal, 1, {movement(3, 1000)});
    book(journal, 2, {movement(1, 100)});
    auto intruder = raw();
    ASSERT_TRUE(intruder);
    lift_guards(*intruder);
    if (intruder->dialect() == SqlDialect::sqlite) {
      // These two triggers are still in place after lift_guards, for DROP TRIGGER without IF
      // EXISTS would fail otherwise. They would refuse the changes below.
      ASSERT_TRUE(intruder->execute("DROP TRIGGER stock_movement_no_update;"
                                    "DROP TRIGGER stock_movement_no_delete;"));
    }
    std::string sql = c.sql;
    // Six characters lead past "WHERE ", so "WHERE sequence_number = 2" becomes "WHERE shop = 1
    // AND sequence_number = 2". Without the shop, the change to number 1 would also hit shop 2,
    // whose chain must stay intact.
    sql.insert(sql.find("WHERE") + 6, "shop = 1 AND ");
    ASSERT_TRUE(intruder->execute(sql.c_str())) << intruder->error();
    JournalVerification v;
    ASSERT_EQ(stock_verify(journal, 1, v), 0);
    EXPECT_FALSE(v.intact);
    ASSERT_EQ(v.findings.size(), 1u);
    EXPECT_EQ(v.findings[0].kind, c.kind);
    EXPECT_EQ(v.findings[0].shop, 1);
    EXPECT_EQ(v.findings[0].sequence, c.sequence);
    EXPECT_EQ(v.findings[0].count, c.count);
    ASSERT_EQ(stock_verify(journal, 2, v), 0);
    EXPECT_TRUE(v.intact);
  }
}

TEST_P(StockMovements, TheGuardsRefuseChangesAndAMissingOneIsNamed) {
  ASSERT_EQ(open(journal), 0);
  book(journal, 1, {movement(1, 5000)});
  StockChain chain;
  ASSERT_EQ(stock_begin(journal, 1, chain), 0);
  StockMovement sold = movement(1, -1000);
  // Writes a row into both tables, the movement and the sold position, so that each guard below
  // has something to protect.
  ASSERT_EQ(stock_append_sale(journal, chain, sale_key(1, 3, 1), sold), 0);
  ASSERT_EQ(journal_commit(journal), 0);
  for (const char* sql : {"UPDATE stock_movement SET quantity = 1", "DELETE FROM stock_movement",
                          "UPDATE stock_sale_taken SET slot = 4", "DELETE FROM stock_sale_taken"}) {
    std::string error;
    EXPECT_FALSE(raw_execute(sql, &error)) << sql;
  }
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM stock_movement"), 2);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM stock_sale_taken"), 1);
  // SQLite has one trigger for each kind of change, PostgreSQL one for both, so the names differ.
  // The check further down looks only for their common beginning, "stock_sale_taken_".
  ASSERT_TRUE(raw_execute(GetParam() == Backend::sqlite
                              ? "DROP TRIGGER stock_sale_taken_no_delete"
                              : "DROP TRIGGER stock_sale_taken_append_only ON stock_sale_taken"));
  kasse::Status status = stock_check_tables(journal);
  EXPECT_EQ(status.code(), journal_error_schema);
  EXPECT_NE(cp437_to_utf8(status.text()).find("stock_sale_taken_"), std::string::npos);
  // The schema step puts it back.
  ASSERT_EQ(journal_create_schema(journal), 0);
  EXPECT_EQ(stock_check_tables(journal), 0);
}

// The second sale shares the slot with the first and differs only in its position, which is enough
// to make it a sale of its own.
TEST_P(StockMovements, ASoldPositionIsBookedOnceWithItsMovement) {
  ASSERT_EQ(open(journal), 0);
  StockChain chain;
  ASSERT_EQ(stock_begin(journal, 1, chain), 0);
  StockMovement first = movement(1, -1000);
  ASSERT_EQ(stock_append_sale(journal, chain, sale_key(1, 3, 1), first), 0);
  StockMovement second = movement(2, -2000);
  ASSERT_EQ(stock_append_sale(journal, chain, sale_key(1, 3, 2), second), 0);
  ASSERT_EQ(journal_commit(journal), 0);
  // The same position again: refused, and the movement with it is taken back.
  ASSERT_EQ(stock_begin(journal, 1, chain), 0);
  StockMovement again = movement(1, -1000);
  EXPECT_EQ(stock_append_sale(journal, chain, sale_key(1, 3, 1), again).code(),
            journal_error_exists);
  // Ends the transaction in which the sale was refused; without it the next stock_begin would meet
  // one still open.
  ASSERT_EQ(journal_rollback(journal), 0);
  // Another shop's position of the same place is its own.
  ASSERT_EQ(stock_begin(journal, 2, chain), 0);
  StockMovement elsewhere = movement(1, -1000);
  ASSERT_EQ(stock_append_sale(journal, chain, sale_key(2, 3, 1), elsewhere), 0);
  ASSERT_EQ(journal_commit(journal), 0);

  // The refused third attempt left no movement behind.
  EXPECT_EQ(read_all(journal, 1, -1).size(), 2u);
  std::vector<std::string> taken;
  ASSERT_EQ(stock_sales_taken(journal, 1,
                              [&](const StockSaleKey& key) {
                                taken.push_back(std::string(key.day_file) + "/" +
                                                std::to_string(key.generation) + "/" +
                                                std::to_string(key.slot) + "/" +
                                                std::to_string(key.position));
                                return true;
                              }),
            0);
  // The outer parentheses keep the commas in the braces from being read as further arguments of
  // the macro.
  EXPECT_EQ(taken, (std::vector<std::string>{"T_241226.DAT/1/3/1", "T_241226.DAT/1/3/2"}));
  JournalVerification v;
  ASSERT_EQ(stock_verify(journal, journal_all_shops, v), 0);
  EXPECT_TRUE(v.intact);
  // Two movements of shop 1 and one of shop 2; after the rollback the chain of shop 1 has no gap.
  EXPECT_EQ(v.receipts, 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, StockMovements,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backend_name);
