// A shop with its data directory, the day file of 05.03.91 named, and receipts to book into it
// with their records.
#pragma once

#include <cstring>
#include <string>

#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "fiscal/fiscal_records.h"
#include "tests/config/config_fixture.h"
#include "tests/support/test_support.h"

class FiscalTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    kasse::daybook::day_file_name("050391");
  }
  void TearDown() override {
    kasse::daybook::close_day_file().ignore();  // nothing booked is left to put back
    ConfigTest::TearDown();
  }
};

// FISKAL.DAT byte for byte: its head, and the frame of an Entnahme of 20.00, "Privat", at
// 02.01.2027 09:30:05 as number 1 (its CRC-32 reckoned apart from the code).
inline std::string fiscal_fixture_head() {
  return "KASSE-FISKAL" + kasse::testing::le16(1) + kasse::testing::le16(0);
}
inline std::string entnahme_fixture_frame() {
  using kasse::testing::le16;
  using kasse::testing::le32;
  return le16(57) + "M" + le32(1) + std::string(1, '\x0c') + le16(2027) +
         std::string("\x01\x02\x09\x1e\x05", 5) + le32(-2000) + "Privat" + std::string(35, '\0') +
         le32(0x9f0968fe);
}

inline const kasse::fiscal::FiscalTime fiscal_start{1991, 3, 5, 9, 14, 2};
inline const kasse::fiscal::FiscalTime fiscal_end{1991, 3, 5, 9, 15, 40};

// A receipt of two positions (Kaffee 2 x 8.99 at key 1, Tüte 0.10 at key 2) less `discount`,
// spread over the positions; `sign` -1 for a Storno's negative quantities.
struct TestReceipt {
  kasse::daybook::ReceiptHeader header{};
  kasse::daybook::LineRecord positions[2] = {};
  explicit TestReceipt(int payment_kind = kasse::daybook::payment_cash, int sign = 1,
                       int discount = 0) {
    std::strcpy(positions[0].article_number, "2002");
    std::strcpy(positions[0].description, "Kaffee");
    positions[0].price = 899;
    positions[0].quantity = 2 * sign;
    positions[0].total = 1798 * sign;
    positions[0].discount_share = discount;
    positions[0].vat_key = '1';
    std::strcpy(positions[1].description, "T\x81te");
    positions[1].price = 10;
    positions[1].quantity = sign;
    positions[1].total = 10 * sign;
    positions[1].vat_key = '2';
    header.position_count = 2;
    header.sum = 1808 * sign;
    header.discount = discount;
    std::strcpy(header.time, "0915");
    header.payment_kind = static_cast<std::int16_t>(payment_kind);
    header.text_number = 1;
  }
};

// Books the receipt into the open day file with its record, as the sale does: the number.
inline std::int32_t book_with_record(kasse::fiscal::FiscalRecords& records, const TestReceipt& r,
                                     kasse::fiscal::Kind kind = kasse::fiscal::Kind::beleg,
                                     std::int32_t reference = 0) {
  kasse::Result<std::int32_t> number = records.begin_receipt(kind, reference, fiscal_start,
                                                             fiscal_end, r.header, r.positions);
  if (!number.ok()) return -1;
  kasse::Status booked = kasse::daybook::book_receipt(r.header, r.positions);
  if (!records.finish_receipt(booked).ok() || !booked.ok()) return -1;
  return number.value();
}

// FISKAL.DAT of C:/DATEN/ made anew with one receipt (TestReceipt) booked with its record into
// the day file of 05.03.91 (made when missing), and with `closed` a Kassenabschluss after it
// that counts its cash: true when all went through. The day file is closed again.
inline bool record_one_booked_receipt(bool closed) {
  static_cast<void>(kasse::platform::dos_remove_file("C:/DATEN/FISKAL.DAT"));
  kasse::daybook::day_file_name("050391");
  kasse::Status opened = kasse::daybook::open_day_file(kasse::daybook::DayFileMode::update);
  if (!opened.ok()) opened = kasse::daybook::create_day_file();
  if (!opened.ok()) return false;
  kasse::fiscal::FiscalRecords records;
  bool done = records.open("C:/DATEN/").ok() && book_with_record(records, TestReceipt()) > 0;
  if (done && closed) {
    std::int32_t pieces[kasse::fiscal::denomination_count] = {};
    pieces[kasse::fiscal::denomination_count - 1] = 1808;
    done = records.record_closing(kasse::fiscal::till_time(), pieces).ok();
  }
  return kasse::daybook::close_day_file().ok() && done;
}
