// The transfer of day files into the journal, on SQLite and on PostgreSQL: positions already
// marked, a repeated transfer, refused day files, a failure at every write and commit, the lock
// against RUMO's booking, and two shops in one journal.
#include "transfer/day_transfer.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <unistd.h>

#include "config/path_settings.h"
#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "daybook/day_file.h"
#include "journal/sql_connection.h"
#include "platform/files.h"
#include "tests/support/file_faults.h"
#include "tests/transfer/transfer_fixture.h"
#include "toolkit/messages.h"
#include "transfer/journal_check.h"
#include "transfer/transfer_settings.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::journal;
using namespace kasse::testing;
using namespace kasse::vonrumo;
using kasse::Status;

namespace {

// Three receipts: the first half marked, the second open, the third marked as a whole; three
// of six positions booked before.
std::vector<FixtureReceipt> partly_marked() {
  return {{"0930", 1, 0, {marked(scent), bread}},
          {"1015", 2, -19, {cereal, scent}},
          {"1100", 1, -19, {marked(bread), marked(cereal)}}};
}
std::vector<FixtureReceipt> all_marked() {
  return {{"0930", 1, 0, {marked(scent), marked(bread)}},
          {"1015", 2, -19, {marked(cereal), marked(scent)}},
          {"1100", 1, -19, {marked(bread), marked(cereal)}}};
}
// The same receipts as RUMO books them, no marker set.
std::vector<FixtureReceipt> all_open() {
  return {{"0930", 1, 0, {scent, bread}},
          {"1015", 2, -19, {cereal, scent}},
          {"1100", 1, -19, {bread, cereal}}};
}

using DayTransfer = TransferTest;

// One transfer of a day file: its result's code, its counts, its message and the path it names.
struct TransferRun {
  int result;
  TransferCounts counts;
  std::string message;
  std::string path;
};
TransferRun transfer_one(Journal& journal, const char* name = "T_050391.DAT") {
  TransferRun run{};
  kasse::Status status = transfer_day_file(journal, name, run.counts, nullptr);
  run.result = status.code();
  run.message = status.text();
  run.path = status.path();
  return run;
}

// The journal's receipts of a day of March 1991 as "generation/slot:positions", in chain order.
std::string held_receipts(Journal& journal, std::int16_t day = 5) {
  std::string out;
  JournalRange range{journal_all_shops, {1991, 3, day}, {1991, 3, day}};
  int positions = 0;
  auto end_receipt = [&] {
    if (positions > 0) out += ":" + std::to_string(positions);
    positions = 0;
  };
  EXPECT_EQ(journal_positions(journal, range,
                              [&](const JournalReceipt& r, const JournalPosition&, int number) {
                                if (number == 1) {
                                  end_receipt();
                                  if (!out.empty()) out += " ";
                                  out += std::to_string(r.generation) + "/" +
                                         std::to_string(r.slot);
                                }
                                ++positions;
                                return true;
                              }),
            0);
  end_receipt();
  return out;
}

}  // namespace

TEST_P(DayTransfer, OpenPositionsGoOverOnceAndARepeatDoublesNothing) {
  write_day(fixture_day_file(all_open()));
  Journal journal;
  open(journal);
  TransferRun first = transfer_one(journal);
  ASSERT_EQ(first.result, transfer_ok) << first.message;
  EXPECT_EQ(first.counts.receipts, 3);
  EXPECT_EQ(first.counts.positions, 6);
  EXPECT_EQ(first.counts.files, 1);
  // Every marker 1, the booked count all six positions; nothing else of the file changed.
  std::string after = read_day();
  EXPECT_EQ(escaped(after), escaped(fixture_day_file(all_marked(), 6)));

  JournalTotals totals = day_totals(journal);
  EXPECT_EQ(totals.receipts, 3);
  EXPECT_EQ(totals.positions, 6);
  EXPECT_EQ(totals.gross, 2 * (bread.total + cereal.total + scent.total));
  EXPECT_EQ(totals.discount, 2 * cereal.share);
  EXPECT_EQ(totals.cash, scent.total + 2 * bread.total + cereal.total + cereal.share);
  EXPECT_EQ(totals.cheque, cereal.total + scent.total + cereal.share);

  TransferRun second = transfer_one(journal);
  ASSERT_EQ(second.result, transfer_ok) << second.message;
  EXPECT_EQ(second.counts.receipts, 0);
  EXPECT_EQ(second.counts.positions, 0);
  EXPECT_EQ(escaped(read_day()), escaped(after));
  totals = day_totals(journal);
  EXPECT_EQ(totals.receipts, 3);
  EXPECT_EQ(totals.positions, 6);
}

// Positions marked as transferred that the journal does not hold (a new journal, or another
// one): they are named, their receipts stay as they are and out of the booked count, so that
// RUMO warns before it deletes the file; a transfer told to take them takes their receipts
// whole, and a repeat doubles nothing.
TEST_P(DayTransfer, MarkedPositionsTheJournalLacksAreNamedUntilTakenIn) {
  write_day(fixture_day_file(partly_marked(), 3));
  Journal journal;
  open(journal);
  TransferRun named = transfer_one(journal);
  EXPECT_EQ(named.result, transfer_noticed);
  EXPECT_EQ(named.message,
            "T_050391.DAT: 3 markierte Position(en) fehlen im Journal (übernehmen: /A /N)"_cp);
  EXPECT_EQ(named.counts.unheld, 3);
  EXPECT_EQ(named.counts.receipts, 1);  // the receipt without a marked position
  EXPECT_EQ(named.counts.positions, 2);
  EXPECT_EQ(held_receipts(journal), "1/4:2");
  // The receipts with marked positions untouched; the count covers what the journal holds.
  EXPECT_EQ(escaped(read_day()),
            escaped(fixture_day_file({{"0930", 1, 0, {marked(scent), bread}},
                                      {"1015", 2, -19, {marked(cereal), marked(scent)}},
                                      {"1100", 1, -19, {marked(bread), marked(cereal)}}},
                                     2)));
  // Named again by the next run, nothing more taken.
  TransferRun again = transfer_one(journal);
  EXPECT_EQ(again.result, transfer_noticed);
  EXPECT_EQ(again.counts.unheld, 3);
  EXPECT_EQ(again.counts.receipts, 0);

  TransferCounts counts;
  ASSERT_EQ(transfer_day_file(journal, "T_050391.DAT", counts, nullptr, UnheldMarked::take), 0);
  EXPECT_EQ(counts.receipts, 2);
  EXPECT_EQ(counts.positions, 4);
  EXPECT_EQ(counts.taken, 3);
  EXPECT_EQ(counts.unheld, 0);
  EXPECT_EQ(held_receipts(journal), "1/4:2 1/1:2 1/7:2");
  EXPECT_EQ(escaped(read_day()), escaped(fixture_day_file(all_marked(), 6)));
  JournalTotals totals = day_totals(journal);
  EXPECT_EQ(totals.receipts, 3);
  EXPECT_EQ(totals.positions, 6);
  EXPECT_EQ(totals.gross, 2 * (bread.total + cereal.total + scent.total));

  TransferRun repeat = transfer_one(journal);
  ASSERT_EQ(repeat.result, transfer_ok) << repeat.message;
  EXPECT_EQ(repeat.counts.receipts + repeat.counts.marked_only + repeat.counts.unheld, 0);
  EXPECT_EQ(day_totals(journal).positions, 6);
}

TEST_P(DayTransfer, ReceiptFieldsAndVatGoIntoTheJournal) {
  write_day(fixture_day_file({{"1015", 2, -19, {cereal, scent}}}));
  Journal journal;
  open(journal);
  TransferRun run = transfer_one(journal);
  ASSERT_EQ(run.result, transfer_ok) << run.message;
  std::vector<std::pair<JournalReceipt, JournalPosition>> rows;
  JournalRange range{journal_all_shops, {1991, 3, 5}, {1991, 3, 5}};
  ASSERT_EQ(journal_positions(journal, range,
                              [&](const JournalReceipt& r, const JournalPosition& p, int) {
                                rows.push_back({r, p});
                                return true;
                              }),
            0);
  ASSERT_EQ(rows.size(), 2u);
  const JournalReceipt& r = rows[0].first;
  EXPECT_EQ(r.shop, 0);
  EXPECT_EQ(r.business_date.year, 1991);
  EXPECT_EQ(r.business_date.month, 3);
  EXPECT_EQ(r.business_date.day, 5);
  EXPECT_STREQ(r.day_file, "T_050391.DAT");
  EXPECT_EQ(r.slot, 1);
  EXPECT_EQ(r.receipt_number, 1);
  EXPECT_STREQ(r.time, "1015");
  EXPECT_EQ(r.payment_kind, 2);
  EXPECT_EQ(r.text_number, 1);
  EXPECT_EQ(r.sum, cereal.total + scent.total);
  EXPECT_EQ(r.discount, -19);
  EXPECT_EQ(r.position_count, 2);
  const JournalPosition& p = rows[0].second;
  EXPECT_STREQ(p.article_number, "3003");
  EXPECT_STREQ(p.description, "Müsli"_cp);
  EXPECT_EQ(p.price, 379);
  EXPECT_EQ(p.quantity, 1);
  EXPECT_EQ(p.total, 379);
  EXPECT_EQ(p.discount_share, -19);
  EXPECT_EQ(p.vat_key, '2');
  EXPECT_EQ(p.vat_rate, 700);
  EXPECT_EQ(p.vat, 25);           // 379 x 7 / 107 = 24.79
  EXPECT_EQ(p.discount_vat, -1);  // -19 x 7 / 107 = -1.24
  EXPECT_EQ(rows[1].second.vat_rate, 1400);
  EXPECT_EQ(rows[1].second.vat, 159);  // 1295 x 14 / 114 = 159.04
}

// A refund keyed with a discount: a negative sum, a positive discount and positive shares, kept
// as they stand and added as RUMO's totals add them.
TEST_P(DayTransfer, RefundKeepsItsSigns) {
  FixturePosition refund = {"4711", "Kölnisch Wasser"_cp, 1295, -1, -1295, 65, '1'};
  write_day(fixture_day_file({{"1200", 1, 65, {refund}}}));
  Journal journal;
  open(journal);
  TransferRun run = transfer_one(journal);
  ASSERT_EQ(run.result, transfer_ok) << run.message;
  JournalTotals totals = day_totals(journal);
  EXPECT_EQ(totals.gross, -1295);
  EXPECT_EQ(totals.discount, 65);
  EXPECT_EQ(totals.vat, -159);
  EXPECT_EQ(totals.discount_vat, 8);  // 65 x 14 / 114 = 7.98
  EXPECT_EQ(totals.cash, -1295 + 65);
}

TEST_P(DayTransfer, RefusedDayFilesStayUntouched) {
  std::string good = fixture_day_file(partly_marked(), 3);
  std::vector<FixtureReceipt> receipts = partly_marked();
  auto with = [&](std::size_t offset, const std::string& bytes) {
    std::string file = good;
    file.replace(offset, bytes.size(), bytes);
    return file;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"record length of another format", with(0, le16(64)), "T_050391.DAT", "Satzlänge"_cp},
      {"header cut short", good.substr(0, 20), "T_050391.DAT", "unvollständig"_cp},
      {"last position cut short", good.substr(0, good.size() - 10), "T_050391.DAT", "kürzer"_cp},
      {"one receipt more in the header", with(6, le16(4)), "T_050391.DAT", "weniger Bons"},
      {"one receipt less in the header", with(6, le16(2)), "T_050391.DAT", "mehr Sätze"_cp},
      {"receipt sum not its positions'", with(56 + 2, le32(1)), "T_050391.DAT", "Bonsumme"},
      {"impossible position count", with(56, le16(51)), "T_050391.DAT", "Positionszahl"},
      {"sum total of the header", with(8, fixture_double(99.0)), "T_050391.DAT", "Summen"},
      {"sum total no number", with(8, fixture_double(std::nan(""))), "T_050391.DAT", "Summen"},
      {"discount total no number", with(16, fixture_double(std::nan(""))), "T_050391.DAT",
       "Summen"},
      {"a time with a control byte",
       with(56 + 12, "09\x01"
                     "0"),
       "T_050391.DAT", "vier Ziffern"},
      {"a time of three digits", with(56 + 12, std::string("930\0", 4)), "T_050391.DAT",
       "vier Ziffern"},
      {"a share beyond the receipt's discount", with(2 * 56 + 48, le32(-500)), "T_050391.DAT",
       "Rabattanteile"},
      {"shares against their totals' sign",
       with(2 * 56 + 48, le32(1)).replace(3 * 56 + 48, 4, le32(-1)), "T_050391.DAT",
       "Rabattanteile"},
      {"booked count beyond the markers", with(24, le32(4)), "T_050391.DAT", "gebuchte"},
      {"a name that is no date", good, "T_320391.DAT", "kein Name"},
  };
  Journal journal;
  open(journal);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_day(c.bytes, c.name);
    TransferRun run = transfer_one(journal, c.name);
    EXPECT_EQ(run.result, transfer_refused);
    EXPECT_NE(run.message.find(c.name), std::string::npos) << run.message;
    EXPECT_NE(run.message.find(c.reason), std::string::npos) << run.message;
    EXPECT_EQ(run.path, std::string("C:/DATEN/") + c.name);
    EXPECT_EQ(run.counts.refused, 1);
    EXPECT_EQ(escaped(read_day(c.name)), escaped(c.bytes));
    static_cast<void>(dos_remove_file((std::string("C:/DATEN/") + c.name).c_str()));
  }
  EXPECT_EQ(day_totals(journal).receipts, 0);

  // A day file that is there but cannot be opened is not reported as missing (the first open
  // is that of the installation's identity).
  write_day(good, "T_050391.DAT");
  for (int error : {EACCES, EIO}) {
    SCOPED_TRACE(error);
    TransferRun run = [&] {
      ScopedFileFaults faults;
      fail_file_steps(file_step_open, 2, error);
      return transfer_one(journal, "T_050391.DAT");
    }();
    EXPECT_EQ(run.result, transfer_refused);
    EXPECT_EQ(run.message, "T_050391.DAT: nicht lesbar");
    EXPECT_EQ(run.path, "C:/DATEN/T_050391.DAT");
    EXPECT_EQ(run.counts.refused, 1);
    EXPECT_EQ(escaped(read_day("T_050391.DAT")), escaped(good));
  }
  EXPECT_EQ(day_totals(journal).receipts, 0);
}

// A failure at each read, write and commit: afterwards every position marked by the transfer is
// in the journal and the booked count covers no more than the markers; a repeat completes with
// nothing doubled. The same for a day file made anew after a transferred one under its name,
// which goes over as the second generation however often it is cut off.
TEST_P(DayTransfer, FailureAtEveryStepLeavesJournalAndDayFileAgreeing) {
  struct Case {
    TransferStep step;
    int occurrence;        // the step's n-th call fails
    std::int64_t journal;  // receipts of the file in the journal after the failure
    long markers_set;      // positions marked by the failed run
    long count;            // booked count after it
  };
  // 501 receipts of one open position: two batches, the second of one receipt.
  std::vector<FixtureReceipt> receipts(transfer_batch_receipts + 1,
                                       FixtureReceipt{"0800", 1, 0, {bread}});
  const long n = static_cast<long>(receipts.size());
  const Case cases[] = {
      {TransferStep::journal_read, 1, 0, 0, 0},
      {TransferStep::journal_begin, 1, 0, 0, 0},
      {TransferStep::journal_append, 1, 0, 0, 0},
      {TransferStep::journal_append, 300, 0, 0, 0},
      {TransferStep::journal_commit, 1, 0, 0, 0},
      {TransferStep::marker_write, 1, transfer_batch_receipts, 0, 0},
      {TransferStep::marker_sync, 1, transfer_batch_receipts, transfer_batch_receipts, 0},
      {TransferStep::count_write, 1, transfer_batch_receipts, transfer_batch_receipts, 0},
      {TransferStep::count_sync, 1, transfer_batch_receipts, transfer_batch_receipts,
       transfer_batch_receipts},
      {TransferStep::journal_begin, 2, transfer_batch_receipts, transfer_batch_receipts,
       transfer_batch_receipts},
      {TransferStep::journal_commit, 2, transfer_batch_receipts, transfer_batch_receipts,
       transfer_batch_receipts},
      {TransferStep::marker_write, 2, n, transfer_batch_receipts, transfer_batch_receipts},
      {TransferStep::count_sync, 2, n, n, n},
  };
  std::string original = fixture_day_file(receipts);
  std::vector<FixtureReceipt> done = receipts;
  for (FixtureReceipt& r : done) r.positions[0].booked_marker = 1;
  std::string complete = fixture_day_file(done, n);
  // The file that stood under the name before, transferred and deleted.
  std::string earlier = fixture_day_file({{"0700", 1, 0, {scent}}});
  int index = 0;
  for (bool made_anew : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (made_anew ? "made anew, " : "") << "case " << index);
      // Each case on a journal of its own: a new date, so that the rows do not meet.
      char name[24];
      std::snprintf(name, sizeof name, "T_%02d0391.DAT", ++index);
      Journal journal;
      open(journal);
      const std::int32_t generation = made_anew ? 2 : 1;
      std::string before;
      if (made_anew) {
        write_day(earlier, name);
        ASSERT_EQ(transfer_one(journal, name).result, transfer_ok);
        before = "1/1:1";
      }
      write_day(original, name);
      int calls = 0;
      transfer_fault = [&](TransferStep step) { return step == c.step && ++calls == c.occurrence; };
      TransferRun failed = transfer_one(journal, name);
      EXPECT_EQ(failed.result, transfer_failed);
      EXPECT_NE(failed.message.find(name), std::string::npos) << failed.message;
      transfer_fault = nullptr;

      std::int16_t day = static_cast<std::int16_t>(index);
      // The generation's receipts, one position each, in the slots 1, 3, 5, ...
      auto held = [&](long count) {
        std::string out = before;
        for (long r = 0; r < count; ++r)
          out += (out.empty() ? "" : " ") + std::to_string(generation) + "/" +
                 std::to_string(2 * r + 1) + ":1";
        return out;
      };
      EXPECT_EQ(held_receipts(journal, day), held(static_cast<long>(c.journal)));
      std::string after = read_day(name);
      long markers = 0;
      for (long r = 0; r < n; ++r)
        markers += after[static_cast<std::size_t>((2 * r + 2) * 56 + 54)];
      EXPECT_EQ(markers, c.markers_set);
      EXPECT_LE(markers, c.journal);
      EXPECT_EQ(after.substr(24, 4), le32(c.count));

      TransferRun repeat = transfer_one(journal, name);
      ASSERT_EQ(repeat.result, transfer_ok) << repeat.message;
      EXPECT_EQ(held_receipts(journal, day), held(n));
      EXPECT_EQ(escaped(read_day(name)), escaped(complete));
      TransferRun again = transfer_one(journal, name);
      ASSERT_EQ(again.result, transfer_ok) << again.message;
      EXPECT_EQ(again.counts.receipts + again.counts.marked_only, 0);
      EXPECT_EQ(held_receipts(journal, day), held(n));
    }
}

// A row that the journal's database refuses in the middle of a batch (a check the test puts on
// the position rows), whose appends went without waiting for their answers: the transfer fails
// with the database's reason, the journal holds nothing of the batch and the day file is
// untouched; without the check the repeat takes every receipt once.
TEST_P(DayTransfer, RowRefusedInTheMiddleOfABatchLeavesItUntransferred) {
  Journal journal;
  open(journal);
  std::vector<FixtureReceipt> receipts(transfer_batch_receipts + 1,
                                       FixtureReceipt{"0800", 1, 0, {bread}});
  FixturePosition refused = bread;
  refused.price = 13333;
  refused.quantity = 1;
  refused.total = 13333;
  receipts[250].positions[0] = refused;
  const std::string original = fixture_day_file(receipts);
  write_day(original);
  const bool sqlite = GetParam() == JournalKind::sqlite;
  ASSERT_TRUE(journal.connection->execute(
      sqlite ? "CREATE TRIGGER test_refused_price BEFORE INSERT ON journal_position"
               " WHEN NEW.price = 13333 BEGIN SELECT RAISE(ABORT, 'test_refused_price'); END"
             : "ALTER TABLE journal_position ADD CONSTRAINT test_refused_price"
               " CHECK (price <> 13333)"))
      << journal.connection->error();
  TransferRun failed = transfer_one(journal);
  EXPECT_EQ(failed.result, transfer_failed);
  EXPECT_NE(failed.message.find("test_refused_price"), std::string::npos) << failed.message;
  EXPECT_FALSE(journal.in_transaction);
  EXPECT_EQ(held_receipts(journal), "");
  EXPECT_EQ(escaped(read_day()), escaped(original));

  ASSERT_TRUE(journal.connection->execute(
      sqlite ? "DROP TRIGGER test_refused_price"
             : "ALTER TABLE journal_position DROP CONSTRAINT test_refused_price"))
      << journal.connection->error();
  TransferRun repeat = transfer_one(journal);
  ASSERT_EQ(repeat.result, transfer_ok) << repeat.message;
  EXPECT_EQ(repeat.counts.receipts, static_cast<long>(receipts.size()));
  EXPECT_EQ(day_totals(journal).receipts, static_cast<std::int64_t>(receipts.size()));
  JournalVerification v;
  ASSERT_EQ(journal_verify(journal, journal_all_shops, v), 0);
  EXPECT_TRUE(v.intact);
}

// A batch whose failure cannot be taken back either (its rollback refused, or the server's
// session ended meanwhile): the journal is closed, which takes the transaction back, and the
// message names it after the failure; the journal holds nothing of the batch, the day file is
// untouched, and a repeat on the journal opened anew takes it whole.
TEST_P(DayTransfer, RollbackThatFailsClosesTheJournalAndIsNamed) {
  struct Case {
    const char* what;
    const char* name;
    bool server_gone;   // PostgreSQL: the session ended before the rollback
    const char* named;  // the message begins so
  };
  const Case cases[] = {
      {"the rollback refused", "T_050391.DAT", false,
       "T_050391.DAT: Journal-Fehler; Zurücknehmen fehlgeschlagen: Journal-Fehler"},
      {"the server's session ended", "T_060391.DAT", true,
       "T_060391.DAT: Journal-Fehler; Zurücknehmen fehlgeschlagen: Journal-Fehler: Verbindung "
       "unterbrochen ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.server_gone && connection.empty()) continue;
    write_day(fixture_day_file({{"0930", 1, 0, {scent, bread}}, {"1015", 2, 0, {bread}}}), c.name);
    const std::string original = read_day(c.name);
    Journal journal;
    open(journal);
    transfer_fault = [&](TransferStep step) {
      if (step == TransferStep::journal_rollback) return !c.server_gone;
      if (step != TransferStep::journal_append) return false;
      if (c.server_gone) {
        Journal other;
        EXPECT_EQ(journal_open_postgres(other, connection.c_str()), 0);
        EXPECT_TRUE(other.connection &&
                    other.connection->execute(
                        "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity"
                        " WHERE datname = current_database() AND pid <> pg_backend_pid()"));
      }
      return true;
    };
    TransferRun failed = transfer_one(journal, c.name);
    transfer_fault = nullptr;
    EXPECT_EQ(failed.result, transfer_failed);
    EXPECT_EQ(cp437_to_utf8(failed.message).rfind(c.named, 0), 0u) << cp437_to_utf8(failed.message);
    EXPECT_FALSE(journal.connection);
    EXPECT_EQ(escaped(read_day(c.name)), escaped(original));

    Journal again;
    open(again);
    std::int16_t day = static_cast<std::int16_t>((c.name[2] - '0') * 10 + (c.name[3] - '0'));
    EXPECT_EQ(held_receipts(again, day), "");
    TransferRun repeat = transfer_one(again, c.name);
    ASSERT_EQ(repeat.result, transfer_ok) << repeat.message;
    EXPECT_EQ(held_receipts(again, day), "1/1:2 1/4:1");
  }
}

// A transfer finds a crash between the markers and the count: it writes only the count.
TEST_P(DayTransfer, MarkersWithoutTheirCountGetIt) {
  Journal journal;
  open(journal);
  write_day(fixture_day_file(all_open()));
  ASSERT_EQ(transfer_one(journal).result, transfer_ok);
  write_day(fixture_day_file(all_marked(), 2));
  TransferRun run = transfer_one(journal);
  EXPECT_EQ(run.result, transfer_ok) << run.message;
  EXPECT_EQ(run.counts.receipts + run.counts.positions + run.counts.marked_only, 0);
  EXPECT_EQ(escaped(read_day()), escaped(fixture_day_file(all_marked(), 6)));
}

// RUMO deleted the day file after its transfer and a sale of the same day made it anew: its
// receipts stand in the slots of the transferred ones. They go over as the next generation of the
// day file, which the day's totals add to the first; a repeat doubles nothing, and the check of
// the journal finds it and the file agreeing. A copy of an earlier file brought back is that
// generation again: only its markers are set.
TEST_P(DayTransfer, DayFileMadeAnewGoesOverAsItsNextGeneration) {
  Journal journal;
  open(journal);
  std::string first = fixture_day_file({{"0930", 1, 0, {scent, bread}}});
  write_day(first);
  ASSERT_EQ(transfer_one(journal).result, transfer_ok);
  EXPECT_EQ(held_receipts(journal), "1/1:2");

  std::string again = fixture_day_file({{"1400", 1, 0, {bread}}, {"1500", 2, -19, {cereal}}});
  write_day(again);
  TransferRun second = transfer_one(journal);
  ASSERT_EQ(second.result, transfer_ok) << second.message;
  EXPECT_EQ(second.counts.receipts, 2);
  EXPECT_EQ(second.counts.positions, 2);
  EXPECT_EQ(second.counts.marked_only, 0);
  EXPECT_EQ(held_receipts(journal), "1/1:2 2/1:1 2/3:1");
  std::string again_done = fixture_day_file({{"1400", 1, 0, {marked(bread)}},
                                             {"1500", 2, -19, {marked(cereal)}}},
                                            2);
  EXPECT_EQ(escaped(read_day()), escaped(again_done));
  JournalTotals totals = day_totals(journal);
  EXPECT_EQ(totals.receipts, 3);
  EXPECT_EQ(totals.positions, 4);
  EXPECT_EQ(totals.gross, scent.total + 2 * bread.total + cereal.total);
  EXPECT_EQ(totals.discount, cereal.share);
  EXPECT_EQ(totals.cash, scent.total + 2 * bread.total);
  EXPECT_EQ(totals.cheque, cereal.total + cereal.share);

  // The new file transferred again, and again after a sale more: nothing doubled.
  TransferRun repeat = transfer_one(journal);
  ASSERT_EQ(repeat.result, transfer_ok) << repeat.message;
  EXPECT_EQ(repeat.counts.receipts + repeat.counts.marked_only, 0);
  EXPECT_EQ(escaped(read_day()), escaped(again_done));
  std::string grown = fixture_day_file({{"1400", 1, 0, {marked(bread)}},
                                        {"1500", 2, -19, {marked(cereal)}},
                                        {"1600", 1, 0, {scent}}},
                                       2);
  write_day(grown);
  TransferRun more = transfer_one(journal);
  ASSERT_EQ(more.result, transfer_ok) << more.message;
  EXPECT_EQ(more.counts.receipts, 1);
  EXPECT_EQ(held_receipts(journal), "1/1:2 2/1:1 2/3:1 2/5:1");

  CheckSummary summary;
  std::vector<std::string> lines;
  ASSERT_EQ(check_journal(
                journal, [&](const char* line) { lines.push_back(line); }, summary),
            0);
  EXPECT_FALSE(check_failed(summary)) << ::testing::PrintToString(lines);
  EXPECT_EQ(summary.day_files, 1);
  EXPECT_EQ(summary.receipts, 4);

  // The first file brought back as it was before its markers: only the markers are set, and it
  // is named as older than the journal.
  write_day(first);
  TransferRun restored = transfer_one(journal);
  EXPECT_EQ(restored.result, transfer_noticed) << restored.message;
  EXPECT_EQ(restored.message,
            "T_050391.DAT: älter als das Journal (Generation 1, im Journal schon 2)"_cp);
  EXPECT_EQ(restored.counts.marked_only, 1);
  EXPECT_EQ(restored.counts.receipts, 0);
  EXPECT_EQ(held_receipts(journal), "1/1:2 2/1:1 2/3:1 2/5:1");

  // Made anew a second time, with fewer receipts than either before: the third generation.
  write_day(fixture_day_file({{"1700", 1, 0, {bread}}}));
  TransferRun third = transfer_one(journal);
  ASSERT_EQ(third.result, transfer_ok) << third.message;
  EXPECT_EQ(held_receipts(journal), "1/1:2 2/1:1 2/3:1 2/5:1 3/1:1");
  EXPECT_EQ(day_totals(journal).receipts, 5);
}

// Which generation a day file is does not hang on its markers: the new file whose transfer was
// cut off after the journal's commit, before a marker reached it, is still the generation that
// the journal holds, and a file that differs from it in one field of one receipt is not.
TEST_P(DayTransfer, GenerationFollowsTheReceiptsTheJournalHolds) {
  Journal journal;
  open(journal);
  std::vector<FixtureReceipt> receipts = {{"0930", 1, 0, {scent, bread}}, {"1015", 2, 0, {bread}}};
  write_day(fixture_day_file(receipts));
  ASSERT_EQ(transfer_one(journal).result, transfer_ok);
  struct Case {
    const char* what;
    std::vector<FixtureReceipt> file;
    const char* held;  // the journal's receipts after the transfer of the file
    int result = transfer_ok;
  };
  auto with = [&](auto change) {
    std::vector<FixtureReceipt> file = receipts;
    change(file);
    return file;
  };
  const Case cases[] = {
      {"the same file, no marker set", receipts, "1/1:2 1/4:1"},
      {"the same file grown by a receipt", with([](auto& f) {
         f.push_back({"1100", 1, -19, {cereal}});
       }),
       "1/1:2 1/4:1 1/6:1"},
      {"another time of the first receipt", with([](auto& f) { f[0].time = "0931"; }),
       "1/1:2 1/4:1 2/1:2 2/4:1"},
      {"another payment kind of the last receipt", with([](auto& f) { f[1].payment_kind = 1; }),
       "1/1:2 1/4:1 2/1:2 2/4:1"},
      {"another quantity of one position", with([](auto& f) { f[0].positions[1].quantity = 2; }),
       "1/1:2 1/4:1 2/1:2 2/4:1"},
      // A copy of an earlier state of the file: the generation, named as older.
      {"the first receipt alone", with([](auto& f) { f.pop_back(); }), "1/1:2 1/4:1",
       transfer_noticed},
      {"the first receipt alone at another time", with([](auto& f) {
         f.pop_back();
         f[0].time = "1200";
       }),
       "1/1:2 1/4:1 2/1:2"},
      {"no receipt", {}, "1/1:2 1/4:1"},
  };
  int day = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case on a day of its own, its first generation the receipts above.
    char name[24];
    std::snprintf(name, sizeof name, "T_%02d0391.DAT", ++day);
    write_day(fixture_day_file(receipts), name);
    ASSERT_EQ(transfer_one(journal, name).result, transfer_ok);
    write_day(fixture_day_file(c.file), name);
    TransferRun run = transfer_one(journal, name);
    ASSERT_EQ(run.result, c.result) << run.message;
    EXPECT_EQ(run.counts.older, c.result == transfer_noticed ? 1 : 0);
    EXPECT_EQ(held_receipts(journal, static_cast<std::int16_t>(day)), c.held);
  }
}

// A copy of the day file brought back from before its last transfers (a backup restored) is the
// generation it was, whatever it lacks: its receipts do not go into the journal again. The
// transfer and the check name it as older than the journal; its own figures agree.
TEST_P(DayTransfer, CopyBroughtBackIsItsGenerationAndNamedOlder) {
  Journal journal;
  open(journal);
  std::vector<FixtureReceipt> morning = {{"0930", 1, 0, {scent, bread}}};
  write_day(fixture_day_file(morning));
  ASSERT_EQ(transfer_one(journal).result, transfer_ok);
  write_day(fixture_day_file({{"0930", 1, 0, {marked(scent), marked(bread)}},
                              {"1015", 2, 0, {bread}},
                              {"1500", 2, -19, {cereal}}},
                             2));
  ASSERT_EQ(transfer_one(journal).result, transfer_ok);
  EXPECT_EQ(held_receipts(journal), "1/1:2 1/4:1 1/6:1");

  write_day(fixture_day_file(morning));
  TransferRun restored = transfer_one(journal);
  EXPECT_EQ(restored.result, transfer_noticed);
  EXPECT_EQ(restored.message,
            "T_050391.DAT: älter als das Journal (ihr fehlen 2 Bon(s) der Generation 1)"_cp);
  EXPECT_EQ(restored.counts.older, 1);
  EXPECT_EQ(restored.counts.receipts, 0);
  EXPECT_EQ(restored.counts.marked_only, 1);
  EXPECT_EQ(held_receipts(journal), "1/1:2 1/4:1 1/6:1");
  EXPECT_EQ(day_totals(journal).receipts, 3);
  EXPECT_EQ(escaped(read_day()),
            escaped(fixture_day_file({{"0930", 1, 0, {marked(scent), marked(bread)}}}, 2)));

  CheckSummary summary;
  std::vector<std::string> lines;
  ASSERT_EQ(check_journal(
                journal, [&](const char* line) { lines.push_back(line); }, summary),
            0);
  EXPECT_TRUE(check_failed(summary));
  // The finding, the verdict, the head of the shop's chain and the sums.
  ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0],
            "T_050391.DAT: älter als das Journal (ihr fehlen 2 Bon(s) der Generation 1)"_cp);
  EXPECT_EQ(lines[2].rfind("Kette 0/", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "Summen: 1 von 1 Tages-Datei(en) weichen vom Journal ab");
}

// A copy of a deleted day file brought back after a file made anew under its name went over:
// it is the earlier generation, whole, and older than the journal.
TEST_P(DayTransfer, EarlierGenerationBroughtBackIsNamedOlder) {
  Journal journal;
  open(journal);
  std::vector<FixtureReceipt> first = {{"0930", 1, 0, {scent, bread}}};
  write_day(fixture_day_file(first));
  ASSERT_EQ(transfer_one(journal).result, transfer_ok);
  write_day(fixture_day_file({{"1700", 1, 0, {bread}}}));  // deleted in RUMO, a sale made anew
  ASSERT_EQ(transfer_one(journal).result, transfer_ok);
  EXPECT_EQ(held_receipts(journal), "1/1:2 2/1:1");

  write_day(fixture_day_file({{"0930", 1, 0, {marked(scent), marked(bread)}}}, 2));
  TransferRun restored = transfer_one(journal);
  EXPECT_EQ(restored.result, transfer_noticed);
  EXPECT_EQ(restored.message,
            "T_050391.DAT: älter als das Journal (Generation 1, im Journal schon 2)"_cp);
  EXPECT_EQ(restored.counts.older, 1);
  EXPECT_EQ(restored.counts.receipts, 0);
  EXPECT_EQ(held_receipts(journal), "1/1:2 2/1:1");

  CheckSummary summary;
  std::vector<std::string> lines;
  ASSERT_EQ(check_journal(
                journal, [&](const char* line) { lines.push_back(line); }, summary),
            0);
  EXPECT_TRUE(check_failed(summary));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "T_050391.DAT: älter als das Journal (Generation 1, im Journal schon 2)"_cp);
}

TEST_P(DayTransfer, EveryDayFileOfTheDataDirectory) {
  write_day(fixture_day_file({{"0930", 1, 0, {bread}}, {"1015", 2, -19, {cereal, scent}}}),
            "T_050391.DAT");
  write_day(fixture_day_file({{"0800", 1, 0, {bread}}}), "T_060391.DAT");
  write_day(std::string("kein Tag"), "T_070391.DAT");  // refused, the others go over
  write_host_file(data("NOTIZ.TXT"), "x");
  Journal journal;
  open(journal);
  TransferCounts counts;
  std::vector<std::string> refusals;
  kasse::Status result = transfer_all_day_files(journal, counts, nullptr, [&](const char* text) {
    refusals.push_back(text);
  });
  EXPECT_EQ(result.code(), transfer_refused);
  EXPECT_EQ(counts.files, 2);
  EXPECT_EQ(counts.refused, 1);
  EXPECT_EQ(counts.receipts, 3);
  EXPECT_EQ(counts.positions, 4);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].rfind("T_070391.DAT", 0), 0u) << refusals[0];

  // A data directory that is not there stops the run with its name.
  std::strcpy(path_settings.data_directory, "C:/FEHLT/");
  TransferCounts none;
  result = transfer_all_day_files(journal, none, nullptr, nullptr);
  EXPECT_EQ(result.code(), transfer_failed);
  EXPECT_EQ(result.text(), "C:/FEHLT/: Verzeichnis nicht vorhanden");
  EXPECT_EQ(result.path(), "C:/FEHLT/");
  EXPECT_EQ(none.files + none.refused, 0);

  // One that is there but cannot be read (no permission, a failing device) stops it as well:
  // it is not a day without sales, and its day files stay as they are.
  std::strcpy(path_settings.data_directory, "C:/DATEN/");
  write_day(fixture_day_file({{"0900", 1, 0, {bread}}}), "T_080391.DAT");
  std::string waiting = read_day("T_080391.DAT");
  for (int error : {EACCES, EIO}) {
    SCOPED_TRACE(error);
    TransferCounts unread;
    {
      ScopedFileFaults faults;
      fail_file_steps(file_step_open, 1, error);
      result = transfer_all_day_files(journal, unread, nullptr, nullptr);
      EXPECT_EQ(result.code(), transfer_failed);
    }
    EXPECT_EQ(result.text(), "C:/DATEN/: Verzeichnis nicht lesbar");
    EXPECT_EQ(unread.files + unread.refused, 0);
    EXPECT_EQ(escaped(read_day("T_080391.DAT")), escaped(waiting));
  }
}

// The transfer waits while another writer holds the day file, and RUMO's booking keeps the
// booked count that the transfer wrote meanwhile.
TEST_P(DayTransfer, LockedDayFileIsWaitedForAndRumoKeepsTheCount) {
  write_day(fixture_day_file(all_open()));
  Journal journal;
  open(journal);
  DosFile holder;
  ASSERT_TRUE(holder.open("C:/DATEN/T_050391.DAT", FileMode::update_binary));
  ASSERT_TRUE(holder.lock_exclusive(false));
  TransferRun run{};
  std::thread transfer([&] { run = transfer_one(journal); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(read_day(), fixture_day_file(all_open()));  // not yet
  static_cast<void>(holder.close());
  transfer.join();
  ASSERT_EQ(run.result, transfer_ok) << run.message;

  // RUMO had the file open before the transfer, its header in memory with the old count.
  day_file_name("050391");
  ASSERT_EQ(open_day_file(DayFileMode::update), 0);
  day_file.header.booked_count = 3;
  ReceiptHeader header{1, bread.total, 0, 0, "1300", 1, 1};
  LineRecord line{};
  std::strcpy(line.article_number, "1002");
  line.total = bread.total;
  line.quantity = 3;
  line.price = 35;
  line.vat_key = '2';
  ASSERT_EQ(book_receipt(header, &line), 0);
  close_day_file().ignore();
  std::string after = read_day();
  EXPECT_EQ(after.substr(24, 4), le32(6));
  EXPECT_EQ(after.substr(2, 4), le32(11));
}

// RUMO books while the journal works on the day file (between the transfer's reading of the
// file and its markers): the booking does not wait, and the markers written afterwards leave
// the new receipt and the counts of the header as the booking wrote them; the next transfer
// takes the new receipt. A file changed in place meanwhile gets no markers.
TEST_P(DayTransfer, FileCountingBillionsOfSlotsIsRefusedWithoutReadingThemAll) {
  // A sparse file as long as a slot count of nearly 2^31 says (120 GB), with one receipt: it is
  // refused for its slots beyond the receipts, with no more of it read than they can fill.
  const std::int32_t slots = INT32_MAX - 1;
  std::string file = fixture_day_file({{"0930", 1, 0, {scent}}});
  file.replace(2, 4, le32(slots));
  write_day(file);
  if (::truncate(data("T_050391.DAT").c_str(), (static_cast<off_t>(slots) + 1) * 56) != 0)
    GTEST_SKIP() << "no sparse file of that size here";
  Journal journal;
  open(journal);
  TransferRun run = transfer_one(journal, "T_050391.DAT");
  ::unlink(data("T_050391.DAT").c_str());
  EXPECT_EQ(run.result, transfer_refused);
  EXPECT_EQ(run.message, "T_050391.DAT: mehr Sätze, als die Bons belegen"_cp);
  EXPECT_EQ(day_totals(journal).receipts, 0);
}

TEST_P(DayTransfer, BookingBetweenImageReadAndMarkersIsKept) {
  write_day(fixture_day_file(all_open(), 0));
  Journal journal;
  open(journal);
  bool tried = false;
  Status booked;
  transfer_fault = [&](TransferStep step) {
    if (step != TransferStep::journal_commit || tried) return false;
    tried = true;
    day_file_name("050391");
    booked = open_day_file(DayFileMode::update);
    ReceiptHeader header{1, bread.total, 0, 0, "1300", 1, 1};
    LineRecord line{};
    std::strcpy(line.article_number, bread.article);
    std::strcpy(line.description, bread.description);
    line.price = bread.price;
    line.quantity = bread.quantity;
    line.total = bread.total;
    line.vat_key = bread.vat_key;
    if (booked == 0) booked = book_receipt(header, &line);
    close_day_file().ignore();
    return false;
  };
  TransferRun run = transfer_one(journal);
  transfer_fault = nullptr;
  ASSERT_TRUE(tried);
  ASSERT_EQ(booked, 0);
  ASSERT_EQ(run.result, transfer_ok) << run.message;
  std::vector<FixtureReceipt> after = all_marked();
  after.push_back({"1300", 1, 0, {bread}});
  std::string want = fixture_day_file(after, 6);
  std::string have = read_day();
  ASSERT_EQ(have.size(), want.size());
  EXPECT_EQ(escaped(have.substr(56)), escaped(want.substr(56)));  // every slot
  // Record length, slot and receipt counts as booked, the booked count of the transfer.
  EXPECT_EQ(escaped(have.substr(0, 8) + have.substr(24, 4)),
            escaped(want.substr(0, 8) + want.substr(24, 4)));
  TransferRun next = transfer_one(journal);
  ASSERT_EQ(next.result, transfer_ok) << next.message;
  EXPECT_EQ(next.counts.receipts, 1);
  EXPECT_EQ(held_receipts(journal), "1/1:2 1/4:2 1/7:2 1/10:1");
  EXPECT_EQ(read_day().substr(24, 4), le32(7));

  // A position changed in place meanwhile (by hand, say): its markers would vouch for what the
  // journal does not hold.
  write_day(fixture_day_file(all_open(), 0), "T_060391.DAT");
  transfer_fault = [&](TransferStep step) {
    if (step == TransferStep::journal_commit)
      write_day(fixture_day_file({{"0930", 1, 0, {scent, cereal}},
                                  {"1015", 2, -19, {cereal, scent}},
                                  {"1100", 1, -19, {bread, cereal}}},
                                 0),
                "T_060391.DAT");
    return false;
  };
  TransferRun changed = transfer_one(journal, "T_060391.DAT");
  transfer_fault = nullptr;
  EXPECT_EQ(changed.result, transfer_failed);
  EXPECT_EQ(changed.message,
            "T_060391.DAT: während der Übertragung verändert: Buchungsmarken nicht gesetzt"_cp);
  EXPECT_EQ(read_day("T_060391.DAT").substr(24, 4), le32(0));
}

// MWST.SYS changed to 16 % for key 1 and to two quantity decimals at 10:00:30 of the day, before
// the transfer: each receipt goes over with the values of its time, the one of the change's
// minute with a warning; a damaged MWST.HIS gives the values of now, with a warning.
TEST_P(DayTransfer, EachReceiptGoesOverWithTheRatesOfItsTime) {
  auto values = [](int decimals, int key1) {
    char text[80];
    std::snprintf(text, sizeof text, "%2d%6d%6d%6d%6d%6d%6d%6d%6d%6d%6d", decimals, 0, key1, 700, 0,
                  0, 0, 0, 0, 0, 0);
    return std::string(text);
  };
  const std::string history = "1991-03-05 10:00:30 " + values(1, 1400) + " " + values(2, 1600) +
                              "\r\n";
  vat_table.rates[1] = 1600;
  shop_settings.decimal_places = 2;
  write_day(fixture_day_file({{"0930", 1, 0, {scent}},
                              {"1000", 1, 0, {scent, bread}},
                              {"1015", 1, 0, {scent}},
                              {"1100", 1, 0, {bread}}}));
  write_host_file(data("MWST.HIS"), history);
  Journal journal;
  open(journal);
  TransferRun run = transfer_one(journal);
  ASSERT_EQ(run.result, transfer_ok) << run.message;
  ASSERT_EQ(run.counts.warnings.size(), 1u);
  EXPECT_EQ(run.counts.warnings[0],
            "T_050391.DAT: MwSt/Nachkommastellen von 1 Bon(s) ab Nr. 2 unsicher (MWST.HIS)");
  std::string held;
  JournalRange range{journal_all_shops, {1991, 3, 5}, {1991, 3, 5}};
  ASSERT_EQ(journal_positions(journal, range,
                              [&](const JournalReceipt& r, const JournalPosition& p, int) {
                                held += std::string(r.time) + " " +
                                        std::to_string(r.quantity_decimals) + " " +
                                        std::to_string(p.vat_rate) + " " + std::to_string(p.vat) +
                                        "; ";
                                return true;
                              }),
            0);
  EXPECT_EQ(held, "0930 1 1400 159; 1000 1 1400 159; 1000 1 700 7; 1015 2 1600 179; "
                  "1100 2 700 7; ");
  journal_close(journal);

  // The same day file of another date, with the history damaged.
  write_host_file(data("MWST.HIS"), history.substr(1));
  write_day(fixture_day_file({{"0930", 1, 0, {scent}}}), "T_060391.DAT");
  open(journal);
  run = transfer_one(journal, "T_060391.DAT");
  ASSERT_EQ(run.result, transfer_ok) << run.message;
  ASSERT_EQ(run.counts.warnings.size(), 1u);
  EXPECT_EQ(run.counts.warnings[0],
            "T_060391.DAT: MWST.HIS Zeile 1 fehlerhaft, Werte von jetzt genommen");
  int rate = 0;
  JournalRange sixth{journal_all_shops, {1991, 3, 6}, {1991, 3, 6}};
  ASSERT_EQ(journal_positions(journal, sixth,
                              [&](const JournalReceipt&, const JournalPosition& p, int) {
                                rate = p.vat_rate;
                                return true;
                              }),
            0);
  EXPECT_EQ(rate, 1600);
}

INSTANTIATE_TEST_SUITE_P(Journals, DayTransfer,
                         ::testing::Values(JournalKind::sqlite, JournalKind::postgres),
                         journal_kind_name);

// Two shops transfer their day files of the same date into one PostgreSQL journal.
class TwoShops : public TransferTest {};

TEST_P(TwoShops, IntoOneJournalUnderTheirNumbers) {
  write_day(fixture_day_file({{"0930", 1, 0, {bread}}, {"1015", 2, -19, {cereal, scent}}}));
  Journal journal;
  open(journal);
  transfer_settings.shop = 1;
  TransferRun first = transfer_one(journal);
  ASSERT_EQ(first.result, transfer_ok) << first.message;
  // The second shop: a day file of its own with the same name and date.
  write_day(fixture_day_file({{"0800", 1, 0, {bread}}}));
  transfer_settings.shop = 2;
  TransferRun second = transfer_one(journal);
  ASSERT_EQ(second.result, transfer_ok) << second.message;
  JournalTotals all = day_totals(journal), one{}, two{};
  JournalRange range{1, {1991, 3, 5}, {1991, 3, 5}};
  ASSERT_EQ(journal_totals(journal, range, one), 0);
  range.shop = 2;
  ASSERT_EQ(journal_totals(journal, range, two), 0);
  EXPECT_EQ(one.receipts, 2);
  EXPECT_EQ(two.receipts, 1);
  EXPECT_EQ(all.receipts, 3);
  EXPECT_EQ(all.gross, one.gross + two.gross);
  JournalVerification verification;
  ASSERT_EQ(journal_verify(journal, journal_all_shops, verification), 0);
  EXPECT_TRUE(verification.intact);
  EXPECT_EQ(verification.heads.size(), 2u);
}

// A second shop directory under a shop number that another installation transfers under is
// refused with the number, before any of its day files is touched; under a number of its own it
// goes over. The identity file is made at the first transfer.
TEST_P(TwoShops, SecondInstallationUnderTheSameNumberIsRefused) {
  std::string day = fixture_day_file({{"0800", 1, 0, {bread}}});
  write_day(day);
  Journal journal;
  open(journal);
  transfer_settings.shop = 7;
  ASSERT_EQ(transfer_one(journal).result, transfer_ok);
  std::string identity = read_host_file(data("VONRUMO.ID"));
  ASSERT_EQ(identity.size(), 34u);
  EXPECT_EQ(identity.find_first_not_of("0123456789abcdef"), 32u);
  EXPECT_EQ(identity.substr(32), "\r\n");

  // The other directory: an identity of its own, a day file of the same name.
  write_host_file(data("VONRUMO.ID"), "00112233445566778899aabbccddeeff\r\n");
  write_day(day);
  const std::string refused =
      "Filiale 7 gehört im Journal zu einer anderen Installation: nichts übertragen "
      "(Filialnummer in VONRUMO.SYS prüfen)"_cp;
  TransferRun one = transfer_one(journal);
  EXPECT_EQ(one.result, transfer_foreign_shop);
  EXPECT_EQ(one.message, refused);
  TransferCounts counts;
  kasse::Status all = transfer_all_day_files(journal, counts, nullptr, nullptr);
  EXPECT_EQ(all.code(), transfer_foreign_shop);
  EXPECT_EQ(all.text(), refused);
  EXPECT_EQ(counts.files + counts.receipts, 0);
  EXPECT_EQ(escaped(read_day()), escaped(day));
  EXPECT_EQ(day_totals(journal).receipts, 1);

  transfer_settings.shop = 8;
  ASSERT_EQ(transfer_one(journal).result, transfer_ok);
  EXPECT_EQ(day_totals(journal).receipts, 2);
  // The first installation goes on under its number.
  write_host_file(data("VONRUMO.ID"), identity);
  transfer_settings.shop = 7;
  write_day(fixture_day_file({{"0900", 1, 0, {scent}}}), "T_060391.DAT");
  EXPECT_EQ(transfer_one(journal, "T_060391.DAT").result, transfer_ok);

  // An identity that is not one is refused, not made anew.
  write_host_file(data("VONRUMO.ID"), "kaputt\r\n");
  TransferRun damaged = transfer_one(journal, "T_060391.DAT");
  EXPECT_EQ(damaged.result, transfer_failed);
  EXPECT_EQ(damaged.message, "C:/DATEN/VONRUMO.ID: nicht lesbar (Kennung der Installation)");
  EXPECT_EQ(read_host_file(data("VONRUMO.ID")), "kaputt\r\n");
}

INSTANTIATE_TEST_SUITE_P(Journals, TwoShops,
                         ::testing::Values(JournalKind::sqlite, JournalKind::postgres),
                         journal_kind_name);
