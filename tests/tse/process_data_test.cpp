// The process data of receipts, cash movements and closings in the DSFinV-K's form.
#include "tse/process_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kasse::tse;

namespace {

// Compares the process data strings with texts written out by hand, since these strings are what
// gets signed and one different character changes the signature. Amounts go in as whole cents and
// come out with two decimals. A receipt joins its kind, five VAT slots and its payments with '^',
// and the entries inside a part with '_'. The other tests check the pieces that go into this: kind
// names, the slot of a VAT key, and single amounts.
TEST(ProcessData, ReceiptsInTheirForm) {
  struct Case {
    ReceiptKind kind;
    std::int64_t slots[process_data_slots];
    std::vector<Payment> payments;
    const char* expected;
  } cases[] = {
      {ReceiptKind::beleg,
       {1190, 0, 0, 0, 0},
       {{1190, true}},
       "Beleg^11.90_0.00_0.00_0.00_0.00^11.90:Bar"},
      // Every slot filled, a cheque.
      {ReceiptKind::beleg,
       {100, 207, 1070, 5, 123456789},
       {{123458171, false}},
       "Beleg^1.00_2.07_10.70_0.05_1234567.89^1234581.71:Unbar"},
      // Negative amounts (a Storno), below one euro too.
      {ReceiptKind::beleg,
       {-1190, -5, 0, 0, 0},
       {{-1195, true}},
       "Beleg^-11.90_-0.05_0.00_0.00_0.00^-11.95:Bar"},
      // Mixed keys and two payments.
      {ReceiptKind::beleg,
       {2380, 1070, 0, 0, 99},
       {{2000, true}, {1549, false}},
       "Beleg^23.80_10.70_0.00_0.00_0.99^20.00:Bar_15.49:Unbar"},
      // An abandoned sale: no payment.
      {ReceiptKind::av_belegabbruch,
       {595, 0, 0, 0, 0},
       {},
       "AVBelegabbruch^5.95_0.00_0.00_0.00_0.00^"},
      {ReceiptKind::av_training,
       {0, 0, 0, 0, 0},
       {{0, true}},
       "AVTraining^0.00_0.00_0.00_0.00_0.00^0.00:Bar"},
      {ReceiptKind::av_belegstorno,
       {-100, 0, 0, 0, 0},
       {{-100, false}},
       "AVBelegstorno^-1.00_0.00_0.00_0.00_0.00^-1.00:Unbar"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(receipt_process_data(c.kind, c.slots, c.payments), c.expected);
  }
}

TEST(ProcessData, TheKindsAreTheDsfinvkNames) {
  const char* names[] = {"Beleg",       "AVTransfer",    "AVBestellung",
                         "AVTraining",  "AVBelegstorno", "AVBelegabbruch",
                         "AVSachbezug", "AVSonstige",    "AVRechnung"};
  // The cast ties each name to its enumerator's position, so reordering ReceiptKind breaks this
  // test.
  for (int k = 0; k < 9; ++k) {
    EXPECT_STREQ(receipt_kind_name(static_cast<ReceiptKind>(k)), names[k]);
  }
}

TEST(ProcessData, VatKeysFillTheirSlots) {
  // Indexed by the VAT key: keys 1 to 5 have slots 0 to 4, and 6 to 8 share slot 4 with key 5.
  // Keys 0 and 9 lie outside the range and give -1.
  const int slot_of_key[] = {-1, 0, 1, 2, 3, 4, 4, 4, 4, -1};
  for (int key = 0; key <= 9; ++key) EXPECT_EQ(process_data_slot(key), slot_of_key[key]) << key;
}

// The sign must come from the whole amount: -1 has zero euros, and -0 would print without a minus.
// INT64_MIN has no positive counterpart in 64 bits, so simply negating the amount would overflow.
TEST(ProcessData, AmountsTwoPlacesWithPoint) {
  struct Case {
    std::int64_t amount;
    const char* text;
  } cases[] = {{0, "0.00"},         {1, "0.01"},
               {-1, "-0.01"},       {10, "0.10"},
               {-99, "-0.99"},      {100, "1.00"},
               {-12345, "-123.45"}, {INT64_MIN, "-92233720368547758.08"}};
  for (const Case& c : cases) EXPECT_EQ(process_amount(c.amount), c.text) << c.amount;
}

TEST(ProcessData, MovementsAndClosings) {
  EXPECT_EQ(movement_process_data("Privatentnahme", -5000), "Privatentnahme^-50.00:Bar");
  EXPECT_EQ(movement_process_data("Anfangsbestand", 15000), "Anfangsbestand^150.00:Bar");
  EXPECT_EQ(closing_process_data(17), "Kassenabschluss^17");
}

}  // namespace
