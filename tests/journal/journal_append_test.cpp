// Appending to the journal: the rows as written and read back, the chain per shop, refused
// duplicates, the append-only guards of the database, two shops in one journal.
#include <cstring>
#include <thread>

#include "journal/chain_hash.h"
#include "platform/cp437.h"
#include "tests/journal/journal_fixture.h"

using namespace kasse::platform;
using namespace kasse::journal;

namespace {

// The code returned by journal_verify tells only whether the check could run; what it found is in
// v. The ASSERT leaves this helper alone, so the calling test goes on after a failure here. With
// journal_all_shops the receipts of all shops are counted together.
void expect_intact(Journal& journal, std::int32_t shop, std::int64_t receipts) {
  JournalVerification v;
  ASSERT_EQ(journal_verify(journal, shop, v), 0);
  EXPECT_TRUE(v.intact);
  EXPECT_TRUE(v.findings.empty());
  EXPECT_EQ(v.receipts, receipts);
}

}  // namespace

using JournalAppend = JournalTest;

// Appends three receipts and compares them field by field with what the chain reads back, so a
// column swapped, cut short or left out shows as a difference in its own field.
TEST_P(JournalAppend, RowsReadBackAsWrittenInOneChain) {
  ASSERT_EQ(open(journal), 0);
  std::vector<std::vector<JournalPosition>> written(3);
  std::vector<JournalReceipt> receipts;
  for (int k = 0; k < 3; ++k) {
    // The receipts lie at slots 1, 5 and 9. The middle one has no positions, so the chain is also
    // tried over a receipt without position rows.
    JournalReceipt r = test_receipt(7, "T_240326.DAT", 1 + 4 * k, k == 1 ? 0 : 3, k + 1,
                                    written[k]);
    r.sequence = 99;  // the journal's to give
    // For the receipt without positions the vector is empty and data() may be null; the append has
    // to succeed all the same.
    ASSERT_EQ(journal_append(journal, r, written[k].data()), 0);
    EXPECT_EQ(r.sequence, k + 1);
    // Copied only after the append, because that call fills in the sequence and both hashes, which
    // are compared below.
    receipts.push_back(r);
  }
  // The first row links to zeros, every later one to the hash of the one before.
  unsigned char zeros[journal_hash_size] = {};
  EXPECT_EQ(std::memcmp(receipts[0].previous_hash, zeros, journal_hash_size), 0);
  EXPECT_EQ(std::memcmp(receipts[1].previous_hash, receipts[0].hash, journal_hash_size), 0);
  EXPECT_EQ(std::memcmp(receipts[2].previous_hash, receipts[1].hash, journal_hash_size), 0);

  std::vector<JournalChainRow> rows = chain_of(journal, 7);
  ASSERT_EQ(rows.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const JournalReceipt& a = receipts[k];
    const JournalReceipt& b = rows[k].receipt;
    EXPECT_TRUE(rows[k].well_formed);
    EXPECT_EQ(b.shop, 7);
    EXPECT_EQ(b.sequence, k + 1);
    // The date agrees with the day file's name, read as day, month, year: 240326 is 24.03.2026.
    EXPECT_EQ(b.business_date.year, 2026);
    EXPECT_EQ(b.business_date.month, 3);
    EXPECT_EQ(b.business_date.day, 24);
    EXPECT_STREQ(b.day_file, "T_240326.DAT");
    EXPECT_EQ(b.slot, a.slot);
    EXPECT_EQ(b.receipt_number, a.receipt_number);
    EXPECT_STREQ(b.time, a.time);
    EXPECT_EQ(b.payment_kind, a.payment_kind);
    EXPECT_EQ(b.text_number, a.text_number);
    EXPECT_EQ(b.sum, a.sum);
    EXPECT_EQ(b.discount, a.discount);
    EXPECT_EQ(b.quantity_decimals, 2);
    EXPECT_EQ(b.position_count, a.position_count);
    // The moment of transfer lies months after the business date, so a mix-up of the two would
    // show.
    EXPECT_STREQ(b.transferred_at, "2026-12-24 10:00:00");
    EXPECT_EQ(std::memcmp(b.hash, a.hash, journal_hash_size), 0);
    EXPECT_EQ(std::memcmp(b.previous_hash, a.previous_hash, journal_hash_size), 0);
    // Must stop the test when the sizes differ: the loop below indexes the rows read back by the
    // number of positions written.
    ASSERT_EQ(rows[k].positions.size(), written[k].size());
    for (std::size_t i = 0; i < written[k].size(); ++i) {
      const JournalPosition& p = written[k][i];
      const JournalPosition& q = rows[k].positions[i];
      EXPECT_STREQ(q.article_number, p.article_number);
      EXPECT_STREQ(q.description, p.description);
      EXPECT_EQ(q.price, p.price);
      EXPECT_EQ(q.quantity, p.quantity);
      EXPECT_EQ(q.total, p.total);
      EXPECT_EQ(q.discount_share, p.discount_share);
      EXPECT_EQ(q.vat_key, p.vat_key);
      EXPECT_EQ(q.vat_rate, p.vat_rate);
      EXPECT_EQ(q.vat, p.vat);
      EXPECT_EQ(q.discount_vat, p.discount_vat);
    }
  }
  expect_intact(journal, 7, 3);
}

// Every CP437 character but NUL survives the database's UTF-8, and the hash over it holds.
TEST_P(JournalAppend, EveryCodePageCharacterKeepsItsByte) {
  ASSERT_EQ(open(journal), 0);
  std::vector<JournalPosition> positions;
  JournalReceipt r = test_receipt(1, "T_010126.DAT", 1, 13, 1, positions);
  // Position i gets the 20 bytes from 1 + 20 * i on: position 0 has 1 to 20, position 1 has 21 to
  // 40. Thirteen positions reach 260, enough to cover 255. The loop does not touch what follows
  // the twentieth character.
  for (int i = 0; i < 13; ++i)
    for (int k = 0; k < 20; ++k)
      positions[static_cast<std::size_t>(i)].description[k] = static_cast<char>(1 + i * 20 + k);
  // Index 14 holds 1 + 240 + 14 = 255, the last character, so the text ends at index 15. The four
  // bytes behind it are not compared, since std::string stops at the NUL.
  positions[12].description[15] = 0;  // up to 255
  ASSERT_EQ(journal_append(journal, r, positions.data()), 0);
  std::vector<JournalChainRow> rows = chain_of(journal, 1);
  ASSERT_EQ(rows.size(), 1u);
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(std::string(rows[0].positions[static_cast<std::size_t>(i)].description),
              std::string(positions[static_cast<std::size_t>(i)].description))
        << "position " << i + 1;
  expect_intact(journal, 1, 1);
}

// A receipt is recognised by shop, day file, generation and slot together, with the file name
// taken without regard to case. The lookup and the append must agree on this, so both are tried
// with the same kinds of change.
TEST_P(JournalAppend, SameReceiptTwiceIsRefusedAsThere) {
  ASSERT_EQ(open(journal), 0);
  std::vector<JournalPosition> positions;
  JournalReceipt r = test_receipt(1, "T_240326.DAT", 5, 2, 1, positions);
  ASSERT_EQ(journal_append(journal, r, positions.data()), 0);
  bool found = false;
  ASSERT_EQ(journal_has_receipt(journal, 1, "T_240326.DAT", 1, 5, found), 0);
  EXPECT_TRUE(found);
  ASSERT_EQ(journal_has_receipt(journal, 1, "t_240326.dat", 1, 5, found), 0);
  EXPECT_TRUE(found);
  // The same file name and slot in generation 2 is another receipt: a day file made anew uses its
  // slots again.
  ASSERT_EQ(journal_has_receipt(journal, 1, "T_240326.DAT", 2, 5, found), 0);
  EXPECT_FALSE(found);

  // The order of the cases matters: the last one is a duplicate only because the one before it has
  // put slot 5 of generation 2 into the journal.
  struct Case {
    const char* what;
    std::int32_t shop;
    const char* day_file;
    std::int32_t generation;
    std::int32_t slot;
    int result;  // the code, 0 for ok
  } cases[] = {
      {"the same receipt", 1, "T_240326.DAT", 1, 5, journal_error_exists},
      {"the name in small letters", 1, "t_240326.dat", 1, 5, journal_error_exists},
      {"another slot", 1, "T_240326.DAT", 1, 9, 0},
      {"another day file", 1, "T_250326.DAT", 1, 5, 0},
      {"another shop", 2, "T_240326.DAT", 1, 5, 0},
      {"the day file made anew", 1, "T_240326.DAT", 2, 5, 0},
      {"the same receipt of the new day file", 1, "T_240326.DAT", 2, 5, journal_error_exists},
  };
  // Starts at 1 for the receipt appended before the table. Four cases are accepted, so the journal
  // ends with 5 receipts and 10 positions; a refused append that left position rows behind would
  // break the second count.
  int appended = 1;
  for (const Case& c : cases) {
    JournalReceipt again = test_receipt(c.shop, c.day_file, c.slot, 2, 2, positions);
    again.generation = c.generation;
    kasse::Status result = journal_append(journal, again, positions.data());
    EXPECT_EQ(result.code(), c.result) << c.what;
    if (c.result == journal_error_exists) {
      EXPECT_NE(result.text().find("schon im Journal"), std::string::npos) << result.text();
    } else {
      ++appended;
    }
  }
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), appended);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_position"), 2 * appended);
  expect_intact(journal, journal_all_shops, appended);
}

// Inside a transfer's transaction a refused duplicate is taken back alone: the transfer goes on
// and its other receipts are committed, chained without a gap.
TEST_P(JournalAppend, DuplicateInsideATransactionLeavesTheOthers) {
  // This transaction is begun without JournalBatch::whole, so each append reports its own result
  // and a refusal need not cost the receipts around it.
  ASSERT_EQ(open(journal), 0);
  append_receipts(journal, 1, "T_240326.DAT", 1);  // slot 1
  ASSERT_EQ(journal_begin(journal), 0);
  std::vector<JournalPosition> positions;
  JournalReceipt a = test_receipt(1, "T_240326.DAT", 5, 3, 2, positions);
  ASSERT_EQ(journal_append(journal, a, positions.data()), 0);
  // Slot 1 was committed before this transaction began, so the duplicate is one of an older row
  // and not of receipt a.
  JournalReceipt twice = test_receipt(1, "T_240326.DAT", 1, 3, 3, positions);
  EXPECT_EQ(journal_append(journal, twice, positions.data()).code(), journal_error_exists);
  // PostgreSQL lets no further statement through in a transaction after a failed one unless it is
  // rolled back to a savepoint. The transaction has to be usable here, or the append of b would
  // fail.
  EXPECT_TRUE(journal.in_transaction);
  JournalReceipt b = test_receipt(1, "T_240326.DAT", 9, 3, 4, positions);
  ASSERT_EQ(journal_append(journal, b, positions.data()), 0);
  // The older receipt has sequence 1 and a has 2; the refused one used up no number, so b gets 3.
  EXPECT_EQ(b.sequence, 3);
  ASSERT_EQ(journal_commit(journal), 0);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), 3);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_position"), 9);
  expect_intact(journal, 1, 3);
}

// Each case spoils one thing in an otherwise good receipt. All of them must end in the same code
// and text, and none may leave a row.
TEST_P(JournalAppend, RecordsTheJournalCannotTakeAreRefused) {
  ASSERT_EQ(open(journal), 0);
  struct Case {
    const char* what;
    void (*spoil)(JournalReceipt&, std::vector<JournalPosition>&);
  } cases[] = {
      {"negative shop", [](JournalReceipt& r, std::vector<JournalPosition>&) { r.shop = -2; }},
      {"not a day file name",
       [](JournalReceipt& r, std::vector<JournalPosition>&) {
         // Only the first letter is wrong; length, digits and extension are those of a proper
         // name.
         std::strcpy(r.day_file, "X_240326.DAT");
       }},
      {"no such date",
       [](JournalReceipt& r, std::vector<JournalPosition>&) {
         std::strcpy(r.day_file, "T_310226.DAT");
       }},
      {"date and name disagree",
       [](JournalReceipt& r, std::vector<JournalPosition>&) { r.business_date.day = 25; }},
      {"time without end",
       [](JournalReceipt& r, std::vector<JournalPosition>&) {
         // Fills the whole field and leaves no NUL, so code that looked for the end of the string
         // would read on past it.
         std::memset(r.time, '1', journal_time_size);
       }},
      {"slot 0", [](JournalReceipt& r, std::vector<JournalPosition>&) { r.slot = 0; }},
      {"51 positions",
       [](JournalReceipt& r, std::vector<JournalPosition>&) { r.position_count = 51; }},
      {"description without end",
       [](JournalReceipt&, std::vector<JournalPosition>& p) {
         // Spoils the second position, so a check of the first one alone would not find it.
         std::memset(p[1].description, 'x', journal_description_size);
       }},
  };
  for (const Case& c : cases) {
    std::vector<JournalPosition> positions;
    JournalReceipt r = test_receipt(1, "T_240326.DAT", 1, 3, 1, positions);
    // Done after test_receipt has set the position count, which resizing does not change. The
    // extra entries give the case of 51 positions something to point at, should the append read
    // that far.
    positions.resize(journal_max_positions + 1);
    c.spoil(r, positions);
    kasse::Status result = journal_append(journal, r, positions.data());
    EXPECT_EQ(result.code(), journal_error_record) << c.what;
    EXPECT_NE(result.text().find("nicht übernehmbar"_cp), std::string::npos) << c.what;
  }
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), 0);
}

// The database itself refuses to change or remove a transferred row, whoever asks.
TEST_P(JournalAppend, DatabaseRefusesUpdateAndDelete) {
  ASSERT_EQ(open(journal), 0);
  append_receipts(journal, 1, "T_240326.DAT", 2);
  // These go to the database on a connection of their own, past the journal's functions, so only
  // guards kept in the database can stop them. Some name one row and some the whole table.
  std::vector<std::string> statements = {
      "UPDATE journal_receipt SET receipt_sum = 0 WHERE sequence_number = 1",
      "UPDATE journal_receipt SET row_kind = 1",
      "DELETE FROM journal_receipt WHERE sequence_number = 2",
      "UPDATE journal_position SET total = 0 WHERE sequence_number = 1",
      "DELETE FROM journal_position",
  };
  // SQLite has no TRUNCATE statement. In PostgreSQL it does not fire row triggers for DELETE, so
  // it needs a guard of its own.
  if (GetParam() == Backend::postgres) {
    statements.push_back("TRUNCATE journal_position");
    statements.push_back("TRUNCATE journal_receipt, journal_position");
  }
  for (const std::string& sql : statements) {
    std::string error;
    EXPECT_FALSE(raw_execute(sql, &error)) << sql;
    // The word comes from the guard's own message; without this check a mistyped statement would
    // also pass as refused.
    EXPECT_NE(error.find("never"), std::string::npos) << sql << ": " << error;
  }
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), 2);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_position"), 6);
  // The three positions of receipt 1 still add up to 603, so the refused UPDATE has not set any
  // total to 0.
  EXPECT_EQ(raw_count("SELECT SUM(total) FROM journal_position WHERE sequence_number = 1"),
            101 + 201 + 301);
  expect_intact(journal, 1, 2);
  // Creating the schema again keeps the rows and the guards.
  ASSERT_EQ(journal_create_schema(journal), 0);
  EXPECT_FALSE(raw_execute("DELETE FROM journal_receipt"));
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), 2);
}

// Two shops transfer into one journal, each in its own transactions, interleaved: each has its
// own chain from 1, and a change in one shop's rows is found in that shop only.
TEST_P(JournalAppend, TwoShopsKeepTheirOwnChains) {
  // Each shop has its own connection here, as two separate transfers would.
  ASSERT_EQ(open(journal), 0);
  Journal second;
  ASSERT_EQ(open(second), 0);
  std::vector<JournalPosition> positions;
  for (int k = 0; k < 4; ++k) {
    for (auto [j, shop] : {std::pair<Journal*, int>{&journal, 1}, {&second, 2}}) {
      ASSERT_EQ(journal_begin(*j), 0);
      // Both shops use the same day file and slots, so only the shop number keeps their receipts
      // apart.
      JournalReceipt r = test_receipt(shop, "T_240326.DAT", 1 + 4 * k, 2, 10 * shop + k, positions);
      ASSERT_EQ(journal_append(*j, r, positions.data()), 0);
      EXPECT_EQ(r.sequence, k + 1);
      ASSERT_EQ(journal_commit(*j), 0);
    }
  }
  expect_intact(journal, journal_all_shops, 8);
  JournalVerification v;
  ASSERT_EQ(journal_verify(journal, journal_all_shops, v), 0);
  // The heads are expected in order of shop, one for each, and the indexing below relies on there
  // being two.
  ASSERT_EQ(v.heads.size(), 2u);
  EXPECT_EQ(v.heads[0].shop, 1);
  EXPECT_EQ(v.heads[0].last_sequence, 4);
  EXPECT_EQ(v.heads[1].shop, 2);
  EXPECT_EQ(v.heads[1].last_sequence, 4);

  auto intruder = raw();
  ASSERT_TRUE(intruder);
  // With the guards in place the database would refuse the UPDATE below, and there would be
  // nothing for the verification to find.
  lift_guards(*intruder);
  // Only the discount changes; the stored hashes stay. The hash reckoned anew over row 3 no longer
  // matches the stored one, while row 4 still links to that stored hash, so there is one finding
  // and not two.
  ASSERT_TRUE(intruder->execute(
      "UPDATE journal_receipt SET discount = discount - 1 WHERE shop = 2 AND sequence_number = 3"))
      << intruder->error();
  ASSERT_EQ(journal_verify(journal, journal_all_shops, v), 0);
  ASSERT_EQ(v.findings.size(), 1u);
  EXPECT_EQ(v.findings[0].shop, 2);
  EXPECT_EQ(v.findings[0].sequence, 3);
  EXPECT_EQ(v.findings[0].kind, JournalFindingKind::changed);
  expect_intact(journal, 1, 4);
}

// Two transfers of one shop at once, each receipt in its own transaction, on two connections:
// the chain stays one, with every receipt in it.
TEST_P(JournalAppend, ConcurrentTransfersOfOneShopChainInTurn) {
  ASSERT_EQ(open(journal), 0);
  Journal second;
  ASSERT_EQ(open(second), 0);
  // Runs on two threads at once. Each has its own connection, counter and text, which the test
  // reads only after join, so nothing here needs a lock.
  auto transfer = [](Journal* j, const char* day_file, int* failures, std::string* text) {
    for (int k = 0; k < 40; ++k) {
      std::vector<JournalPosition> positions;
      // The slots run from 1 to 118 and the two threads use different day files, so no append can
      // be refused as a duplicate. A failure would come from the two getting in each other's way.
      JournalReceipt r = test_receipt(3, day_file, 1 + 3 * k, 2, k, positions);
      // No journal_begin comes before it, so each append is a transaction by itself and the two
      // transfers can alternate between receipts. The text kept is that of the last failure.
      if (kasse::Status result = journal_append(*j, r, positions.data()); !result.ok()) {
        ++*failures;
        *text = result.text();
      }
    }
  };
  int failures_a = 0, failures_b = 0;
  std::string text_a, text_b;
  std::thread a(transfer, &journal, "T_240326.DAT", &failures_a, &text_a);
  std::thread b(transfer, &second, "T_250326.DAT", &failures_b, &text_b);
  a.join();
  b.join();
  EXPECT_EQ(failures_a, 0) << text_a;
  EXPECT_EQ(failures_b, 0) << text_b;
  // Two times 40 receipts. If both transfers had linked to the same last row, the chain would fork
  // and the verification would not find it intact.
  expect_intact(journal, 3, 80);
}

// A journal of the earlier layout, whose receipts do not name the generation of their day file,
// is refused with its reason and left as it is: its rows are not rewritten into this one.
TEST_P(JournalAppend, JournalOfTheEarlierLayoutIsRefusedAndLeftAsItIs) {
  // Builds the table by hand with one row in it. It has no column for the generation, and its
  // unique index covers only shop, day file and slot.
  ASSERT_TRUE(raw_execute(
      "CREATE TABLE journal_receipt (shop INTEGER NOT NULL, sequence_number BIGINT NOT NULL,"
      " row_kind SMALLINT NOT NULL, business_date TEXT NOT NULL, day_file TEXT NOT NULL,"
      " slot INTEGER NOT NULL, receipt_number INTEGER NOT NULL, sale_time TEXT NOT NULL,"
      " payment_kind SMALLINT NOT NULL, text_number SMALLINT NOT NULL,"
      " receipt_sum INTEGER NOT NULL, discount INTEGER NOT NULL,"
      " quantity_decimals SMALLINT NOT NULL, position_count SMALLINT NOT NULL,"
      " transferred_at TEXT NOT NULL, previous_hash TEXT NOT NULL, row_hash TEXT NOT NULL,"
      " PRIMARY KEY (shop, sequence_number));"
      "CREATE UNIQUE INDEX journal_receipt_transfer"
      " ON journal_receipt (shop, day_file, slot) WHERE row_kind = 0;"
      "INSERT INTO journal_receipt VALUES (1, 1, 0, '2026-03-24', 'T_240326.DAT', 1, 1, '1000',"
      " 1, 1, 100, 0, 0, 1, '2026-03-24 18:00:00', '00', '11')"));
  kasse::Status opened = open(journal);
  EXPECT_EQ(opened.code(), journal_error_version);
  // The text is in code page 437 and is turned into UTF-8 to compare with the literal.
  EXPECT_EQ(cp437_to_utf8(opened.text()),
            "Journal einer früheren Fassung (Bons ohne Generation der Tages-Datei): nicht "
            "verwendbar, ein neues Journal anlegen");
  // A refused opening must not leave a transaction open, which could hold locks against the
  // statements that follow.
  EXPECT_FALSE(journal.in_transaction);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), 1);
  std::string error;
  // The query has to fail, because a journal_position table would mean that part of the new schema
  // had been created before the refusal.
  EXPECT_FALSE(raw_execute("SELECT COUNT(*) FROM journal_position", &error))
      << "the schema was created beside the earlier table";

  // Where the journal's tables are not there, the same call creates them.
  ASSERT_TRUE(raw_execute("DROP TABLE journal_receipt"));
  // The same Journal object is opened again after the refusal, so a failed opening must leave it
  // fit for another try.
  ASSERT_EQ(open(journal), 0);
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM journal_receipt"), 0);
}

// Runs every test above once on each database; GetParam() tells a test which one it has.
INSTANTIATE_TEST_SUITE_P(Backends, JournalAppend,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backend_name);
