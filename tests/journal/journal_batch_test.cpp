// A whole batch: its appends sent without waiting for their answers, the transaction taken back
// whole by any failure among them, and the chain as when each append waits for its answer.
#include <cstring>

#include "platform/cp437.h"
#include "platform/files.h"
#include "tests/journal/journal_fixture.h"

using namespace kasse::platform;
using namespace kasse::journal;

namespace {

// The receipts of a batch: shops 1 and 2 in turn, receipt k with 1 + k % 50 positions.
struct BatchReceipt {
  JournalReceipt receipt;
  std::vector<JournalPosition> positions;
};
std::vector<BatchReceipt> batch_receipts(int count, int first_slot) {
  std::vector<BatchReceipt> batch(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    BatchReceipt& b = batch[static_cast<std::size_t>(k)];
    b.receipt = test_receipt(1 + k % 2, "T_240326.DAT", first_slot + 60 * k, 1 + k % 50, k,
                             b.positions);
  }
  return batch;
}

}  // namespace

using JournalBatchTest = JournalTest;

// A statement in the middle of a whole batch is refused by the database: its receipt row (a
// receipt there already) or its position rows (refused by a check the test puts on the table,
// after the receipt row went in). Whichever call reports it, the transaction is gone and nothing
// of the batch stays, no receipt row without its positions either; the batch repeated without
// the refused receipt goes into the chain where it would have gone.
TEST_P(JournalBatchTest, AFailureInTheMiddleTakesBackTheWholeBatch) {
  struct Case {
    const char* name;
    bool duplicate;                       // the receipt row is refused; else its position rows
    int result;                           // of the call that reports it
    std::int64_t sequence_4, sequence_5;  // of receipts 4 (shop 1) and 5 (shop 2) repeated
  };
  // Shop 1 holds two receipts before; the batch's 0, 2, 4 go into shop 1, its 1, 3, 5 into 2.
  const Case cases[] = {
      {"receipt there already", true, journal_error_exists, 5, 2},
      {"positions refused", false, journal_error_database, 8, 4},
  };
  ASSERT_EQ(open(journal), 0);
  append_receipts(journal, 1, "T_230326.DAT", 2);
  // A price of 13 333 is refused in a position row.
  ASSERT_TRUE(raw_execute(
      GetParam() == Backend::sqlite
          ? "CREATE TRIGGER test_refused_price BEFORE INSERT ON journal_position"
            " WHEN NEW.price = 13333 BEGIN SELECT RAISE(ABORT, 'test_refused_price'); END"
          : "ALTER TABLE journal_position ADD CONSTRAINT test_refused_price"
            " CHECK (price <> 13333)"));
  int first_slot = 1000;
  std::int64_t held = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BatchReceipt> batch = batch_receipts(6, first_slot);
    first_slot += 1000;
    BatchReceipt refused = batch[3];
    if (c.duplicate) {
      // The first receipt of the journal: shop 1, T_230326.DAT, slot 1.
      refused.receipt.shop = 1;
      std::strcpy(refused.receipt.day_file, "T_230326.DAT");
      refused.receipt.business_date = JournalDate{2026, 3, 23};
      refused.receipt.slot = 1;
    } else {
      refused.positions.back().price = 13333;
      refused.positions.back().total = 13333;
      refused.receipt.sum = 0;
      for (const JournalPosition& p : refused.positions) refused.receipt.sum += p.total;
    }
    ASSERT_EQ(journal_begin(journal, JournalBatch::whole), 0);
    kasse::Status result;
    for (int k = 0; k < 6 && result.ok(); ++k) {
      BatchReceipt& b = k == 3 ? refused : batch[static_cast<std::size_t>(k)];
      result = journal_append(journal, b.receipt, b.positions.data());
    }
    if (result.ok()) {
      // Every statement sent: the failure shows at the commit.
      ASSERT_TRUE(journal.in_transaction);
      result = journal_commit(journal);
    }
    EXPECT_EQ(result.code(), c.result) << result.text();
    EXPECT_FALSE(journal.in_transaction);
    if (c.duplicate)
      EXPECT_NE(cp437_to_utf8(result.text()).find("schon im Journal"), std::string::npos)
          << result.text();
    else
      EXPECT_NE(result.text().find("test_refused_price"), std::string::npos) << result.text();
    EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), held);
    EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_position p WHERE NOT EXISTS (SELECT 1"
                        " FROM journal_receipt r WHERE r.shop = p.shop"
                        " AND r.sequence_number = p.sequence_number)"),
              0);

    ASSERT_EQ(journal_begin(journal, JournalBatch::whole), 0);
    for (int k = 0; k < 6; ++k) {
      if (k == 3) continue;
      BatchReceipt& b = batch[static_cast<std::size_t>(k)];
      ASSERT_EQ(journal_append(journal, b.receipt, b.positions.data()), 0);
    }
    ASSERT_EQ(journal_commit(journal), 0);
    held += 5;
    EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), held);
    EXPECT_EQ(batch[4].receipt.sequence, c.sequence_4);
    EXPECT_EQ(batch[5].receipt.sequence, c.sequence_5);
  }
  JournalVerification v;
  ASSERT_EQ(journal_verify(journal, journal_all_shops, v), 0);
  EXPECT_TRUE(v.intact);
  EXPECT_EQ(v.receipts, 2 + 2 * 5);
}

// The same receipts of two shops in turn, with up to 50 positions each, as whole batches into
// PostgreSQL (more than libpq hands on at once, with the chain's ends read between the
// statements sent) and appended one by one into SQLite: the same rows, the same hashes.
using JournalBatchChain = JournalTest;

TEST_P(JournalBatchChain, AsWhenEachAppendWaits) {
  ASSERT_EQ(open(journal), 0);
  ASSERT_TRUE(dos_make_directory("C:/DATEN"));
  Journal single;
  ASSERT_EQ(journal_open_sqlite(single, "C:/DATEN/JOURNAL.DB"), 0);
  ASSERT_EQ(journal_create_schema(single), 0);
  std::vector<BatchReceipt> receipts = batch_receipts(300, 1);
  for (int first = 0; first < 300; first += 150) {
    ASSERT_EQ(journal_begin(journal, JournalBatch::whole), 0);
    for (int k = first; k < first + 150; ++k) {
      BatchReceipt b = receipts[static_cast<std::size_t>(k)];
      ASSERT_EQ(journal_append(journal, b.receipt, b.positions.data()), 0);
      b = receipts[static_cast<std::size_t>(k)];
      ASSERT_EQ(journal_append(single, b.receipt, b.positions.data()), 0);
    }
    ASSERT_EQ(journal_commit(journal), 0);
  }
  for (std::int32_t shop : {1, 2}) {
    SCOPED_TRACE("shop " + std::to_string(shop));
    std::vector<JournalChainRow> piped = chain_of(journal, shop);
    std::vector<JournalChainRow> waited = chain_of(single, shop);
    ASSERT_EQ(piped.size(), 150u);
    ASSERT_EQ(waited.size(), piped.size());
    for (std::size_t k = 0; k < piped.size(); ++k) {
      const JournalReceipt& a = piped[k].receipt;
      const JournalReceipt& b = waited[k].receipt;
      EXPECT_EQ(a.sequence, b.sequence);
      EXPECT_EQ(a.slot, b.slot);
      EXPECT_EQ(std::memcmp(a.previous_hash, b.previous_hash, journal_hash_size), 0) << k;
      EXPECT_EQ(std::memcmp(a.hash, b.hash, journal_hash_size), 0) << k;
      EXPECT_EQ(piped[k].positions.size(), waited[k].positions.size());
    }
  }
  JournalVerification v;
  ASSERT_EQ(journal_verify(journal, journal_all_shops, v), 0);
  EXPECT_TRUE(v.intact);
  EXPECT_EQ(v.receipts, 300);
}

INSTANTIATE_TEST_SUITE_P(Backends, JournalBatchTest,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backend_name);
INSTANTIATE_TEST_SUITE_P(Server, JournalBatchChain, ::testing::Values(Backend::postgres),
                         backend_name);
