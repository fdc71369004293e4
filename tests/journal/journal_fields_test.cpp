// The journal's rows as they are stored: the table definitions, the hash input and the rows of a
// journal written before stay exactly as they are, so that every journal there is still opens,
// reads and verifies.
#include <algorithm>
#include <cstring>

#include "journal/chain_hash.h"
#include "journal/journal_rows.h"
#include "journal/journal_schema.h"
#include "platform/cp437.h"
#include "tests/journal/journal_fixture.h"

using namespace kasse::journal;

namespace {

// The tables as every journal in use has them, byte for byte.
const char* const tables_of_today = R"sql(
CREATE TABLE IF NOT EXISTS journal_receipt (
  shop              INTEGER  NOT NULL,
  sequence_number   BIGINT   NOT NULL,
  row_kind          SMALLINT NOT NULL,
  business_date     TEXT     NOT NULL,
  day_file          TEXT     NOT NULL,
  generation        INTEGER  NOT NULL,
  slot              INTEGER  NOT NULL,
  receipt_number    INTEGER  NOT NULL,
  sale_time         TEXT     NOT NULL,
  payment_kind      SMALLINT NOT NULL,
  text_number       SMALLINT NOT NULL,
  receipt_sum       INTEGER  NOT NULL,
  discount          INTEGER  NOT NULL,
  quantity_decimals SMALLINT NOT NULL,
  position_count    SMALLINT NOT NULL,
  transferred_at    TEXT     NOT NULL,
  previous_hash     TEXT     NOT NULL,
  row_hash          TEXT     NOT NULL,
  PRIMARY KEY (shop, sequence_number)
);
CREATE UNIQUE INDEX IF NOT EXISTS journal_receipt_transfer
  ON journal_receipt (shop, day_file, generation, slot) WHERE row_kind = 0;
CREATE INDEX IF NOT EXISTS journal_receipt_date ON journal_receipt (business_date, shop);
CREATE TABLE IF NOT EXISTS journal_position (
  shop              INTEGER  NOT NULL,
  sequence_number   BIGINT   NOT NULL,
  position_number   SMALLINT NOT NULL,
  article_number    TEXT     NOT NULL,
  description       TEXT     NOT NULL,
  price             INTEGER  NOT NULL,
  quantity          INTEGER  NOT NULL,
  total             INTEGER  NOT NULL,
  discount_share    INTEGER  NOT NULL,
  vat_key           TEXT     NOT NULL,
  vat_rate          SMALLINT NOT NULL,
  vat               INTEGER  NOT NULL,
  discount_vat      INTEGER  NOT NULL,
  PRIMARY KEY (shop, sequence_number, position_number),
  FOREIGN KEY (shop, sequence_number) REFERENCES journal_receipt (shop, sequence_number)
);
CREATE TABLE IF NOT EXISTS journal_event (
  noted_at          TEXT     NOT NULL,
  shop              INTEGER  NOT NULL,
  event             TEXT     NOT NULL
);
CREATE TABLE IF NOT EXISTS journal_installation (
  shop              INTEGER  NOT NULL PRIMARY KEY,
  installation      TEXT     NOT NULL,
  recorded_at       TEXT     NOT NULL
);
)sql";

// A receipt of shop 7 with two positions, every field of its own value: a refund with an
// umlaut, a position without article and one of VAT key 0.
struct StoredReceipt {
  JournalReceipt receipt;
  JournalPosition positions[2];
};

// Every value here feeds the digest in stored_hash and the literals in stored_rows and
// stored_values, so changing one field means changing all three. The receipt agrees with its
// positions: the totals -1998 and 0 add up to the sum -1998, and the discount shares 90 and 10 to
// the discount 100.
StoredReceipt stored_receipt() {
  // The braces matter: the sequence and both hashes are not assigned below, and the hash test
  // passes this receipt on without an append having filled them.
  StoredReceipt s{};
  JournalReceipt& r = s.receipt;
  r.shop = 7;
  r.business_date = JournalDate{2026, 3, 24};
  std::strcpy(r.day_file, "T_240326.DAT");
  r.generation = 2;
  r.slot = 41;
  r.receipt_number = 12;
  std::strcpy(r.time, "0931");
  r.payment_kind = 2;
  r.text_number = 4;
  r.sum = -1998;
  r.discount = 100;
  r.quantity_decimals = 3;
  r.kind = journal_kind_transfer;
  // Must equal the number of elements in positions, since journal_append is handed only a pointer
  // to them and no count.
  r.position_count = 2;
  // A fixed time rather than the clock's, because it is part of the row that has to come out the
  // same on every run.
  std::strcpy(r.transferred_at, "2026-12-24 10:00:00");
  // Text in memory is CP437: 0x81 is ü and 0xE1 is ß. The tables hold the same text as UTF-8,
  // "Müsli groß", so this position also exercises the conversion in both directions. The s after
  // \x81 is no hex digit and therefore ends the escape.
  s.positions[0] =
      JournalPosition{"4711", "M\x81sli gro\xE1", -999, -2000, -1998, 90, '1', 700, -130, 5};
  // The empty article number has to be stored as an empty text, since the column is NOT NULL; it
  // shows as "||" in stored_rows. The VAT key is the character '0', not the number 0.
  s.positions[1] = JournalPosition{"", "Pfand", 0, 1000, 0, 10, '0', 0, 0, 0};
  return s;
}

// Its hash as the journal has always computed it, the first row of the shop's chain.
const char* const stored_hash = "c0fe8bf2669bb8239e490d68448b5d8775d4f00666505b1cc0dfe71443853597";

TEST(JournalFields, TablesAreDefinedAsInEveryJournalThereIs) {
  // Both dialects must give the very same text. The comparison is exact, so spaces count, and so
  // does the line break with which the raw string begins.
  for (SqlDialect dialect : {SqlDialect::sqlite, SqlDialect::postgres})
    EXPECT_EQ(std::string(journal_tables_sql(dialect)), tables_of_today);
}

// Pins the digest itself, without a database. A change in the order, the format or the set of
// hashed fields shows up here, before it could make existing chains fail their verification.
TEST(JournalFields, HashInputIsTheOneOfTheJournalsThereAre) {
  StoredReceipt s = stored_receipt();
  unsigned char hash[journal_hash_size];
  ASSERT_TRUE(receipt_hash(s.receipt, s.positions, 2, hash));
  EXPECT_EQ(hash_to_hex(hash), stored_hash);
}

// Its rows as the journal has always written them, in the columns named here.
const char* const receipt_columns =
    "shop, sequence_number, row_kind, business_date, day_file, generation, slot, receipt_number,"
    " sale_time, payment_kind, text_number, receipt_sum, discount, quantity_decimals,"
    " position_count, transferred_at, previous_hash, row_hash";
const char* const position_columns =
    "shop, sequence_number, position_number, article_number, description, price, quantity,"
    " total, discount_share, vat_key, vat_rate, vat, discount_vat";
// The receipt row comes first, then its positions in order. Sequence 1 and a previous hash of 64
// zeros mark the first row of a shop's chain.
const std::vector<std::string> stored_rows = {
    "7|1|0|2026-03-24|T_240326.DAT|2|41|12|0931|2|4|-1998|100|3|2|2026-12-24 10:00:00|"
    "0000000000000000000000000000000000000000000000000000000000000000|"
    "c0fe8bf2669bb8239e490d68448b5d8775d4f00666505b1cc0dfe71443853597",
    "7|1|1|4711|Müsli groß|-999|-2000|-1998|90|1|700|-130|5",
    "7|1|2||Pfand|0|1000|0|10|0|0|0|0",
};

// The same rows as SQL values.
const char* const stored_values =
    "INSERT INTO journal_receipt (%r) VALUES (7, 1, 0, '2026-03-24', 'T_240326.DAT', 2, 41, 12,"
    " '0931', 2, 4, -1998, 100, 3, 2, '2026-12-24 10:00:00',"
    " '0000000000000000000000000000000000000000000000000000000000000000',"
    " 'c0fe8bf2669bb8239e490d68448b5d8775d4f00666505b1cc0dfe71443853597');"
    "INSERT INTO journal_position (%p) VALUES"
    " (7, 1, 1, '4711', 'Müsli groß', -999, -2000, -1998, 90, '1', 700, -130, 5),"
    " (7, 1, 2, '', 'Pfand', 0, 1000, 0, 10, '0', 0, 0, 0)";

class JournalStoredRows : public JournalTest {
 protected:
  // Puts the rows in by plain SQL, past journal_append, so that the reading tests do not depend on
  // today's writing code. The tables must exist already, so the journal is opened first.
  void write_stored_rows() {
    std::string sql = stored_values;
    // Each placeholder occurs once and is two characters long. The column names put in for the
    // first contain no percent sign, so the search for the second still finds the right place.
    sql.replace(sql.find("%r"), 2, receipt_columns);
    sql.replace(sql.find("%p"), 2, position_columns);
    // The receipt is inserted ahead of its positions because the foreign key of journal_position
    // refers to it.
    ASSERT_TRUE(raw_execute(sql));
  }

  // The rows of a table in the columns named, as "a|b|c" each.
  std::vector<std::string> rows(const std::string& columns, const std::string& table,
                                const std::string& order) {
    std::vector<std::string> out;
    auto connection = raw();
    // One column more than there are commas: receipt_columns has 17 commas and gives 18. This
    // holds for plain column names only; an expression with a comma of its own would be counted as
    // two.
    const auto count = 1 + std::count(columns.begin(), columns.end(), ',');
    SqlRowVisitor each = [&](const SqlRow& row) {
      std::string line;
      // Numbers are read as text too, so one list of expected lines serves both databases.
      for (int k = 0; k < count; ++k) line += (k > 0 ? "|" : "") + row.text(k);
      out.push_back(line);
      return true;
    };
    // Without an order the database may return rows in any sequence, and the comparison with
    // stored_rows depends on it.
    std::string sql = "SELECT " + columns + " FROM " + table + " ORDER BY " + order;
    EXPECT_TRUE(connection && connection->run(1, sql.c_str(), nullptr, 0, &each))
        << (connection ? connection->error() : "");
    return out;
  }
};

// The fields of a receipt and its positions as they were written.
void expect_receipt(const JournalReceipt& r, const JournalPosition* p, int count,
                    const StoredReceipt& s) {
  const JournalReceipt& e = s.receipt;
  EXPECT_EQ(r.shop, e.shop);
  EXPECT_EQ(r.business_date.year, e.business_date.year);
  EXPECT_EQ(r.business_date.month, e.business_date.month);
  EXPECT_EQ(r.business_date.day, e.business_date.day);
  EXPECT_STREQ(r.day_file, e.day_file);
  EXPECT_EQ(r.generation, e.generation);
  EXPECT_EQ(r.slot, e.slot);
  EXPECT_EQ(r.receipt_number, e.receipt_number);
  EXPECT_STREQ(r.time, e.time);
  EXPECT_EQ(r.payment_kind, e.payment_kind);
  EXPECT_EQ(r.text_number, e.text_number);
  EXPECT_EQ(r.sum, e.sum);
  EXPECT_EQ(r.discount, e.discount);
  EXPECT_EQ(r.quantity_decimals, e.quantity_decimals);
  EXPECT_EQ(r.kind, e.kind);
  EXPECT_EQ(r.position_count, e.position_count);
  EXPECT_STREQ(r.transferred_at, e.transferred_at);
  // The sequence and the hashes are compared with constants, not with the expected receipt,
  // because stored_receipt() leaves them unset; they belong to the place in the chain.
  EXPECT_EQ(r.sequence, 1);
  EXPECT_EQ(hash_to_hex(r.previous_hash), std::string(64, '0'));
  EXPECT_EQ(hash_to_hex(r.hash), stored_hash);
  // Ends the function on a wrong count, before the loop could index beyond the two expected
  // positions.
  ASSERT_EQ(count, 2);
  for (int i = 0; i < count; ++i) {
    const JournalPosition& a = p[i];
    const JournalPosition& b = s.positions[i];
    // The texts are character arrays, so they are compared by content. The description must be
    // back in CP437 here, although the table holds UTF-8.
    EXPECT_STREQ(a.article_number, b.article_number) << i;
    EXPECT_STREQ(a.description, b.description) << i;
    EXPECT_EQ(a.price, b.price) << i;
    EXPECT_EQ(a.quantity, b.quantity) << i;
    EXPECT_EQ(a.total, b.total) << i;
    EXPECT_EQ(a.discount_share, b.discount_share) << i;
    EXPECT_EQ(a.vat_key, b.vat_key) << i;
    EXPECT_EQ(a.vat_rate, b.vat_rate) << i;
    EXPECT_EQ(a.vat, b.vat) << i;
    EXPECT_EQ(a.discount_vat, b.discount_vat) << i;
  }
}

TEST_P(JournalStoredRows, AppendWritesTheRowsAsEver) {
  ASSERT_EQ(open(journal), 0);
  StoredReceipt s = stored_receipt();
  // The append takes the receipt without sequence or hashes; the rows read afterwards show what it
  // worked out for them.
  ASSERT_EQ(journal_append(journal, s.receipt, s.positions), 0);
  std::vector<std::string> written = rows(receipt_columns, "journal_receipt", "sequence_number");
  for (const std::string& row :
       rows(position_columns, "journal_position", "sequence_number, position_number"))
    written.push_back(row);
  EXPECT_EQ(written, stored_rows);
}

// A journal written before reads back field by field and verifies, and the chain goes on from it.
TEST_P(JournalStoredRows, RowsWrittenBeforeAreReadAndVerified) {
  ASSERT_EQ(open(journal), 0);
  write_stored_rows();
  StoredReceipt s = stored_receipt();
  std::vector<JournalChainRow> chain = chain_of(journal, 7);
  // Stops the test here when the row is missing, as chain[0] is used from here on.
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_TRUE(chain[0].well_formed);
  expect_receipt(chain[0].receipt, chain[0].positions.data(),
                 static_cast<int>(chain[0].positions.size()), s);

  std::vector<JournalPosition> listed;
  // The first and last day are the same and equal the receipt's business date, so this also shows
  // that both ends of a range are included.
  JournalRange range{7, JournalDate{2026, 3, 24}, JournalDate{2026, 3, 24}};
  ASSERT_EQ(journal_positions(journal, range,
                              [&](const JournalReceipt& r, const JournalPosition& p, int number) {
                                // Position numbers start at 1: with nothing listed yet the first
                                // must be 1, and after one push the next must be 2.
                                EXPECT_EQ(number, static_cast<int>(listed.size()) + 1);
                                EXPECT_EQ(hash_to_hex(r.hash), stored_hash);
                                listed.push_back(p);
                                return true;
                              }),
            0);
  // Only the positions are new in this check; the receipt is the one from the chain, while the
  // listing's own receipt was compared by its hash in the visitor.
  expect_receipt(chain[0].receipt, listed.data(), static_cast<int>(listed.size()), s);

  std::vector<JournalPosition> positions;
  // Slot 45 keeps clear of the stored slot 41, as the unique index refuses a second transfer row
  // with the same shop, day file, generation and slot.
  JournalReceipt next = test_receipt(7, "T_240326.DAT", 45, 3, 5, positions);
  ASSERT_EQ(journal_append(journal, next, positions.data()), 0);
  // The new row must link to the digest of the row put in by SQL, which proves that the append
  // continues from what is in the table.
  EXPECT_EQ(hash_to_hex(next.previous_hash), stored_hash);
  JournalVerification v;
  ASSERT_EQ(journal_verify(journal, 7, v), 0);
  EXPECT_TRUE(v.intact);
  EXPECT_EQ(v.receipts, 2);
}

// The columns are found by their names, wherever a statement places them.
TEST_P(JournalStoredRows, FieldsAreReadByTheirColumnsNames) {
  ASSERT_EQ(open(journal), 0);
  write_stored_rows();
  // The columns in reverse order.
  std::string sql = "SELECT p.discount_vat, p.vat, p.vat_rate, p.vat_key, p.discount_share,"
                    " p.total, p.quantity, p.price, p.description, p.article_number,"
                    " p.position_number, r.row_hash, r.previous_hash, r.transferred_at,"
                    " r.position_count, r.quantity_decimals, r.discount, r.receipt_sum,"
                    " r.text_number, r.payment_kind, r.sale_time, r.receipt_number, r.slot,"
                    " r.generation, r.day_file, r.business_date, r.row_kind, r.sequence_number,"
                    " r.shop FROM journal_receipt r JOIN journal_position p"
                    " ON p.shop = r.shop AND p.sequence_number = r.sequence_number"
                    " ORDER BY p.position_number";
  auto connection = raw();
  ASSERT_TRUE(connection);
  // One reader serves both rows of the result, and both the receipt and the position part of each.
  JournalRowReader read;
  JournalReceipt receipt{};
  std::vector<JournalPosition> positions;
  bool well_formed = true;
  SqlRowVisitor each = [&](const SqlRow& row) {
    EXPECT_EQ(row.column_name(0), "discount_vat");
    // The join repeats the receipt's columns beside each position, so the same receipt is read
    // twice, and one failed read in either row leaves well_formed false.
    well_formed &= read.receipt(row, receipt);
    JournalPosition position;
    int number = 0;
    well_formed &= read.position(row, position, number);
    EXPECT_EQ(number, static_cast<int>(positions.size()) + 1);
    positions.push_back(position);
    return true;
  };
  ASSERT_TRUE(connection->run(1, sql.c_str(), nullptr, 0, &each)) << connection->error();
  EXPECT_TRUE(well_formed);
  expect_receipt(receipt, positions.data(), static_cast<int>(positions.size()), stored_receipt());
}

// Stands inside the unnamed namespace because the fixture class is declared there. Each of the
// three tests runs once per database against the same expected values.
INSTANTIATE_TEST_SUITE_P(Backends, JournalStoredRows,
                         ::testing::Values(Backend::sqlite, Backend::postgres), backend_name);

}  // namespace
