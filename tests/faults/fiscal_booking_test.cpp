// The booking of a receipt with its legal record (FISKAL.DAT, then the day file, then the
// record's outcome) under every fault of the file layer at each of its steps, with every outcome
// a power cut may leave. After each, the next start settles what was in flight, and then: the
// day file is whole; every receipt it holds beyond the old one has a record settled as booked
// with its slot and digest, and every record settled as booked has its receipt there; the numbers
// run 1, 2, ... without a gap; nothing stays in flight. A booking reported as done is in both; one
// reported as failed is in neither (its number, where it was taken, recorded as not booked); and
// booking again books the receipt once.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "fiscal/fiscal_records.h"
#include "register/fiscal_till.h"
#include "tests/faults/shop_state.h"
#include "tests/fiscal/records_fixture.h"
#include "tests/support/file_faults.h"
#include "toolkit/messages.h"

using namespace kasse;
using namespace kasse::daybook;
using namespace kasse::fiscal;
using namespace kasse::platform;
using namespace kasse::testing;

namespace {

struct Verdict {
  bool consistent = false;
  int new_receipts = 0;  // in the day file beyond the old one
  int not_booked = 0;    // numbers taken whose receipt was not booked
  std::string text;
};

class FiscalBooking : public ShopFiles {
 protected:
  void reset() {
    close_day_file().ignore();  // the files are laid out anew
    end_file_faults();
    for (const std::string& name : directory_entries(root + "/DATEN"))
      ::unlink((root + "/DATEN/" + name).c_str());
    write_configuration();
    write_host_file(data_path("T_050391.DAT"), one_receipt_day_file());
    write_host_file(data_path(fiscal_file_name), fiscal_fixture_head() + entnahme_fixture_frame());
    day_file_name("050391");
  }

  // The booking as RUMO does it; ok when the receipt is booked.
  static Status book() {
    FiscalRecords records;
    Status result = records.open("C:/DATEN/");
    if (result.ok()) result = open_day_file(DayFileMode::update);
    if (result.ok()) {
      fill_receipt_positions();
      receipt_header = test_receipt_header();
      // RUMO's own booking; an outcome that could not be written leaves the receipt as the
      // booking said: the next start settles it.
      rumo::FiscalReceipt receipt;
      result = rumo::book_with_record(records, 0, fiscal_start, fiscal_end, receipt);
    }
    close_day_file().ignore();  // the booking's outcome is what counts
    return result;
  }

  // What the next start finds, after it has settled what was in flight.
  Verdict read_back() {
    close_day_file().ignore();  // what the files hold is read afresh
    Verdict v;
    {
      FiscalRecords records;
      Status opened = records.open("C:/DATEN/");
      if (!opened.ok()) {
        v.text = "records refused: " + opened.text();
        return v;
      }
      Result<std::vector<Settlement>> settled = records.settle_at_start();
      if (!settled.ok()) {
        v.text = "not settled: " + settled.status().text();
        return v;
      }
    }
    Result<FiscalLog> log = read_fiscal_log("C:/DATEN/");
    day_file_name("050391");
    if (!log.ok() || !open_day_file(DayFileMode::read_only).ok()) {
      v.text = "unreadable";
      return v;
    }
    bool ok = true;
    std::int32_t expected_number = 0;
    int booked_records = 0;
    for (const Transaction& t : log.value().transactions) {
      ok = ok && t.number == ++expected_number && t.outcome != Outcome::pending &&
           t.outcome != Outcome::undecided;
      if (t.kind != Kind::beleg) continue;
      if (t.outcome == Outcome::not_booked) ++v.not_booked;
      if (t.outcome != Outcome::booked) continue;
      ++booked_records;
      // Its receipt is in the day file at its slot, with its bytes.
      ok = ok && std::strcmp(t.day_file, "T_050391.DAT") == 0 &&
           t.slot + t.position_count <= day_file.header.slot_count && read_receipt(t.slot) == 0 &&
           receipt_digest(receipt_header, &line_table[1]) == t.digest;
    }
    v.new_receipts = day_file.header.receipt_count - 1;
    ok = ok && booked_records == v.new_receipts &&
         day_file.header.slot_count == 2 + 3 * v.new_receipts;
    close_day_file().ignore();  // read only
    v.consistent = ok;
    char line[160];
    std::snprintf(line, sizeof line, "%s, %d new receipt(s), %d number(s) not booked\n%s",
                  ok ? "consistent" : "INCONSISTENT", v.new_receipts, v.not_booked,
                  day_file_state().c_str());
    v.text = line;
    return v;
  }
};

struct FaultKind {
  const char* name;
  unsigned steps;
  int error;
  int crash;  // 0 an error, 1 killed, 2 the machine stopped
};

TEST_F(FiscalBooking, HoldsAtEveryFaultPoint) {
  ScopedFileFaults faults;
  reset();
  Verdict before = read_back();
  ASSERT_TRUE(before.consistent) << before.text;
  ASSERT_EQ(before.new_receipts, 0);
  reset();
  ASSERT_TRUE(book().ok());
  Verdict done = read_back();
  ASSERT_TRUE(done.consistent) << done.text;
  ASSERT_EQ(done.new_receipts, 1);
  ASSERT_EQ(done.not_booked, 0);

  const FaultKind kinds[] = {
      {"error", file_change_steps, EIO, 0},        {"disk-full", file_step_write, ENOSPC, 0},
      {"open-refused", file_step_open, EACCES, 0}, {"killed", file_change_steps, 0, 1},
      {"power-cut", file_change_steps, 0, 2},
  };
  for (const FaultKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    reset();
    fail_file_steps(kind.steps, 0, EIO);
    ASSERT_TRUE(book().ok());
    const long steps = file_steps_counted();
    long tried = 0, held = 0;
    for (long k = 1; k <= steps; ++k) {
      for (long variant = 0, variants = 1; variant < variants; ++variant) {
        SCOPED_TRACE(::testing::Message()
                     << "step " << k << " of " << steps << ", outcome " << variant);
        reset();
        if (kind.crash == 0) {
          fail_file_steps(kind.steps, k, kind.error);
        } else {
          crash_at_file_step(kind.steps, k, kind.crash == 2, variant);
        }
        Status result = book();
        ++tried;
        if (kind.crash != 0) {
          EXPECT_TRUE(file_crash_happened());
          if (variant == 0) variants = power_cut_variants();
          recover_from_crash();
        }
        end_file_faults();
        Verdict after = read_back();
        bool fits = after.consistent && after.not_booked <= 1 &&
                    (result.ok() ? after.new_receipts == 1 && after.not_booked == 0
                                 : kind.crash != 0 || after.new_receipts == 0);
        EXPECT_TRUE(fits) << "result " << result.code() << ": " << after.text;
        // Booked again when it was not, the receipt is there once, with its record.
        bool again = true;
        if (after.new_receipts == 0) {
          EXPECT_TRUE(book().ok());
          Verdict twice = read_back();
          again = twice.consistent && twice.new_receipts == 1 &&
                  twice.not_booked == after.not_booked;
          EXPECT_TRUE(again) << twice.text;
        }
        if (fits && again) ++held;
      }
    }
    std::printf("fault-table: fiscal-booking %s tried %ld held %ld\n", kind.name, tried, held);
  }
}

}  // namespace
