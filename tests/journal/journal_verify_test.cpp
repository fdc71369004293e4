// The check of the chains: rows changed, removed or put in by hand are found at their place;
// the walk itself over links of every kind; the texts of findings and verdict.
#include <cstring>

#include "journal/chain_check.h"
#include "platform/cp437.h"
#include "tests/journal/journal_fixture.h"

using namespace kasse::platform;
using namespace kasse::journal;

namespace {

// What one case expects of one finding. Shop and day file are left out because the walk and the
// change cases share one value for each, which the caller checks itself where it matters.
struct Expected {
  JournalFindingKind kind;
  std::int64_t sequence;
  // How many numbers are missing at a gap: receipts 2 and 3 removed give 2. It is 0 for a row
  // changed or put in, and also for a deletion whose numbers were closed up, where only the hashes
  // show the break.
  std::int64_t count;
};

// Puts the findings into failure messages, one to a line. The finding texts come in code page 437
// and are turned to UTF-8 so that umlauts can be read in the test log.
std::string describe(const std::vector<JournalFinding>& findings) {
  std::string out;
  for (const JournalFinding& f : findings) {
    char text[160];
    journal_finding_text(f, text, sizeof text);
    out += cp437_to_utf8(text) + "\n";
  }
  return out;
}

// Compares in order, so the expected list must be sorted as the walk reports. A failed ASSERT
// leaves only this helper; the calling test goes on with its next statement.
void expect_findings(const JournalVerification& v, const std::vector<Expected>& expected,
                     const char* what) {
  EXPECT_EQ(v.intact, expected.empty()) << what;
  // Has to stop here on a wrong size, since the loop below indexes the findings by the length of
  // the expected list.
  ASSERT_EQ(v.findings.size(), expected.size()) << what << "\n" << describe(v.findings);
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(v.findings[k].kind, expected[k].kind) << what << " #" << k << "\n"
                                                    << describe(v.findings);
    EXPECT_EQ(v.findings[k].sequence, expected[k].sequence) << what << " #" << k;
    EXPECT_EQ(v.findings[k].count, expected[k].count) << what << " #" << k;
  }
}

// Receipt columns apart from the sequence number, for copying a row by hand.
const char* const other_columns =
    "shop, row_kind, business_date, day_file, generation, receipt_number, sale_time, "
    "payment_kind, text_number, discount, quantity_decimals, transferred_at, previous_hash, "
    "row_hash";

}  // namespace

using JournalVerify = JournalTest;

// Shop 1 holds receipts 1 to 6 (slots 1, 5, ..., 21) of three positions each; shop 2 one
// receipt, which no change of shop 1 touches.
TEST_P(JournalVerify, HandMadeChangesAreFoundAtTheirPlace) {
  using K = JournalFindingKind;
  // Makes room at 3 by moving the later rows up by one in two steps, so that no row passes through
  // a number another row still holds: 3 goes to 1003 and then to 4, while 4 has already gone to
  // 1004. The second step can pick its rows by "at least 1000" because shop 1 holds only six
  // receipts. Positions move by the same amounts and so stay with their receipt.
  const std::string renumber_from_3 =
      "UPDATE journal_position SET sequence_number = sequence_number + 1000"
      " WHERE shop = 1 AND sequence_number >= 3;"
      "UPDATE journal_receipt SET sequence_number = sequence_number + 1000"
      " WHERE shop = 1 AND sequence_number >= 3;"
      "UPDATE journal_position SET sequence_number = sequence_number - 999"
      " WHERE shop = 1 AND sequence_number >= 1000;"
      "UPDATE journal_receipt SET sequence_number = sequence_number - 999"
      " WHERE shop = 1 AND sequence_number >= 1000;";
  // Works only after receipt 3 is gone: 4, 5 and 6 become 3, 4 and 5. The hashes are left as they
  // were, so the new 3 still points to the removed row.
  const std::string close_up_after_3 =
      "UPDATE journal_position SET sequence_number = sequence_number - 1"
      " WHERE shop = 1 AND sequence_number > 3;"
      "UPDATE journal_receipt SET sequence_number = sequence_number - 1"
      " WHERE shop = 1 AND sequence_number > 3;";
  // One change by hand and what the check of shop 1 must report for it. The sql may hold several
  // statements, which are run in one call; an empty text means that nothing is touched.
  struct Case {
    const char* what;
    std::string sql;
    std::vector<Expected> findings;
  } cases[] = {
      {"nothing done", "", {}},
      {"a receipt's sum changed",
       "UPDATE journal_receipt SET receipt_sum = receipt_sum + 100"
       " WHERE shop = 1 AND sequence_number = 3",
       {{K::changed, 3, 0}}},
      {"a receipt's stored hash changed",
       "UPDATE journal_receipt SET row_hash = previous_hash WHERE shop = 1 AND sequence_number = 2",
       {{K::changed, 2, 0}}},
      {"the first receipt's time changed",
       "UPDATE journal_receipt SET sale_time = '0000' WHERE shop = 1 AND sequence_number = 1",
       {{K::changed, 1, 0}}},
      {"a receipt's generation of its day file changed",
       "UPDATE journal_receipt SET generation = 2 WHERE shop = 1 AND sequence_number = 4",
       {{K::changed, 4, 0}}},
      {"the last receipt's payment kind changed",
       "UPDATE journal_receipt SET payment_kind = 3 - payment_kind"
       " WHERE shop = 1 AND sequence_number = 6",
       {{K::changed, 6, 0}}},
      {"a position's total changed",
       "UPDATE journal_position SET total = total - 1"
       " WHERE shop = 1 AND sequence_number = 4 AND position_number = 2",
       {{K::changed, 4, 0}}},
      {"a position's description changed",
       "UPDATE journal_position SET description = 'Brot'"
       " WHERE shop = 1 AND sequence_number = 5 AND position_number = 3",
       {{K::changed, 5, 0}}},
      {"a position removed",
       "DELETE FROM journal_position WHERE shop = 1 AND sequence_number = 2 AND position_number = 3",
       {{K::changed, 2, 0}}},
      {"a position put in",
       "INSERT INTO journal_position SELECT shop, sequence_number, 4, article_number,"
       " description, price, quantity, total, discount_share, vat_key, vat_rate, vat,"
       " discount_vat FROM journal_position"
       " WHERE shop = 1 AND sequence_number = 4 AND position_number = 1",
       {{K::changed, 4, 0}}},
      {"receipt 3 removed",
       "DELETE FROM journal_position WHERE shop = 1 AND sequence_number = 3;"
       "DELETE FROM journal_receipt WHERE shop = 1 AND sequence_number = 3",
       {{K::deleted, 3, 1}}},
      {"receipts 2 and 3 removed",
       "DELETE FROM journal_position WHERE shop = 1 AND sequence_number IN (2, 3);"
       "DELETE FROM journal_receipt WHERE shop = 1 AND sequence_number IN (2, 3)",
       {{K::deleted, 2, 2}}},
      {"the first receipt removed",
       "DELETE FROM journal_position WHERE shop = 1 AND sequence_number = 1;"
       "DELETE FROM journal_receipt WHERE shop = 1 AND sequence_number = 1",
       {{K::deleted, 1, 1}}},
      {"receipt 3 removed and the numbers closed up",
       "DELETE FROM journal_position WHERE shop = 1 AND sequence_number = 3;"
       "DELETE FROM journal_receipt WHERE shop = 1 AND sequence_number = 3;" +
           close_up_after_3,
       {{K::deleted, 3, 0}}},
      {"a receipt put in at 3, the later ones renumbered",
       renumber_from_3 + "INSERT INTO journal_receipt (sequence_number, slot, receipt_sum," +
           " position_count, " + other_columns + ") SELECT 3, 99, 500, 0, " + other_columns +
           " FROM journal_receipt WHERE shop = 1 AND sequence_number = 4",
       {{K::inserted, 3, 0}}},
      {"a receipt put in at the end",
       std::string("INSERT INTO journal_receipt (sequence_number, slot, receipt_sum,") +
           " position_count, " + other_columns + ") SELECT 7, 99, 500, 0, " + other_columns +
           " FROM journal_receipt WHERE shop = 1 AND sequence_number = 6",
       {{K::inserted, 7, 0}}},
      {"receipt 4 moved to another shop",
       "UPDATE journal_position SET shop = 9 WHERE shop = 1 AND sequence_number = 4;"
       "UPDATE journal_receipt SET shop = 9 WHERE shop = 1 AND sequence_number = 4",
       {{K::deleted, 4, 1}}},
  };
  // Each case builds its journal anew, because the change and the lifted guards of the case before
  // would otherwise remain in the tables.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The journal must let go of the database before its files or tables are taken away below.
    journal_close(journal);
    if (GetParam() == Backend::sqlite) {
      // The -wal and -shm files belong to the old database and must go with it, or SQLite would
      // find them beside the new one. A file that is not there is no error here, so the results
      // are not looked at.
      std::remove("DATEN/JOURNAL.DB");
      std::remove("DATEN/JOURNAL.DB-wal");
      std::remove("DATEN/JOURNAL.DB-shm");
    } else {
      // On the server the database stays and only the tables are dropped; the open below has to
      // make them again before the receipts are appended.
      ASSERT_TRUE(raw_execute("DROP TABLE IF EXISTS journal_position, journal_receipt"));
    }
    ASSERT_EQ(open(journal), 0);
    append_receipts(journal, 1, "T_240326.DAT", 6);
    append_receipts(journal, 2, "T_240326.DAT", 1);
    if (!c.sql.empty()) {
      // The change goes through a connection of its own, past the journal's functions, and the
      // guards must be lifted first because they refuse UPDATE and DELETE.
      auto intruder = raw();
      ASSERT_TRUE(intruder);
      lift_guards(*intruder);
      ASSERT_TRUE(intruder->execute(c.sql.c_str())) << intruder->error();
    }
    JournalVerification v;
    // Asks for shop 1 alone. In the case of the moved receipt, the row now under shop 9 would
    // otherwise be judged as a chain of its own and could add findings.
    ASSERT_EQ(journal_verify(journal, 1, v), 0);
    expect_findings(v, c.findings, c.what);
    // Holds for the rows put in as well, since they copy the day file from their neighbour along
    // with the other columns.
    for (const JournalFinding& f : v.findings) {
      EXPECT_EQ(f.shop, 1);
      EXPECT_STREQ(f.day_file, "T_240326.DAT");
    }
    // The same v is handed over with the findings of shop 1 still in it, so this also requires
    // that a check starts its result afresh.
    ASSERT_EQ(journal_verify(journal, 2, v), 0);
    EXPECT_TRUE(v.intact) << c.what;
  }
}

// A finding names the row where it is: the day file and slot of the row changed, of the row put
// in, or of the row after a gap.
TEST_P(JournalVerify, FindingsNameTheDayFileAndSlot) {
  // Receipts 1 to 5 begin at slots 1, 5, 9, 13 and 17. Receipt 2 is altered through one of its
  // positions, and receipt 4 is removed, which leaves four rows to walk.
  ASSERT_EQ(open(journal), 0);
  append_receipts(journal, 1, "T_240326.DAT", 5);
  auto intruder = raw();
  ASSERT_TRUE(intruder);
  lift_guards(*intruder);
  ASSERT_TRUE(intruder->execute(
      "UPDATE journal_position SET vat = vat + 1 WHERE shop = 1 AND sequence_number = 2;"
      "DELETE FROM journal_position WHERE shop = 1 AND sequence_number = 4;"
      "DELETE FROM journal_receipt WHERE shop = 1 AND sequence_number = 4;"))
      << intruder->error();
  JournalVerification v;
  ASSERT_EQ(journal_verify(journal, journal_all_shops, v), 0);
  ASSERT_EQ(v.findings.size(), 2u) << describe(v.findings);
  char text[160];
  journal_finding_text(v.findings[0], text, sizeof text);
  // The altered row is still there, so its own place is named: receipt 2 at slot 5.
  EXPECT_EQ(cp437_to_utf8(text), "Filiale 1, Satz 2 (T_240326.DAT, Platz 5): verändert");
  journal_finding_text(v.findings[1], text, sizeof text);
  // Number 4 is the missing one, but the place is that of receipt 5 at slot 17, the first row
  // behind the gap.
  EXPECT_EQ(cp437_to_utf8(text), "Filiale 1, Satz 4 fehlt (vor T_240326.DAT, Platz 17)");
  journal_verdict_text(v, text, sizeof text);
  EXPECT_EQ(cp437_to_utf8(text), "Journal NICHT unversehrt: 2 Befund(e) in 4 Bons");
  // Removed at the end, nothing is out of place: the head that the caller noted shows it.
  ASSERT_TRUE(
      intruder->execute("DELETE FROM journal_position WHERE shop = 1 AND sequence_number = 5;"
                        "DELETE FROM journal_receipt WHERE shop = 1 AND sequence_number = 5;"))
      << intruder->error();
  ASSERT_EQ(journal_verify(journal, 1, v), 0);
  ASSERT_EQ(v.heads.size(), 1u);
  // Receipt 4 went before and receipt 5 now, so 1 to 3 remain. A caller who had noted 5 as the
  // last number sees the loss by comparing it with this head. The altered receipt 2 still counts
  // among the receipts.
  EXPECT_EQ(v.heads[0].last_sequence, 3);
  EXPECT_EQ(v.heads[0].receipts, 3);
}

// An empty journal counts as intact with no receipts. After that, the verdict adds up over the
// shops: 3 receipts of shop 1 and 2 of shop 4 give 5 in 2, and the unused numbers between the
// shops do not matter.
TEST_P(JournalVerify, AnIntactJournalSaysSo) {
  ASSERT_EQ(open(journal), 0);
  JournalVerification v;
  ASSERT_EQ(journal_verify(journal, journal_all_shops, v), 0);
  EXPECT_TRUE(v.intact);
  EXPECT_EQ(v.receipts, 0);
  append_receipts(journal, 1, "T_240326.DAT", 3);
  append_receipts(journal, 4, "T_240326.DAT", 2);
  ASSERT_EQ(journal_verify(journal, journal_all_shops, v), 0);
  char text[160];
  journal_verdict_text(v, text, sizeof text);
  EXPECT_EQ(cp437_to_utf8(text), "Journal unversehrt: 5 Bons in 2 Filiale(n) geprüft");
}

// Runs each TEST_P above once per backend. The plain TESTs below need no database and run once.
INSTANTIATE_TEST_SUITE_P(Backends, JournalVerify,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backend_name);

// The walk on its own, over links made up for the purpose: hash h(n) is the byte n repeated.
namespace {

// One row of a made-up chain. In a whole chain, previous repeats the stored value of the row
// before, with 0 for the first row, and stored equals computed. A computed value that differs
// stands for fields altered after the hash was written.
struct Link {
  std::int64_t sequence;
  int previous;  // h(previous)
  int stored;
  int computed;
};

ChainLink make_link(const Link& l) {
  ChainLink link{};
  link.shop = 1;
  link.sequence = l.sequence;
  // memset keeps only the low byte, so the numbers in the cases must stay within 0 to 255 to
  // remain distinct.
  std::memset(link.previous, l.previous, journal_hash_size);
  std::memset(link.stored, l.stored, journal_hash_size);
  std::memset(link.computed, l.computed, journal_hash_size);
  // Speaks only of the row itself. A row {2, 1, 9, 9} is intact in this sense, though row 3,
  // pointing to 2, does not follow it.
  link.intact = l.stored == l.computed;
  std::strcpy(link.day_file, "T_240326.DAT");
  link.slot = static_cast<std::int32_t>(l.sequence);
  return link;
}

}  // namespace

// A row that does not match its own hash is changed if its successor still points to its stored or
// its computed hash: {2, 1, 9, 2} before {3, 2, 3, 3} is one change, not a break. If the successor
// points past it to the row before, the row was put in, even with a right hash of its own. If the
// successor points to neither, a row is taken as deleted before it, with the count read from the
// jump in the numbers.
TEST(ChainWalk, JudgesEachRowByItsNeighbours) {
  using K = JournalFindingKind;
  struct Case {
    const char* what;
    // In walking order. The swapped rows show how one act gives two findings: {3, 1, 2, 2} points
    // past row 2 to row 1, so 2 counts as put in; then row 4 points to 3 but stands behind 2, so
    // something is missing before it.
    std::vector<Link> links;
    std::vector<Expected> findings;
  } cases[] = {
      {"whole chain", {{1, 0, 1, 1}, {2, 1, 2, 2}, {3, 2, 3, 3}}, {}},
      {"row 2 altered", {{1, 0, 1, 1}, {2, 1, 2, 9}, {3, 2, 3, 3}}, {{K::changed, 2, 0}}},
      {"row 2 altered and given a new hash",
       {{1, 0, 1, 1}, {2, 1, 9, 9}, {3, 2, 3, 3}, {4, 3, 4, 4}},
       {{K::deleted, 3, 0}}},
      {"row 2's stored hash altered, its fields not",
       {{1, 0, 1, 1}, {2, 1, 9, 2}, {3, 2, 3, 3}},
       {{K::changed, 2, 0}}},
      {"row 2 gone", {{1, 0, 1, 1}, {3, 2, 3, 3}, {4, 3, 4, 4}}, {{K::deleted, 2, 1}}},
      {"rows 1 and 2 gone", {{3, 2, 3, 3}, {4, 3, 4, 4}}, {{K::deleted, 1, 2}}},
      {"row 2 gone, numbers closed up",
       {{1, 0, 1, 1}, {2, 2, 3, 3}, {3, 3, 4, 4}},
       {{K::deleted, 2, 0}}},
      {"a made-up row between 1 and 2",
       {{1, 0, 1, 1}, {2, 1, 8, 7}, {3, 1, 2, 2}, {4, 2, 3, 3}},
       {{K::inserted, 2, 0}}},
      {"a made-up row carrying a right hash of its own",
       {{1, 0, 1, 1}, {2, 1, 8, 8}, {3, 1, 2, 2}, {4, 2, 3, 3}},
       {{K::inserted, 2, 0}}},
      {"a made-up row at the end",
       {{1, 0, 1, 1}, {2, 1, 2, 2}, {3, 5, 8, 7}},
       {{K::inserted, 3, 0}}},
      {"a copy of the last row made up behind it",
       {{1, 0, 1, 1}, {2, 1, 2, 2}, {3, 1, 2, 7}},
       {{K::inserted, 3, 0}}},
      {"rows 2 and 3 swapped",
       {{1, 0, 1, 1}, {2, 2, 3, 3}, {3, 1, 2, 2}, {4, 3, 4, 4}},
       {{K::inserted, 2, 0}, {K::deleted, 4, 0}}},
  };
  for (const Case& c : cases) {
    // A fresh result and a fresh check for each case, since the check carries the rows before
    // along with it and writes into v.
    JournalVerification v;
    ChainCheck check(v);
    for (const Link& l : c.links) check.add(make_link(l));
    // Needed before v is read: the last row has no successor to judge it by, as in the cases of a
    // made-up row at the end.
    check.finish();
    expect_findings(v, c.findings, c.what);
  }
}

// The name holds day, month and two digits of the year: T_050391.DAT is 5 March 1991. Years 80 to
// 99 fall in the 1900s and 00 to 79 in the 2000s, with both edges among the cases. Case is
// ignored, and a date must exist in the calendar: 29 February passes for 2024 but not for 2023.
TEST(JournalDayFileName, GivesTheBusinessDate) {
  struct Case {
    const char* name;
    bool ok;
    int year, month, day;
  } cases[] = {
      {"T_050391.DAT", true, 1991, 3, 5},
      {"t_311299.dat", true, 1999, 12, 31},
      {"T_010100.DAT", true, 2000, 1, 1},
      {"T_290224.DAT", true, 2024, 2, 29},
      {"T_311279.DAT", true, 2079, 12, 31},
      {"T_010180.DAT", true, 1980, 1, 1},
      {"T_290223.DAT", false, 0, 0, 0},
      {"T_320191.DAT", false, 0, 0, 0},
      {"T_001391.DAT", false, 0, 0, 0},
      {"T_0503911.DAT", false, 0, 0, 0},
      {"T_05039.DAT", false, 0, 0, 0},
      {"T-050391.DAT", false, 0, 0, 0},
      {"T_05039A.DAT", false, 0, 0, 0},
      {"T_050391.DBF", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Set to zero for each case, so that a refused name must leave a date of 0, 0, 0 and no
    // half-read parts.
    JournalDate date{};
    EXPECT_EQ(journal_date_from_day_file(c.name, date), c.ok) << c.name;
    EXPECT_EQ(date.year, c.year) << c.name;
    EXPECT_EQ(date.month, c.month) << c.name;
    EXPECT_EQ(date.day, c.day) << c.name;
  }
}
