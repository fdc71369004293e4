// What the evaluation and the export read from the journal: the totals of a range and its
// positions.
#include <string>

#include "journal/journal.h"
#include "journal/journal_failure.h"
#include "journal/journal_fiscal.h"
#include "journal/journal_rows.h"
#include "journal/journal_schema.h"
#include "platform/cp437.h"

namespace kasse::journal {

using namespace platform;

namespace {

// Fills $1 to $3 of the range statements, in this order. A negative shop stands for each shop and
// is bound as -1. Both dates count as inside the range: shop 3 for January 2024 binds 3,
// "2024-01-01" and "2024-01-31".
void range_values(SqlValueList& list, const JournalRange& range) {
  list.add(range.shop < 0 ? -1 : range.shop);
  list.add_text(journal_iso_date(range.from));
  list.add_text(journal_iso_date(range.to));
}

// Expects an open connection; the public functions test that before they come here.
bool run(Journal& journal, int statement, const SqlValueList& list, const SqlRowVisitor& each) {
  return journal.connection->run(statement, journal_statement_sql(statement), list.values.data(),
                                 static_cast<int>(list.values.size()), &each);
}

// The reads of one evaluation see one state of the journal, also while a transfer commits.
class ReadSnapshot {
 public:
  // Inside an open transaction the reads simply join it, because a second BEGIN cannot be nested.
  // PostgreSQL needs REPEATABLE READ, since by default each statement sees its own state; in
  // SQLite a deferred transaction keeps the state of its first read.
  explicit ReadSnapshot(Journal& journal) : journal_(journal) {
    if (journal.in_transaction) return;
    SqlConnection& c = *journal.connection;
    open_ = c.execute(c.dialect() == SqlDialect::postgres
                          ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"
                          : "BEGIN DEFERRED");
  }
  ~ReadSnapshot() {
    if (open_) abandon_transaction(*journal_.connection);  // a read: nothing to keep
  }
  // Tells a BEGIN that failed from one that was not needed.
  bool failed() const { return !journal_.in_transaction && !open_; }

 private:
  Journal& journal_;
  // True only when this object began the transaction, so the destructor leaves a caller's
  // transaction alone.
  bool open_ = false;
};

Status unreadable_row() {
  return journal_fail(journal_error_damaged, "Journal: Satz nicht lesbar"_cp);
}

// The statements of a totals report: the receipts' count, the sums per rate, per payment kind.
struct TotalsStatements {
  int count, rates, payments;
};

// Expects zeroed totals, as the visitors add to them. The three statements run one after the other
// inside one snapshot, so the count, the rates and the payments belong together.
Status totals_of(Journal& journal, const SqlValueList& list, TotalsStatements statements,
                 JournalTotals& totals) {
  ReadSnapshot snapshot(journal);
  if (snapshot.failed()) return journal_database_failure(journal);
  // The visitors only note an unreadable value and read on; the verdict falls after the last
  // statement.
  bool readable = true;

  SqlRowVisitor count = [&](const SqlRow& row) {
    readable &= row.integer(0, totals.receipts);
    return true;
  };
  if (!run(journal, statements.count, list, count)) return journal_database_failure(journal);

  // The column numbers follow the SELECT list of the rate statements; both variants have the same
  // order.
  SqlRowVisitor rate = [&](const SqlRow& row) {
    JournalRateTotals r{};
    std::int64_t value = 0;
    readable &= row.integer(0, value);
    r.vat_rate = static_cast<std::int16_t>(value);
    // The cast above would wrap a rate outside 16 bits: 40000 would turn into -25536.
    readable &= value >= -32768 && value <= 32767;
    readable &= row.integer(1, r.positions) && row.integer(2, r.gross) && row.integer(3, r.vat) &&
                row.integer(4, r.discount) && row.integer(5, r.discount_vat);
    // Net is derived, not read: a gross of 1190 with 190 VAT gives 1000.
    r.net = r.gross - r.vat;
    r.discount_net = r.discount - r.discount_vat;
    totals.positions += r.positions;
    totals.gross += r.gross;
    totals.vat += r.vat;
    totals.discount += r.discount;
    totals.discount_vat += r.discount_vat;
    totals.rates.push_back(r);
    return true;
  };
  if (!run(journal, statements.rates, list, rate)) return journal_database_failure(journal);
  totals.net = totals.gross - totals.vat;
  totals.discount_net = totals.discount - totals.discount_vat;

  SqlRowVisitor payment = [&](const SqlRow& row) {
    std::int64_t kind = 0, amount = 0;
    readable &= row.integer(0, kind) && row.integer(1, amount);
    // As the day's totals: kind 1 is cash, 2 cheque, any other counts nowhere.
    if (kind == 1) totals.cash += amount;
    if (kind == 2) totals.cheque += amount;
    return true;
  };
  if (!run(journal, statements.payments, list, payment)) return journal_database_failure(journal);
  // A partial sum must not pass for a result, so the totals go back to zero.
  if (!readable) {
    totals = JournalTotals{};
    return unreadable_row();
  }
  return {};
}

}  // namespace

// Selects by business date and takes rows of any row_kind, unlike the totals by closings.
Status journal_totals(Journal& journal, const JournalRange& range, JournalTotals& totals) {
  totals = JournalTotals{};
  if (!journal.connection) return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp);
  SqlValueList list;
  range_values(list, range);
  return totals_of(journal, list,
                   {statement_receipt_count, statement_rate_totals, statement_payment_totals},
                   totals);
}

// Totals of the receipts that the closings from_z to to_z cover, both included. The shop must be a
// real number here: a negative one matches no row instead of meaning each shop.
Status journal_closing_totals(Journal& journal, std::int32_t shop, std::int32_t from_z,
                              std::int32_t to_z, JournalTotals& totals) {
  totals = JournalTotals{};
  if (!journal.connection) return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp);
  // The closing statements join journal_fiscal and journal_closing, so without these tables they
  // could not run.
  if (!journal.fiscal_tables)
    return journal_fail(journal_error_schema, "Journal ohne Tabellen der Fiskalsätze"_cp);
  SqlValueList list;
  list.add(shop);
  list.add(from_z);
  list.add(to_z);
  return totals_of(journal, list,
                   {statement_closing_count, statement_closing_rate_totals,
                    statement_closing_payment_totals},
                   totals);
}

// One statement sees one state, so no snapshot is needed. The visitor ends the reading by
// returning false, which is no error. Receipts without positions do not appear, as the statement
// uses an inner join.
Status journal_positions(Journal& journal, const JournalRange& range,
                         const JournalPositionVisitor& visit) {
  if (!journal.connection) return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp);
  SqlValueList list;
  range_values(list, range);
  bool readable = true;
  JournalRowReader read;
  SqlRowVisitor each = [&](const SqlRow& row) {
    JournalReceipt receipt;
    JournalPosition position;
    int number = 0;
    // Reading stops at the first unreadable row; the rows before it have already gone to the
    // visitor.
    if (!read.receipt(row, receipt) || !read.position(row, position, number)) {
      readable = false;
      return false;
    }
    return visit(receipt, position, number);
  };
  if (!run(journal, statement_positions, list, each)) return journal_database_failure(journal);
  if (!readable) return unreadable_row();
  return {};
}

}  // namespace kasse::journal
