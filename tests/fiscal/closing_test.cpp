/*
 * Checks cash closings in three steps, each resting on the one before: the sign a movement's
 * entered amount gets, the sums compute_closing draws from transactions built in memory, and
 * closings recorded through FiscalRecords and read back from its file. Amounts are whole cents
 * throughout, and a difference is the counted cash less the book cash, so a shortage is negative.
 * The in-memory cases need no files; the recorded sequence needs a day file first, since its
 * receipts are booked there.
 */
#include "fiscal/closing.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fiscal/records_fixture.h"

using namespace kasse;
using namespace kasse::fiscal;

namespace {

// The amount is the signed effect, not what was typed in: a withdrawal of 2000 is passed here as
// -2000, the form movement_effect gives.
Transaction movement(std::int32_t number, Kind kind, std::int32_t effect) {
  Transaction t;
  t.number = number;
  t.kind = kind;
  t.amount = effect;
  return t;
}

// A discount carries the opposite sign of its sum, so what is paid is sum + discount: 1000 with
// -100 moves 900, and the Storno with -1000 and 100 takes the same 900 back.
Transaction receipt(std::int32_t number, Kind kind, Outcome outcome, int payment, std::int32_t sum,
                    std::int32_t discount = 0) {
  Transaction t;
  t.number = number;
  t.kind = kind;
  t.outcome = outcome;
  t.payment_kind = static_cast<std::int16_t>(payment);
  t.sum = sum;
  t.discount = discount;
  // The whole amount goes under one VAT key, after the discount, so that the VAT amounts agree
  // with what was paid.
  t.vat_amounts[1] = sum + discount;
  return t;
}

constexpr int cash = daybook::payment_cash, cheque = daybook::payment_cheque;

// Withdrawals and payouts are entered as positive amounts and come back negated; only Geldtransit
// is entered with its own sign. Zero is accepted for the opening balance alone. A difference
// cannot be entered at all, because the closing works it out itself.
TEST(MovementEffect, SignByKind) {
  struct Case {
    Kind kind;
    std::int32_t entered;
    bool ok;
    std::int32_t effect;
  } cases[] = {
      {Kind::anfangsbestand, 15000, true, 15000},
      {Kind::anfangsbestand, 0, true, 0},
      {Kind::anfangsbestand, -1, false, 0},
      {Kind::einlage, 500, true, 500},
      {Kind::einlage, 0, false, 0},
      {Kind::entnahme, 2000, true, -2000},
      {Kind::entnahme, -2000, false, 0},
      {Kind::geldtransit, -30000, true, -30000},
      {Kind::geldtransit, 5000, true, 5000},
      {Kind::geldtransit, 0, false, 0},
      {Kind::einzahlung, 1200, true, 1200},
      {Kind::auszahlung, 4599, true, -4599},
      {Kind::differenz, 100, false, 0},
      {Kind::beleg, 100, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.kind) << " " << c.entered);
    Result<std::int32_t> effect = movement_effect(c.kind, c.entered);
    EXPECT_EQ(effect.ok(), c.ok);
    // A refused entry has no value to read; the 0 in those rows only fills the field.
    if (c.ok) {
      EXPECT_EQ(effect.value(), c.effect);
    }
  }
}

TEST(Closing, CountedCashByDenomination) {
  // The counts run from the largest note down to the 1-ct coin: index 0 is 500 EUR, 2 is 100 EUR,
  // 6 is 5 EUR and 14 is 1 ct, together 71507 ct.
  std::int32_t pieces[denomination_count] = {1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 7};
  EXPECT_EQ(counted_cash(pieces), 50000 + 2 * 10000 + 3 * 500 + 7);
}

// Book cash and difference: movements by their effect, booked cash receipts with their
// discounts; cheques, abandoned sales and receipts not booked move no cash.
TEST(Closing, BookCashAndDifference) {
  struct Case {
    const char* name;
    std::vector<Transaction> since;
    std::int64_t counted;
    // In "a euro short" the book is 15000 + 1808 - 2000 = 14808, and 14708 counted gives -100. The
    // cash figure is 1808 there, as it holds receipts only and leaves the movements out.
    std::int64_t book, difference, cash, non_cash;
  } cases[] = {
      {"nothing", {}, 0, 0, 0, 0, 0},
      {"start only", {movement(1, Kind::anfangsbestand, 15000)}, 15000, 15000, 0, 0, 0},
      {"a euro short",
       {movement(1, Kind::anfangsbestand, 15000),
        receipt(2, Kind::beleg, Outcome::booked, cash, 1808), movement(3, Kind::entnahme, -2000)},
       14708,
       14808,
       -100,
       1808,
       0},
      {"discount, cheque, storno",
       {receipt(1, Kind::beleg, Outcome::booked, cash, 1000, -100),
        receipt(2, Kind::beleg, Outcome::booked, cheque, 5000),
        receipt(3, Kind::storno, Outcome::booked, cash, -1000, 100)},
       0,
       0,
       0,
       0,
       5000},
      {"not booked, abandoned, undecided move nothing",
       {receipt(1, Kind::beleg, Outcome::not_booked, cash, 1000),
        receipt(2, Kind::belegabbruch, Outcome::booked, cash, 700),
        receipt(3, Kind::beleg, Outcome::undecided, cash, 300)},
       50,
       0,
       50,
       0,
       0},
      {"every movement",
       {movement(1, Kind::anfangsbestand, 10000), movement(2, Kind::einlage, 5000),
        movement(3, Kind::entnahme, -1000), movement(4, Kind::geldtransit, -8000),
        movement(5, Kind::einzahlung, 250), movement(6, Kind::auszahlung, -499)},
       5751,
       5751,
       0,
       0,
       0},
  };
  std::int32_t none[denomination_count] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(book_cash(c.since), c.book);
    std::int32_t pieces[denomination_count] = {};
    // One entry is enough to reach any counted amount, as its piece count equals the cents.
    pieces[denomination_count - 1] = static_cast<std::int32_t>(c.counted);  // in 1-ct coins
    Closing closing = compute_closing(c.since, 4, 1, fiscal_end, pieces);
    EXPECT_EQ(closing.book_cash, c.book);
    EXPECT_EQ(closing.counted_cash, c.counted);
    EXPECT_EQ(closing.difference, c.difference);
    EXPECT_EQ(closing.cash, c.cash);
    EXPECT_EQ(closing.non_cash, c.non_cash);
    std::int32_t last = c.since.empty() ? 0 : c.since.back().number;
    // A difference takes the number after the last transaction and becomes the closing's last
    // number: three transactions and a shortage give 4 for both. A balanced till uses up no number
    // and reports 0.
    EXPECT_EQ(closing.difference_number, c.difference != 0 ? last + 1 : 0);
    EXPECT_EQ(closing.last_number, last + (c.difference != 0 ? 1 : 0));
    // With an empty drawer the whole book cash is missing, so the difference is its negative.
    EXPECT_EQ(compute_closing(c.since, 4, 1, fiscal_end, none).difference, -c.book);
  }
}

// Closings recorded one after another: Z numbers ascend across starts, each covers what came
// after the one before, its difference is a movement of its own that the next does not count.
TEST_F(FiscalTest, ClosingsInSequence) {
  ASSERT_TRUE(daybook::create_day_file().ok());
  std::int32_t pieces[denomination_count] = {};
  pieces[4] = 5;  // 5 x 20 EUR
  {
    // The scope ends the first program's records, so the second closing can continue the numbers
    // only from what the file holds.
    FiscalRecords records;
    ASSERT_TRUE(records.open("C:/DATEN/").ok());
    ASSERT_TRUE(records.record_cash_movement(Kind::anfangsbestand, fiscal_start, 8000, "").ok());
    ASSERT_EQ(book_with_record(records, TestReceipt()), 2);
    ASSERT_EQ(book_with_record(records, TestReceipt(cheque)), 3);
    Result<Closing> z1 = records.record_closing(fiscal_end, pieces);
    ASSERT_TRUE(z1.ok()) << z1.status().text();
    EXPECT_EQ(z1.value().z_number, 1);
    EXPECT_EQ(z1.value().first_number, 1);
    // The cheque receipt adds nothing here, though it counts among the receipts and in the VAT
    // totals below. The book is 9808, and the 10000 counted leave a surplus of 192.
    EXPECT_EQ(z1.value().book_cash, 8000 + 1808);
    EXPECT_EQ(z1.value().difference, 10000 - 9808);
    EXPECT_EQ(z1.value().difference_number, 4);
    EXPECT_EQ(z1.value().last_number, 4);
    EXPECT_EQ(z1.value().vat_totals[1], 2 * 1798);
    EXPECT_EQ(z1.value().receipts, 2);
  }
  FiscalRecords records;
  ASSERT_TRUE(records.open("C:/DATEN/").ok());
  ASSERT_TRUE(records.record_cash_movement(Kind::anfangsbestand, fiscal_start, 10000, "").ok());
  Result<Closing> z2 = records.record_closing(fiscal_end, pieces);
  ASSERT_TRUE(z2.ok());
  EXPECT_EQ(z2.value().z_number, 2);
  // The range starts after movement 4, the first closing's difference. Were that movement counted
  // again, the book would be 10192 and the difference -192 instead of 0.
  EXPECT_EQ(z2.value().first_number, 5);
  EXPECT_EQ(z2.value().last_number, 5);
  EXPECT_EQ(z2.value().difference, 0);
  EXPECT_EQ(z2.value().difference_number, 0);

  Result<FiscalLog> log = read_fiscal_log("C:/DATEN/");
  ASSERT_TRUE(log.ok());
  ASSERT_EQ(log.value().closings.size(), 2u);
  EXPECT_EQ(log.value().closings[0], records.log().closings[0]);
  EXPECT_EQ(log.value().closings[1], z2.value());
  // Numbers start at 1 and the list at 0, so index 3 holds number 4.
  const Transaction& difference = log.value().transactions[3];
  EXPECT_EQ(difference.kind, Kind::differenz);
  EXPECT_EQ(difference.number, 4);
  EXPECT_EQ(difference.amount, 192);
  EXPECT_TRUE(log.value().since_last_closing().empty());

  // Checked again from their transactions, both closings hold; a figure changed does not.
  EXPECT_TRUE(closings_not_matching(log.value()).empty());
  FiscalLog changed = log.value();
  changed.closings[0].cash += 1;
  // The result lists Z numbers, not positions in the list: the changed closing sits at index 0 and
  // is reported as 1.
  EXPECT_EQ(closings_not_matching(changed), std::vector<std::int32_t>{1});
  // Starts from the unchanged log again, so that the next mismatch can come only from the receipt.
  // The second closing still holds, as its range begins at number 5.
  changed = log.value();
  changed.transactions[1].sum -= 100;  // a receipt's amount changed after its closing
  EXPECT_EQ(closings_not_matching(changed), std::vector<std::int32_t>{1});
}

}  // namespace
