// Failures of the database at every step of an append and of a transfer's transaction: the
// layer reports them, nothing is half written, and a repeat completes. The steps fail on
// command through a connection put between the journal and the real one; on PostgreSQL the
// server also really goes away before a commit.
#include <cstring>

#include "platform/cp437.h"
#include "tests/journal/journal_fixture.h"

using namespace kasse::platform;
using namespace kasse::journal;

namespace {

FailingConnection& wrap(Journal& journal) {
  auto failing = std::make_unique<FailingConnection>(std::move(journal.connection));
  FailingConnection& ref = *failing;
  journal.connection = std::move(failing);
  return ref;
}

}  // namespace

class JournalFailure : public JournalTest {
 protected:
  void each_step_of_a_transaction_fails_wholly(JournalBatch batch);
};

// One receipt in a transaction of its own: every step it takes (begin, the reads and inserts,
// the commit) fails once in turn.
TEST_P(JournalFailure, EachStepOfAnAppendFailsWithoutTrace) {
  ASSERT_EQ(open(journal), 0);
  append_receipts(journal, 1, "T_240326.DAT", 2);
  FailingConnection& failing = wrap(journal);
  std::vector<JournalPosition> positions;
  JournalReceipt dry = test_receipt(1, "T_240326.DAT", 99, 3, 9, positions);
  // Count the steps on a journal of its own kind: the same append into another shop.
  dry.shop = 5;
  failing.arm(0);
  ASSERT_EQ(journal_append(journal, dry, positions.data()), 0);
  const int steps = failing.steps();
  ASSERT_GE(steps, 4);

  for (int step = 1; step <= steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step) + " of " + std::to_string(steps));
    JournalReceipt r = test_receipt(1, "T_240326.DAT", 13 + step, 3, 20 + step, positions);
    failing.arm(step);
    kasse::Status result = journal_append(journal, r, positions.data());
    EXPECT_EQ(result.code(), journal_error_database);
    EXPECT_NE(result.text().find("injected failure"), std::string::npos) << result.text();
    EXPECT_FALSE(journal.in_transaction);
    EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt WHERE shop = 1"), 1 + step);
    EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_position WHERE shop = 1"), 3 * (1 + step));
    // The repeat goes into the chain where the failed one would have gone.
    failing.arm(0);
    ASSERT_EQ(journal_append(journal, r, positions.data()), 0);
    EXPECT_EQ(r.sequence, 2 + step);
  }
  JournalVerification v;
  ASSERT_EQ(journal_verify(journal, journal_all_shops, v), 0);
  EXPECT_TRUE(v.intact);
  EXPECT_EQ(v.receipts, 2 + steps + 1);
}

// A commit that the database carried out but whose answer was lost: the layer reports the
// failure, and the repeated transfer finds the receipt there.
TEST_P(JournalFailure, ALostCommitAnswerIsFoundByTheRepeat) {
  ASSERT_EQ(open(journal), 0);
  FailingConnection& failing = wrap(journal);
  std::vector<JournalPosition> positions;
  JournalReceipt r = test_receipt(1, "T_240326.DAT", 1, 2, 1, positions);
  ASSERT_EQ(journal_begin(journal), 0);
  ASSERT_EQ(journal_append(journal, r, positions.data()), 0);
  failing.arm(1, true);
  EXPECT_EQ(journal_commit(journal).code(), journal_error_database);
  EXPECT_FALSE(journal.in_transaction);
  bool found = false;
  ASSERT_EQ(journal_has_receipt(journal, 1, "T_240326.DAT", 1, 1, found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(journal_append(journal, r, positions.data()).code(), journal_error_exists);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), 1);
}

// Inside a transaction, a receipt whose positions cannot be written is taken back alone, its
// receipt row too: a caller that goes on and commits leaves no receipt without its positions,
// and the next receipt takes the place in the chain.
TEST_P(JournalFailure, AFailedAppendInsideATransactionIsTakenBackAlone) {
  ASSERT_EQ(open(journal), 0);
  FailingConnection& failing = wrap(journal);
  std::vector<JournalPosition> positions;
  ASSERT_EQ(journal_begin(journal), 0);
  JournalReceipt a = test_receipt(1, "T_240326.DAT", 1, 2, 1, positions);
  ASSERT_EQ(journal_append(journal, a, positions.data()), 0);
  // savepoint, receipt row, position rows, release: the position rows fail.
  JournalReceipt b = test_receipt(1, "T_240326.DAT", 4, 2, 2, positions);
  failing.arm(3);
  EXPECT_EQ(journal_append(journal, b, positions.data()).code(), journal_error_database);
  EXPECT_TRUE(journal.in_transaction);
  failing.arm(0);
  JournalReceipt c = test_receipt(1, "T_240326.DAT", 7, 2, 3, positions);
  ASSERT_EQ(journal_append(journal, c, positions.data()), 0);
  EXPECT_EQ(c.sequence, 2);
  ASSERT_EQ(journal_commit(journal), 0);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), 2);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt WHERE slot = 4"), 0);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_position"), 4);
  JournalVerification v;
  ASSERT_EQ(journal_verify(journal, 1, v), 0);
  EXPECT_TRUE(v.intact);
}

// A transfer's transaction of three receipts: each of its steps fails once in turn, with each
// kind of batch (the appends waiting for each answer, or sent without waiting). The transfer
// then rolls back (as the transfer program does on any failure); the journal holds none of the
// three, and the whole transfer repeated holds all of them.
TEST_P(JournalFailure, EachStepOfATransactionFailsWholly) {
  for (JournalBatch batch : {JournalBatch::append_alone, JournalBatch::whole}) {
    SCOPED_TRACE(batch == JournalBatch::whole ? "whole batch" : "appends alone");
    each_step_of_a_transaction_fails_wholly(batch);
    if (HasFatalFailure()) return;
    journal_close(journal);
    ASSERT_TRUE(raw_execute(GetParam() == Backend::sqlite
                                ? "DROP TABLE journal_position; DROP TABLE journal_receipt"
                                : "DROP TABLE journal_position, journal_receipt"));
  }
}

void JournalFailure::each_step_of_a_transaction_fails_wholly(JournalBatch batch) {
  ASSERT_EQ(open(journal), 0);
  append_receipts(journal, 1, "T_230326.DAT", 1);
  FailingConnection& failing = wrap(journal);
  auto transfer = [&](int first_slot) {
    if (kasse::Status begun = journal_begin(journal, batch); !begun.ok()) return begun;
    for (int k = 0; k < 3; ++k) {
      std::vector<JournalPosition> positions;
      JournalReceipt r = test_receipt(1, "T_240326.DAT", first_slot + 4 * k, 4, k, positions);
      if (kasse::Status appended = journal_append(journal, r, positions.data()); !appended.ok()) {
        // The append's failure is the one to see; the rollback ends the transaction either way.
        if (journal.in_transaction) journal_rollback(journal).ignore();
        return appended;
      }
    }
    return journal_commit(journal);
  };
  failing.arm(0);
  ASSERT_EQ(transfer(1000), 0);
  const int steps = failing.steps();
  ASSERT_GE(steps, 8);
  std::int64_t receipts = 4;
  for (int step = 1; step <= steps; ++step) {
    for (bool after : {false, true}) {
      SCOPED_TRACE("step " + std::to_string(step) + (after ? ", answer lost" : ""));
      int first_slot = 2000 + 100 * step + (after ? 50 : 0);
      failing.arm(step, after);
      kasse::Status done = transfer(first_slot);
      EXPECT_FALSE(journal.in_transaction);
      std::int64_t held = raw_count(
          "SELECT COUNT(*) FROM journal_receipt WHERE slot >= " + std::to_string(first_slot) +
          " AND slot < " + std::to_string(first_slot + 12));
      // Only a commit whose answer was lost leaves the receipts in: all three.
      bool commit_lost = after && step == steps;
      EXPECT_FALSE(done.ok());
      EXPECT_EQ(held, commit_lost ? 3 : 0) << done.text();
      EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_position p WHERE NOT EXISTS (SELECT 1"
                          " FROM journal_receipt r WHERE r.shop = p.shop"
                          " AND r.sequence_number = p.sequence_number)"),
                0);
      failing.arm(0);
      if (commit_lost) {
        bool found = false;
        ASSERT_EQ(journal_has_receipt(journal, 1, "T_240326.DAT", 1, first_slot, found), 0);
        EXPECT_TRUE(found);
      } else {
        ASSERT_EQ(transfer(first_slot), 0);
      }
      receipts += 3;
    }
  }
  JournalVerification v;
  ASSERT_EQ(journal_verify(journal, 1, v), 0);
  EXPECT_TRUE(v.intact);
  EXPECT_EQ(v.receipts, receipts);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_position"), 1 * 3 + (receipts - 1) * 4);
}

// The server goes away before the commit (its session ended from outside): the commit fails,
// nothing of the transaction is there, and a new connection transfers it.
using JournalServerFailure = JournalTest;

TEST_P(JournalServerFailure, ServerGoneBeforeTheCommit) {
  ASSERT_EQ(open(journal), 0);
  ASSERT_EQ(journal_begin(journal), 0);
  append_receipts(journal, 1, "T_240326.DAT", 3);
  std::int64_t backend = backend_of(journal);
  ASSERT_GT(backend, 0);
  ASSERT_TRUE(raw_execute("SELECT pg_terminate_backend(" + std::to_string(backend) + ")"));
  kasse::Status committed = journal_commit(journal);
  EXPECT_EQ(committed.code(), journal_error_database);
  EXPECT_FALSE(journal.in_transaction);
  EXPECT_EQ(committed.text().find(conninfo), std::string::npos);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), 0);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_position"), 0);
  // Every further statement on the dead connection fails as well, none as a success.
  bool found = true;
  EXPECT_EQ(journal_has_receipt(journal, 1, "T_240326.DAT", 1, 1, found).code(),
            journal_error_database);
  ASSERT_EQ(open(journal), 0);
  append_receipts(journal, 1, "T_240326.DAT", 3);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), 3);
}

// The same in the middle of a whole batch, with receipts sent after the server went: the
// failure shows at the latest at the commit, and the connection takes nothing more.
TEST_P(JournalServerFailure, ServerGoneInTheMiddleOfAWholeBatch) {
  ASSERT_EQ(open(journal), 0);
  ASSERT_EQ(journal_begin(journal, JournalBatch::whole), 0);
  append_receipts(journal, 1, "T_240326.DAT", 3);
  std::int64_t backend = backend_of(journal);
  ASSERT_GT(backend, 0);
  ASSERT_TRUE(raw_execute("SELECT pg_terminate_backend(" + std::to_string(backend) + ")"));
  kasse::Status result;
  for (int k = 0; k < 3 && result.ok(); ++k) {
    std::vector<JournalPosition> positions;
    JournalReceipt r = test_receipt(1, "T_240326.DAT", 101 + 4 * k, 3, k, positions);
    result = journal_append(journal, r, positions.data());
  }
  if (result.ok()) result = journal_commit(journal);
  EXPECT_EQ(result.code(), journal_error_database);
  EXPECT_FALSE(journal.in_transaction);
  EXPECT_NE(cp437_to_utf8(result.text()).find("Verbindung unterbrochen"), std::string::npos)
      << result.text();
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), 0);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_position"), 0);
  bool found = true;
  EXPECT_EQ(journal_has_receipt(journal, 1, "T_240326.DAT", 1, 1, found).code(),
            journal_error_database);
  ASSERT_EQ(open(journal), 0);
  ASSERT_EQ(journal_begin(journal, JournalBatch::whole), 0);
  append_receipts(journal, 1, "T_240326.DAT", 3);
  ASSERT_EQ(journal_commit(journal), 0);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, JournalFailure,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backend_name);
INSTANTIATE_TEST_SUITE_P(Server, JournalServerFailure, ::testing::Values(Backend::postgres),
                         backend_name);
