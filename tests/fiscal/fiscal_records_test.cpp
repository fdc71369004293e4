#include "fiscal/fiscal_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fiscal/closing.h"
#include "platform/cp437.h"
#include "tests/fiscal/records_fixture.h"
#include "tests/support/intercepts.h"
#include "tests/support/test_support.h"

using namespace kasse;
using namespace kasse::fiscal;
using kasse::platform::operator""_cp;
using kasse::testing::le16;
using kasse::testing::le32;
using kasse::testing::read_host_file;
using kasse::testing::write_host_file;

namespace {

const std::string fiscal_head = fiscal_fixture_head();
const std::string entnahme_frame = entnahme_fixture_frame();

TEST_F(FiscalTest, MovementFrameByteForByteBothWays) {
  {
    FiscalRecords records;
    ASSERT_TRUE(records.open("C:/DATEN/").ok());
    Result<std::int32_t> number = records.record_cash_movement(Kind::entnahme,
                                                               {2027, 1, 2, 9, 30, 5}, 2000,
                                                               "Privat");
    ASSERT_TRUE(number.ok()) << number.status().text();
    EXPECT_EQ(number.value(), 1);
  }
  EXPECT_EQ(kasse::testing::escaped(read_host_file(data(fiscal_file_name))),
            kasse::testing::escaped(fiscal_head + entnahme_frame));

  write_host_file(data(fiscal_file_name),
                  fiscal_head + entnahme_frame + entnahme_frame.substr(0, 9));
  Result<FiscalLog> log = read_fiscal_log("C:/DATEN/");
  ASSERT_TRUE(log.ok()) << log.status().text();
  ASSERT_EQ(log.value().transactions.size(), 1u);
  const Transaction& t = log.value().transactions[0];
  EXPECT_EQ(t.number, 1);
  EXPECT_EQ(t.kind, Kind::entnahme);
  EXPECT_EQ(t.amount, -2000);
  EXPECT_STREQ(t.text, "Privat");
  EXPECT_EQ(t.start, (FiscalTime{2027, 1, 2, 9, 30, 5}));
}

TEST_F(FiscalTest, TillTimeFromTheClock) {
  kasse::testing::ScopedFixedClock clock({2027, 1, 2, 6}, {23, 59, 58, 99});
  EXPECT_EQ(till_time(), (FiscalTime{2027, 1, 2, 23, 59, 58}));
}

// A torn last frame is cut off before the next is written; bytes beyond one frame's worth, a
// number out of its sequence, or another head make a damaged file that is refused and left
// alone.
TEST_F(FiscalTest, TornTailCutDamageRefused) {
  struct Case {
    std::string tail;
    bool taken;
  } cases[] = {
      {entnahme_frame.substr(0, 30), true},
      {std::string(40, '\0'), true},
      {std::string(4000, '\0'), false},
      {entnahme_frame, false},  // number 1 again
  };
  for (const Case& c : cases) {
    write_host_file(data(fiscal_file_name), fiscal_head + entnahme_frame + c.tail);
    FiscalRecords records;
    Status opened = records.open("C:/DATEN/");
    EXPECT_EQ(opened.ok(), c.taken);
    if (!c.taken) {
      EXPECT_EQ(opened.code(), 16);
      EXPECT_EQ(opened.text(), "Aufzeichnungen beschädigt: C:/DATEN/FISKAL.DAT"_cp);
      EXPECT_EQ(read_host_file(data(fiscal_file_name)), fiscal_head + entnahme_frame + c.tail);
      continue;
    }
    ASSERT_TRUE(records.record_cash_movement(Kind::einlage, fiscal_end, 500, "Wechselgeld").ok());
    Result<FiscalLog> log = read_fiscal_log("C:/DATEN/");
    ASSERT_TRUE(log.ok());
    ASSERT_EQ(log.value().transactions.size(), 2u);
    EXPECT_EQ(log.value().transactions[1].number, 2);
    EXPECT_EQ(log.value().transactions[1].amount, 500);
  }
  write_host_file(data(fiscal_file_name), "KASSE-FISKAL" + le16(2) + le16(0));
  FiscalRecords records;
  EXPECT_EQ(records.open("C:/DATEN/").code(), 16);
}

// One sequence over receipts, a failed booking, an abandoned sale, movements, a Storno, a day
// file deleted and made anew, another day and a restart: the numbers run on without a gap, the
// failed booking keeps its number with its trace.
TEST_F(FiscalTest, NumbersRunOnAcrossDayFilesAndStarts) {
  using daybook::create_day_file;
  auto records = std::make_unique<FiscalRecords>();
  ASSERT_TRUE(records->open("C:/DATEN/").ok());
  ASSERT_TRUE(create_day_file().ok());
  TestReceipt sale;
  EXPECT_EQ(book_with_record(*records, sale), 1);
  ASSERT_TRUE(records->record_cash_movement(Kind::anfangsbestand, fiscal_start, 10000, "").ok());
  // A booking that fails: its number is taken, recorded as not booked.
  {
    Result<std::int32_t> number = records->begin_receipt(Kind::beleg, 0, fiscal_start, fiscal_end,
                                                         sale.header, sale.positions);
    ASSERT_TRUE(number.ok());
    EXPECT_EQ(number.value(), 3);
    ASSERT_TRUE(records->finish_receipt(Status::failure(11, "Fehler beim Schreiben")).ok());
  }
  ASSERT_TRUE(
      records->record_abandoned(fiscal_start, fiscal_end, sale.header, sale.positions).ok());
  // A Storno names a booked Beleg: neither the movement nor the receipt that was not booked.
  for (std::int32_t wrong : {0, 2, 3, 9})
    EXPECT_EQ(book_with_record(*records, TestReceipt(daybook::payment_cash, -1), Kind::storno,
                               wrong),
              -1);
  EXPECT_EQ(book_with_record(*records, TestReceipt(daybook::payment_cash, -1), Kind::storno, 1), 5);
  // The day file deleted and made anew, then another day.
  ASSERT_TRUE(daybook::close_day_file().ok());
  ASSERT_TRUE(platform::dos_remove_file(daybook::day_file.path));
  ASSERT_TRUE(create_day_file().ok());
  EXPECT_EQ(book_with_record(*records, sale), 6);
  ASSERT_TRUE(daybook::close_day_file().ok());
  daybook::day_file_name("060391");
  ASSERT_TRUE(create_day_file().ok());
  records = std::make_unique<FiscalRecords>();  // a restart
  ASSERT_TRUE(records->open("C:/DATEN/").ok());
  EXPECT_EQ(book_with_record(*records, sale), 7);

  Result<FiscalLog> log = read_fiscal_log("C:/DATEN/");
  ASSERT_TRUE(log.ok());
  struct Expected {
    Kind kind;
    Outcome outcome;
    const char* day_file;
    std::int32_t slot, reference;
  } expected[] = {
      {Kind::beleg, Outcome::booked, "T_050391.DAT", 1, 0},
      {Kind::anfangsbestand, Outcome::booked, "", 0, 0},
      {Kind::beleg, Outcome::not_booked, "T_050391.DAT", 4, 0},
      {Kind::belegabbruch, Outcome::booked, "", 0, 0},
      {Kind::storno, Outcome::booked, "T_050391.DAT", 4, 1},
      {Kind::beleg, Outcome::booked, "T_050391.DAT", 1, 0},
      {Kind::beleg, Outcome::booked, "T_060391.DAT", 1, 0},
  };
  ASSERT_EQ(log.value().transactions.size(), std::size(expected));
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(k);
    const Transaction& t = log.value().transactions[k];
    EXPECT_EQ(t.number, static_cast<std::int32_t>(k + 1));
    EXPECT_EQ(t.kind, expected[k].kind);
    EXPECT_EQ(t.outcome, expected[k].outcome);
    EXPECT_STREQ(t.day_file, expected[k].day_file);
    EXPECT_EQ(t.slot, expected[k].slot);
    EXPECT_EQ(t.reference, expected[k].reference);
  }
  const Transaction& first = log.value().transactions[0];
  EXPECT_EQ(first.start, fiscal_start);
  EXPECT_EQ(first.end, fiscal_end);
  EXPECT_EQ(first.vat_amounts[1], 1798);
  EXPECT_EQ(first.vat_amounts[2], 10);
  const Transaction& abandoned = log.value().transactions[3];
  ASSERT_EQ(abandoned.positions.size(), 2u);
  EXPECT_STREQ(abandoned.positions[0].article_number, "2002");
  EXPECT_STREQ(abandoned.positions[1].description, "T\x81te");
  EXPECT_EQ(abandoned.positions[0].total, 1798);
  EXPECT_EQ(log.value().transactions[4].total(), -1808);
}

// What became of a receipt in flight before its program ended.
enum class Then { booked, not_booked, other_receipt_there, day_file_gone };

// From no files (the day file of the fixture, FISKAL.DAT): a receipt (TestReceipt) begun by a
// program that ended without its outcome, booked into the day file or not, or another receipt
// booked at its slot; the day file closed (day_file_gone: the caller removes it).
void leave_receipt_in_flight(Then then) {
  ASSERT_TRUE(daybook::close_day_file().ok());
  static_cast<void>(platform::dos_remove_file(daybook::day_file.path));
  static_cast<void>(platform::dos_remove_file("C:/DATEN/FISKAL.DAT"));
  ASSERT_TRUE(daybook::create_day_file().ok());
  TestReceipt sale;
  {
    FiscalRecords ended;
    ASSERT_TRUE(ended.open("C:/DATEN/").ok());
    ASSERT_TRUE(
        ended.begin_receipt(Kind::beleg, 0, fiscal_start, fiscal_end, sale.header, sale.positions)
            .ok());
    if (then == Then::booked) {
      ASSERT_TRUE(daybook::book_receipt(sale.header, sale.positions).ok());
    }
    if (then == Then::other_receipt_there) {
      TestReceipt other(daybook::payment_cheque);
      ASSERT_TRUE(daybook::book_receipt(other.header, other.positions).ok());
    }
  }  // ended without finish_receipt
  ASSERT_TRUE(daybook::close_day_file().ok());
}

// A receipt left in flight (begin, then the program ended) is settled by the next start by what
// the day file holds at its slot.
TEST_F(FiscalTest, InFlightReceiptSettledAtStart) {
  struct Case {
    Then then;
    Outcome outcome;
  } cases[] = {
      {Then::booked, Outcome::booked},
      {Then::not_booked, Outcome::not_booked},
      {Then::other_receipt_there, Outcome::not_booked},
      {Then::day_file_gone, Outcome::undecided},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.then));
    ASSERT_NO_FATAL_FAILURE(leave_receipt_in_flight(c.then));
    if (c.then == Then::day_file_gone) {
      ASSERT_TRUE(platform::dos_remove_file(daybook::day_file.path));
    }

    FiscalRecords next;
    ASSERT_TRUE(next.open("C:/DATEN/").ok());
    Result<std::vector<Settlement>> settled = next.settle_at_start();
    ASSERT_TRUE(settled.ok()) << settled.status().text();
    ASSERT_EQ(settled.value().size(), 1u);
    EXPECT_EQ(settled.value()[0].number, 1);
    EXPECT_EQ(settled.value()[0].outcome, c.outcome);
    Result<std::vector<Settlement>> again = next.settle_at_start();
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.value().empty());
    Result<FiscalLog> log = read_fiscal_log("C:/DATEN/");
    ASSERT_TRUE(log.ok());
    ASSERT_EQ(log.value().transactions.size(), 1u);
    EXPECT_EQ(log.value().transactions[0].outcome, c.outcome);
    EXPECT_TRUE(log.value().transactions[0].settled_at_start);
  }
}

// A cash movement or a closing by another program settles a receipt left in flight first, by
// what the day file holds, and then takes the number after it; the closing counts the receipt
// as the settlement found it.
TEST_F(FiscalTest, InFlightReceiptSettledByTheNextRecord) {
  enum class Record { movement, closing };
  struct Case {
    Record record;
    bool booked;
  } cases[] = {
      {Record::movement, true},
      {Record::movement, false},
      {Record::closing, true},
      {Record::closing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.record) * 2 + (c.booked ? 0 : 1));
    ASSERT_NO_FATAL_FAILURE(leave_receipt_in_flight(c.booked ? Then::booked : Then::not_booked));

    FiscalRecords next;
    ASSERT_TRUE(next.open("C:/DATEN/").ok());
    const Outcome expected = c.booked ? Outcome::booked : Outcome::not_booked;
    if (c.record == Record::movement) {
      Result<std::int32_t> number = next.record_cash_movement(Kind::einlage, fiscal_end, 500, "");
      ASSERT_TRUE(number.ok()) << number.status().text();
      EXPECT_EQ(number.value(), 2);
    } else {
      // Counted as booked: no difference movement of its own.
      std::int32_t pieces[denomination_count] = {};
      pieces[denomination_count - 1] = c.booked ? 1808 : 0;
      Result<Closing> closing = next.record_closing(fiscal_end, pieces);
      ASSERT_TRUE(closing.ok()) << closing.status().text();
      EXPECT_EQ(closing.value().first_number, 1);
      EXPECT_EQ(closing.value().last_number, 1);
      EXPECT_EQ(closing.value().receipts, c.booked ? 1 : 0);
      EXPECT_EQ(closing.value().vat_totals[1], c.booked ? 1798 : 0);
      EXPECT_EQ(closing.value().cash, c.booked ? 1808 : 0);
      EXPECT_EQ(closing.value().difference_number, 0);
    }
    Result<FiscalLog> log = read_fiscal_log("C:/DATEN/");
    ASSERT_TRUE(log.ok()) << log.status().text();
    ASSERT_EQ(log.value().transactions.size(), c.record == Record::movement ? 2u : 1u);
    EXPECT_EQ(log.value().transactions[0].outcome, expected);
    EXPECT_TRUE(log.value().transactions[0].settled_at_start);
    EXPECT_EQ(log.value().closings.size(), c.record == Record::closing ? 1u : 0u);
  }
}

// While one program has a receipt in flight, another waits for it rather than settling it.
TEST_F(FiscalTest, InFlightReceiptKeepsTheLock) {
  ASSERT_TRUE(daybook::create_day_file().ok());
  FiscalRecords booking, other;
  ASSERT_TRUE(booking.open("C:/DATEN/").ok());
  ASSERT_TRUE(other.open("C:/DATEN/").ok());
  TestReceipt sale;
  ASSERT_TRUE(
      booking.begin_receipt(Kind::beleg, 0, fiscal_start, fiscal_end, sale.header, sale.positions)
          .ok());
  EXPECT_EQ(other.record_cash_movement(Kind::einlage, fiscal_end, 100, "").status().code(), 22);
  ASSERT_TRUE(daybook::book_receipt(sale.header, sale.positions).ok());
  ASSERT_TRUE(booking.finish_receipt(Status::success()).ok());
  Result<std::int32_t> number = other.record_cash_movement(Kind::einlage, fiscal_end, 100, "");
  ASSERT_TRUE(number.ok());
  EXPECT_EQ(number.value(), 2);
  EXPECT_EQ(other.log().transactions[0].outcome, Outcome::booked);
}

}  // namespace

namespace {

TseRecord device_answer(std::int64_t number, std::int64_t counter) {
  TseRecord r;
  r.present = true;
  r.recorded = {2027, 1, 2, 9, 30, 6};
  r.transaction_number = number;
  r.start_time = 1798875000;
  r.log_time = 1798875005;
  r.signature_counter = counter;
  r.serial_number = std::string(32, '\x5a');
  r.signature_algorithm = "ecdsa-plain-SHA256";
  r.time_format = "unixTime";
  r.signature = std::string(64, '\x01');
  r.client_id = "K-1";
  r.process_type = "SonstigerVorgang";
  r.process_data = "Privatentnahme^-20.00:Bar";
  r.public_key = std::string(65, '\x04');
  return r;
}

TseRecord device_failure(const char* text, const FiscalTime& when) {
  TseRecord r;
  r.present = r.failed = true;
  r.error = text;
  r.recorded = when;
  return r;
}

}  // namespace

// The device's answers and failures are read back as written, the key once per device; an
// earlier file without them reads as before (the movement fixture above); a second answer for
// one record is refused; the Ausfallprotokoll runs from the first failure to the next answer.
TEST_F(FiscalTest, DeviceAnswersAndFailuresReadBack) {
  {
    FiscalRecords records;
    ASSERT_TRUE(records.open("C:/DATEN/").ok());
    for (std::int64_t k = 1; k <= 3; ++k)
      ASSERT_TRUE(records
                      .record_cash_movement(Kind::entnahme, {2027, 1, 2, 9, 30, 5}, 2000, "Privat",
                                            k == 2 ? tse_not_started : k)
                      .ok());
    ASSERT_TRUE(records.record_tse(TseOwner::transaction, 1, device_answer(1, 2)).ok());
    EXPECT_FALSE(records.record_tse(TseOwner::transaction, 1, device_answer(1, 2)).ok());
    EXPECT_FALSE(records.record_tse(TseOwner::transaction, 9, device_answer(9, 2)).ok());
    ASSERT_TRUE(records
                    .record_tse(TseOwner::transaction, 2,
                                device_failure("TSE nicht erreichbar", {2027, 1, 2, 9, 40, 0}))
                    .ok());
    ASSERT_TRUE(records.record_tse(TseOwner::transaction, 3, device_answer(3, 6)).ok());
    ASSERT_TRUE(records.record_tse(TseOwner::late, 0, device_answer(2, 4)).ok());
  }
  std::string bytes = read_host_file(data(fiscal_file_name));
  // One key frame: the public key is stored once for the serial number.
  EXPECT_EQ(bytes.find(std::string(65, '\x04')), bytes.rfind(std::string(65, '\x04')));
  Result<FiscalLog> read = read_fiscal_log("C:/DATEN/");
  ASSERT_TRUE(read.ok()) << read.status().text();
  const FiscalLog& log = read.value();
  ASSERT_EQ(log.transactions.size(), 3u);
  EXPECT_EQ(log.transactions[0].tse_transaction, 1);
  EXPECT_EQ(log.transactions[1].tse_transaction, tse_not_started);
  EXPECT_EQ(log.transactions[0].tse, device_answer(1, 2));
  EXPECT_EQ(log.transactions[1].tse,
            device_failure("TSE nicht erreichbar", {2027, 1, 2, 9, 40, 0}));
  EXPECT_EQ(log.transactions[2].tse.signature_counter, 6);
  ASSERT_EQ(log.late_answers.size(), 1u);
  EXPECT_EQ(log.late_answers[0].tse, device_answer(2, 4));
  ASSERT_EQ(log.outages.size(), 1u);
  EXPECT_EQ(log.outages[0].start, (FiscalTime{2027, 1, 2, 9, 40, 0}));
  EXPECT_TRUE(log.outages[0].ended);
  EXPECT_EQ(log.outages[0].end, (FiscalTime{2027, 1, 2, 9, 30, 6}));
  EXPECT_EQ(log.outages[0].reason, "TSE nicht erreichbar");
  EXPECT_EQ(log.outages[0].transactions, 1);

  // Each torn tail of the answer is cut off and read as the file before it.
  std::string before_last = bytes.substr(0, bytes.size() - 30);
  write_host_file(data(fiscal_file_name), before_last);
  Result<FiscalLog> torn = read_fiscal_log("C:/DATEN/");
  ASSERT_TRUE(torn.ok()) << torn.status().text();
  EXPECT_TRUE(torn.value().late_answers.empty());
}
