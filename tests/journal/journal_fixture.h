// The journal's tests run against both databases through one fixture: SQLite in the scratch
// shop's data directory, and a real PostgreSQL server whose connection text KASSE_PG_CONNINFO
// names (scripts/test starts one; without it those cases are skipped). Each PostgreSQL case works
// in a schema of its own, so that cases run side by side.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/sql_connection.h"
#include "tests/support/test_support.h"

enum class Backend { sqlite, postgres };
std::string backend_name(const ::testing::TestParamInfo<Backend>& info);
void PrintTo(Backend backend, std::ostream* out);

// The PostgreSQL server of the tests, or nullptr when none is configured.
const char* test_server_conninfo();

class JournalTest : public kasse::testing::ShopDirectory,
                    public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens `journal` on the case's database (and creates the schema).
  kasse::Status open(kasse::journal::Journal& journal);
  // A second connection of its own, beside the journal, for what an intruder would do by hand.
  std::unique_ptr<kasse::journal::SqlConnection> raw();
  // Runs statements on a raw connection; false with the reason in `error` when one fails.
  bool raw_execute(const std::string& sql, std::string* error = nullptr);
  // Makes the raw connection one that the append-only guards and the foreign keys do not stop
  // (as someone with the database's files or its superuser could).
  void lift_guards(kasse::journal::SqlConnection& connection);
  std::int64_t raw_count(const std::string& sql);

  kasse::journal::Journal journal;
  std::string conninfo;  // PostgreSQL: the case's connection text
  std::string schema;

 private:
  void drop_schema();
};

// A receipt of shop `shop` in day file `day_file` at `slot` with n positions whose values follow
// from `seed`; the positions in `positions`.
kasse::journal::JournalReceipt test_receipt(
    std::int32_t shop, const char* day_file, std::int32_t slot, int n, int seed,
    std::vector<kasse::journal::JournalPosition>& positions);
// Appends `count` receipts of 3 positions to the shop's chain, slots 1, 5, 9, ...
void append_receipts(kasse::journal::Journal& journal, std::int32_t shop, const char* day_file,
                     int count);
// The receipt rows of a shop's chain (or of journal_all_shops) as journal_read_chain reads them.
std::vector<kasse::journal::JournalChainRow> chain_of(kasse::journal::Journal& journal,
                                                      std::int32_t shop);
// The server process of the journal's PostgreSQL connection; 0 when it cannot be read.
std::int64_t backend_of(kasse::journal::Journal& journal);

// A connection that fails on command: the step with number fail_at (1 for the first begin, run,
// send or commit after arming) fails; with `after`, the step is done in the database first and only
// its answer is lost.
class FailingConnection final : public kasse::journal::SqlConnection {
 public:
  explicit FailingConnection(std::unique_ptr<kasse::journal::SqlConnection> inner)
      : inner_(std::move(inner)) {}
  void arm(int fail_at, bool after = false) {
    steps_ = 0;
    fail_at_ = fail_at;
    after_ = after;
  }
  int steps() const { return steps_; }

  kasse::journal::SqlDialect dialect() const override { return inner_->dialect(); }
  bool execute(const char* script) override;
  bool run(int id, const char* sql, const kasse::journal::SqlValue* values, int count,
           const kasse::journal::SqlRowVisitor* each_row) override;
  bool send(int id, const char* sql, const kasse::journal::SqlValue* values, int count) override;
  bool begin() override;
  bool commit() override;
  bool rollback() override;

 private:
  // Counts a step before it is done; true where the armed failure falls.
  bool counted(bool done);
  bool injected();
  template <typename Step>
  bool forward(Step step);

  std::unique_ptr<kasse::journal::SqlConnection> inner_;
  int steps_ = 0;
  int fail_at_ = 0;
  bool after_ = false;
};
