// The completion of a sale on the headless console: discount, payment kind, receipt text, end
// sum, payment and change as the sale-sequence settings ask for them, the closing choice with
// its preselection, the receipt on the printer file and the booking in the day file.
#include "register/completion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "tests/register/sale_fixture.h"
#include "tests/support/file_faults.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::testing;
using namespace kasse::rumo;

namespace {

const std::string empty_day_file = le16(56) + std::string(26, '\0');

std::string f64(double value) {
  auto bits = std::bit_cast<std::uint64_t>(value);
  return le32(static_cast<std::int64_t>(bits & 0xFFFFFFFFu)) +
         le32(static_cast<std::int64_t>(bits >> 32));
}

std::string day_header(int slots, int receipts, double sums, double discounts) {
  return le16(56) + le32(slots) + le16(receipts) + f64(sums) + f64(discounts) + le32(0);
}

std::string receipt_slot(int n, std::int32_t sum, std::int32_t discount, int kind, int text) {
  return le16(n) + le32(sum) + le32(discount) + le16(0) + "1234" + std::string(2, '\0') +
         le16(kind) + le16(text) + std::string(34, '\0');
}

// A position record of the day file; the bytes behind the two texts' terminators carry no
// meaning and are not compared.
void expect_position(const std::string& file, std::size_t offset, const char* number,
                     const char* description, std::int32_t price, std::int32_t quantity,
                     std::int32_t total, std::int32_t share, char vat_key) {
  ASSERT_GE(file.size(), offset + 56);
  EXPECT_EQ(file.substr(offset, std::strlen(number) + 1), std::string(number) + '\0');
  EXPECT_EQ(file.substr(offset + 14, std::strlen(description) + 1),
            std::string(description) + '\0');
  EXPECT_EQ(escaped(file.substr(offset + 36, 20)),
            escaped(le32(price) + le32(quantity) + le32(total) + le32(share) + vat_key + '\0' +
                    le16(0)));
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void expect_closing_choice(int selected) {
  EXPECT_EQ(screen_text(24),
            " Drucken und speichern  Nur drucken  Speichern  Wiederholen  Abbrechen")
      << headless_screen_utf8();
  const int columns[] = {0, 3, 26, 39, 50, 63};
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(headless_attribute(24, columns[k]),
              k == selected ? attribute_selected : attribute_normal)
        << "entry " << k;
}

// One position of 12.95 (article 4711), ended with ESC and confirmed with "Ok".
void ok_with_one_article() {
  key_article("4711", "1");
  headless_key(keys::esc);
  headless_key(keys::cr);
}

// A fresh console with no receipt printed and no day file yet, then the sale of one article up
// to the closing choice: "Ok", no discount, "Bar", text 1, paid 20.00.
void restart_at_closing_choice(const std::string& printer) {
  headless_start();
  ::unlink(printer.c_str());
  static_cast<void>(dos_remove_file("C:/DATEN/T_050391.DAT"));
  ok_with_one_article();
  cr(3);
  type_line("20");
}

// The answer to a retry question of the booking: CR, after which the next sale waits on a fresh
// screen with the day file open and is left; or ESC, which leaves the sale at once.
void answer_retry(bool retry) {
  if (!retry) {
    headless_key(keys::esc);
    return;
  }
  cr();
  headless_check([] {
    EXPECT_EQ(headless_row_utf8(25), std::string(80, ' '));
    expect_cursor(4, 5);
    EXPECT_TRUE(line_is_empty(1));
    EXPECT_TRUE(day_file.file.is_open());
  });
  leave_sale();
}

}  // namespace

TEST(Discount, MinusThePercentRoundedHalfAwayFromZero) {
  struct {
    std::int32_t amount;
    int percent;
    std::int32_t discount;
  } cases[] = {
      {1999, 3, -60},     {999, 3, -30},
      {1000, 3, -30},     {4, 10, 0},
      {5, 10, -1},        {15, 10, -2},
      {-1999, 3, 60},     {-5, 10, 1},
      {1999, 0, 0},       {2695, 3, -81},
      {2590, 3, -78},     {105, 3, -3},
      {10000, 99, -9900}, {2139999999, 99, -2118599999},
      {410, 15, -62},  // 0.615: an exact half, away from zero
  };
  for (const auto& c : cases)
    EXPECT_EQ(discount_of(c.amount, c.percent), c.discount) << c.amount << " " << c.percent;
}

TEST_F(SaleTest, CompletedSalesArePrintedBookedAndAppended) {
  key_article("4711", "2");
  key_article("1002", "3");
  headless_key(keys::esc);
  cr();  // "Ok"
  headless_check([] {
    EXPECT_EQ(headless_text(16, 1, 13), "% Rabatt:·  ·");
    expect_cursor(16, 11);
  });
  type_line("3");
  headless_check([] { EXPECT_EQ(screen_text(18), "Bezahlung:  Bar  Scheck"); });
  cr();                                    // "Bar"
  headless_keys({keys::right, keys::cr});  // text 2
  headless_check([] {
    EXPECT_EQ(headless_text(20, 41, 7), "Zahlung");
    expect_cursor(20, 62);
  });
  type_line("30");
  headless_check([] {
    ScreenRow discount, end_sum, paid, change;
    discount.at(1, "% Rabatt: 3").at(41, "abzgl. 3% Rabatt").ending(61, "DM").ending(73, "-0.81");
    end_sum.at(1, "Bezahlung:  Bar  Scheck").at(41, "Endsumme").ending(61, "DM");
    end_sum.ending(73, "26.14");
    paid.at(1, "Text:  1  2  3  4  5").at(41, "Zahlung").ending(61, "DM").ending(73, "30.00");
    change.at(41, "Rückgeld"_cp).ending(61, "DM").ending(73, "3.86");
    EXPECT_EQ(headless_row_utf8(16), discount.readable());
    EXPECT_EQ(headless_row_utf8(18), end_sum.readable());
    EXPECT_EQ(headless_row_utf8(20), paid.readable());
    EXPECT_EQ(headless_row_utf8(22), change.readable());
    EXPECT_EQ(headless_attribute(18, 13), attribute_selected);
    EXPECT_EQ(headless_attribute(20, 11), attribute_selected);
    expect_closing_choice(1);
  });
  cr();  // "Drucken und speichern"
  headless_check([] {
    EXPECT_EQ(screen_text(4), " 1 ·             ·");
    EXPECT_EQ(screen_text(16), "");
    EXPECT_TRUE(day_file.file.is_open());
  });
  // A second sale, paid by cheque and only booked.
  key_article("müsli"_cp, "1");
  headless_key(keys::esc);
  cr(2);                                   // "Ok", no discount
  headless_keys({keys::right, keys::cr});  // "Scheck"
  cr();
  type_line("5");
  headless_type("S");
  cr();
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);

  std::string file = day_file_bytes();
  ASSERT_EQ(file.size(), 6u * 56u);
  EXPECT_EQ(escaped(file.substr(0, 28)),
            escaped(day_header(5, 2, 2695 / 100.0 + 379 / 100.0, -81 / 100.0 + 0 / 100.0)));
  EXPECT_EQ(file.substr(28, 28), std::string(28, '\0'));
  EXPECT_EQ(escaped(file.substr(56, 56)), escaped(receipt_slot(2, 2695, -81, 1, 2)));
  expect_position(file, 112, "4711", "Kölnisch Wasser"_cp, 1295, 2, 2590, -78, '1');
  expect_position(file, 168, "1002", "Brötchen"_cp, 35, 3, 105, -3, '2');
  EXPECT_EQ(escaped(file.substr(224, 56)), escaped(receipt_slot(1, 379, 0, 2, 1)));
  expect_position(file, 280, "müsli"_cp, "Müsli"_cp, 379, 1, 379, 0, '2');

  std::string out = printed();
  EXPECT_EQ(count(out, "Kassenbon"), 1);
  EXPECT_NE(out.find("Rabatt             DM       -0.81"), std::string::npos);
  EXPECT_NE(out.find("Gegeben (Bar)      DM       30.00"), std::string::npos);
  EXPECT_NE(out.find("  Text 2\x12"), std::string::npos);
}

TEST_F(SaleTest, SaleSequenceWithoutQuestions) {
  std::memcpy(shop_settings.sale_sequence, "0000100000", 10);
  ok_with_one_article();
  headless_check([] {
    EXPECT_EQ(screen_text(16), "");
    EXPECT_EQ(screen_text(18), std::string(40, ' ') + "Endsumme           DM       12.95");
    EXPECT_EQ(screen_text(20), "");
    EXPECT_EQ(screen_text(22), "");
    expect_closing_choice(1);
  });
  cr();
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  std::string file = day_file_bytes();
  ASSERT_EQ(file.size(), 3u * 56u);
  EXPECT_EQ(escaped(file.substr(56, 56)), escaped(receipt_slot(1, 1295, 0, 1, 1)));
  std::string out = printed();
  EXPECT_NE(out.find("Endsumme           DM       12.95"), std::string::npos);
  EXPECT_EQ(out.find("Gegeben"), std::string::npos);
  EXPECT_NE(out.find("  Text 1\x12"), std::string::npos);
}

TEST_F(SaleTest, ReceiptTextPreselectedBySaleSequence) {
  std::memcpy(shop_settings.sale_sequence, "0040100000", 10);
  ok_with_one_article();
  headless_check([] {
    EXPECT_EQ(screen_text(20), "Text:  1  2  3  4  5");
    EXPECT_EQ(headless_attribute(20, 17), attribute_selected);
  });
  cr(2);
  leave_sale();
  run();
  EXPECT_EQ(escaped(day_file_bytes().substr(56, 56)), escaped(receipt_slot(1, 1295, 0, 1, 4)));
  EXPECT_NE(printed().find("  Text 4\x12"), std::string::npos);
}

// Position 5 of the sale-sequence settings preselects the closing entry; "0" preselects none,
// and CR alone then asks again.
TEST_F(SaleTest, ClosingChoicePreselection) {
  struct {
    char digit;
    int selected;
    bool printed;
    bool booked;
  } cases[] = {{'1', 1, true, true}, {'2', 2, true, false}, {'3', 3, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digit);
    shop_settings.sale_sequence[4] = c.digit;
    restart_at_closing_choice(printer);
    headless_check([&c] { expect_closing_choice(c.selected); });
    cr();
    headless_check([] { expect_cursor(4, 5); });
    leave_sale();
    run();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(host_file_exists(printer), c.printed);
    EXPECT_EQ(day_file_bytes().size(), c.booked ? 3u * 56u : 28u);
  }
}

// A hand-edited closing-choice digit outside 1 to 3 in BELVIN.SYS loads as "Drucken und
// speichern": CR at the closing choice prints and books the sale.
TEST_F(SaleTest, ClosingChoiceOutsideItsRangeInTheFileLoadsAsPrintAndSave) {
  write_host_file(data("BELVIN.SYS"),
                  crlf_lines({"DM", "0", "36", "Adresse 1", "Adresse 2", "Adresse 3", "Text 1",
                              "Text 2", "Text 3", "Text 4", "Text 5", "1111000000", "2", "1", "",
                              "", "", ""}));
  ASSERT_EQ(load_shop_settings(), 0);
  restart_at_closing_choice(printer);
  headless_check([] { expect_closing_choice(1); });
  cr();
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(count(printed(), "Kassenbon"), 1);
  EXPECT_EQ(day_file_bytes().size(), 3u * 56u);
}

// A printer destination that cannot be opened loses the receipt, never without a word: after
// the job a message says so; the booking stands (the receipt can be printed again from the
// reports), and "Nur drucken" only reports the receipt that was not printed.
TEST_F(SaleTest, ReceiptThatCannotBePrintedIsReportedAndTheBookingStands) {
  std::string missing = root + "/FEHLT/PRN.OUT";
  ::setenv("DOSPRN", missing.c_str(), 1);
  struct {
    char closing;
    const char* message;
    bool booked;
  } cases[] = {
      {'1', "Bon nicht gedruckt (Drucker). Er ist gebucht: Nachdruck über Werte ausgeben", true},
      {'2', "Bon nicht gedruckt (Drucker)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closing);
    shop_settings.sale_sequence[4] = c.closing;
    restart_at_closing_choice(printer);
    cr();
    headless_check([&c] {
      expect_message(utf8_to_cp437(c.message).c_str());
      EXPECT_EQ(screen_text(25), "  Bitte CR-Taste drücken");
    });
    cr();
    headless_check([] {
      expect_cursor(4, 5);
      EXPECT_EQ(screen_text(24), "");
    });
    leave_sale();
    run();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(day_file_bytes().size(), c.booked ? 3u * 56u : 28u);
    EXPECT_FALSE(host_file_exists(missing));
  }
}

// A booked receipt that could not be printed is reported as booked also when the day file then
// cannot be opened again for the next sale (ESC at its question): the sale ends, and the cashier
// is not led to book it a second time.
TEST_F(SaleTest, BookedReceiptStaysReportedAsBookedWhenTheDayFileCannotBeOpenedAgain) {
  ::setenv("DOSPRN", (root + "/FEHLT/PRN.OUT").c_str(), 1);
  restart_at_closing_choice(printer);
  ScopedFileFaults faults;
  // The next open of a file is the day file's, after the booking.
  headless_check([] { fail_file_steps(file_step_open, 1, EACCES); });
  cr();  // "Drucken und speichern"
  headless_check([] {
    end_file_faults();
    EXPECT_EQ(screen_text(24), "  Fehler bei Zugriff auf C:/DATEN/T_050391.DAT");
  });
  headless_key(keys::esc);
  headless_check([] {
    expect_message(utf8_to_cp437("Bon nicht gedruckt (Drucker). Er ist gebucht: Nachdruck über "
                                 "Werte ausgeben")
                       .c_str());
  });
  cr();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_FALSE(day_file.file.is_open());
  EXPECT_EQ(day_file_bytes().size(), 3u * 56u);  // booked once
}

TEST_F(SaleTest, ClosingChoiceWithoutPreselectionWaitsForAChoice) {
  shop_settings.sale_sequence[4] = '0';
  ok_with_one_article();
  cr(3);
  type_line("20");
  headless_check([] { expect_closing_choice(0); });
  cr();
  headless_check([] { expect_closing_choice(0); });
  headless_type("S");
  cr();
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_FALSE(host_file_exists(printer));
  EXPECT_EQ(day_file_bytes().size(), 3u * 56u);
}

TEST_F(SaleTest, OnlyPrintedSaleIsNotBooked) {
  ok_with_one_article();
  cr(3);
  type_line("20");
  headless_type("N");
  cr();
  headless_check([] { expect_cursor(4, 5); });
  leave_sale();
  run();
  EXPECT_EQ(day_file_bytes(), empty_day_file);
  EXPECT_EQ(count(printed(), "Kassenbon"), 1);
}

TEST_F(SaleTest, RepeatAtTheClosingChoiceAsksEverythingAgain) {
  ok_with_one_article();
  type_line("3");
  cr(2);
  type_line("20");
  headless_type("W");
  cr();
  headless_check([] {
    EXPECT_EQ(screen_text(16), "Eingabe:  Ok  Wiederholen  Abbrechen");
    for (int row = 17; row <= 24; ++row) EXPECT_EQ(screen_text(row), "") << row;
  });
  cr();  // "Ok"
  headless_check([] {
    EXPECT_EQ(headless_text(16, 1, 13), "% Rabatt:·  ·");
    EXPECT_EQ(screen_text(18), "");
  });
  type_line("10");
  cr(2);
  headless_check([] { EXPECT_EQ(screen_text(18, 41), "Endsumme           DM       11.65"); });
  type_line("20");
  // ESC moves the selection to "Abbrechen": the sale is left, nothing printed or booked.
  headless_keys({keys::esc, keys::cr});
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(day_file_bytes(), empty_day_file);
  EXPECT_FALSE(host_file_exists(printer));
}

TEST_F(SaleTest, PaymentBelowTheEndSumIsAskedAgain) {
  key_manual("1", "Tee", "9.99", "1");
  key_manual("1", "Kaffee", "10.00", "2");
  headless_key(keys::esc);
  cr();
  type_line("3");
  cr(2);
  headless_check([] { EXPECT_EQ(screen_text(18, 41), "Endsumme           DM       19.39"); });
  type_line("19.38");
  headless_check([] { expect_message("Zahlung ist kleiner als Endsumme"); });
  cr();
  headless_check([] {
    EXPECT_EQ(screen_text(24), "Eingabe abbrechen ?  Ja  Nein");
    EXPECT_EQ(headless_attribute(24, 27), attribute_selected);
  });
  cr();  // "Nein"
  headless_check([] {
    expect_cursor(20, 62);
    EXPECT_EQ(headless_text(20, 41, 7), "Zahlung");
  });
  type_line("19,39");
  headless_check([] {
    EXPECT_EQ(screen_text(20, 41), "Zahlung            DM       19.39");
    EXPECT_EQ(screen_text(22, 41), "Rückgeld           DM        0.00");
  });
  headless_type("S");
  cr();
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  std::string file = day_file_bytes();
  ASSERT_EQ(file.size(), 4u * 56u);
  EXPECT_EQ(escaped(file.substr(56, 56)), escaped(receipt_slot(2, 1999, -60, 1, 1)));
  expect_position(file, 112, "", "Tee", 999, 1, 999, -30, '1');
  expect_position(file, 168, "", "Kaffee", 1000, 1, 1000, -30, '2');
}

TEST_F(SaleTest, EscInTheDiscountAndThePaymentAsksToCancel) {
  ok_with_one_article();
  headless_check([] { EXPECT_EQ(help_index, 5); });
  headless_key(keys::esc);
  headless_check([] { EXPECT_EQ(screen_text(24), "Eingabe abbrechen ?  Ja  Nein"); });
  cr();  // "Nein": the discount again
  headless_check([] {
    expect_cursor(16, 11);
    EXPECT_EQ(screen_text(24), "");
  });
  cr(3);
  headless_key(keys::esc);
  answer_yes();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(day_file_bytes(), empty_day_file);
  EXPECT_FALSE(host_file_exists(printer));
}

// Without the discount question the payment is the first single value of the completion: its
// help is that of single values, not the position entry's.
TEST_F(SaleTest, PaymentWithoutDiscountHasTheHelpOfASingleValue) {
  std::memcpy(shop_settings.sale_sequence, "0001100000", 10);
  ok_with_one_article();
  headless_check([] {
    expect_cursor(20, 62);
    EXPECT_EQ(help_index, 5);
  });
  headless_key(keys::f1);
  headless_check([] {
    EXPECT_NE(screen_text(25).find(" ESC = Abbrechen/Zurück "), std::string::npos)
        << screen_text(25);
  });
  type_line("20");
  cr();
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(SaleTest, DiscountRoundedToZeroShowsABlankAmountAndPrintsNoDiscount) {
  key_manual("1", "Bonbon", "0.04", "1");
  headless_key(keys::esc);
  cr();
  type_line("10");
  cr(2);
  type_line("1");
  headless_check([] {
    EXPECT_EQ(screen_text(16, 41), "abzgl. 10% Rabatt  DM");
    EXPECT_EQ(screen_text(18, 41), "Endsumme           DM        0.04");
  });
  headless_type("N");
  cr();
  leave_sale();
  run();
  std::string out = printed();
  EXPECT_NE(out.find("Endsumme           DM        0.04"), std::string::npos);
  EXPECT_EQ(out.find("Rabatt"), std::string::npos);
  EXPECT_EQ(out.find("Gesamtsumme"), std::string::npos);
}

// A booking that fails shows its message with the retry question: CR books the receipt again,
// once, without printing it again; ESC leaves the sale with the receipt printed and the day
// file as it was.
TEST_F(SaleTest, FailedBookingIsRepeatedWithCrAndGivenUpWithEsc) {
  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "CR" : "ESC");
    restart_at_closing_choice(printer);
    // The day file can no longer be written.
    headless_check([] {
      static_cast<void>(day_file.file.close());
      ASSERT_TRUE(day_file.file.open(day_file.path, FileMode::read_binary));
    });
    cr();  // "Drucken und speichern"
    headless_check([this] {
      expect_message("Fehler beim Schreiben auf C:/DATEN/T_050391.DAT");
      EXPECT_EQ(headless_text(25, 3, 29), "CR=wiederholen, ESC=abbrechen");
      EXPECT_EQ(count(printed(), "Kassenbon"), 1);
      EXPECT_EQ(day_file_bytes(), empty_day_file);
      static_cast<void>(day_file.file.close());
      ASSERT_TRUE(day_file.file.open(day_file.path, FileMode::update_binary));
    });
    answer_retry(retry);
    run();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_FALSE(day_file.file.is_open());
    EXPECT_EQ(count(printed(), "Kassenbon"), 1);
    std::string file = day_file_bytes();
    if (retry) {
      ASSERT_EQ(file.size(), 3u * 56u);
      EXPECT_EQ(escaped(file.substr(0, 28)), escaped(day_header(2, 1, 12.95, 0.0)));
      EXPECT_EQ(escaped(file.substr(56, 56)), escaped(receipt_slot(1, 1295, 0, 1, 1)));
    } else {
      EXPECT_EQ(file, empty_day_file);
    }
  }
}

// A booking whose header could not be put back, given up with ESC: leaving the sale tries once
// more to put it back, and says so when that fails too, since the file may then count a receipt
// that is not booked.
TEST_F(SaleTest, HeaderThatCannotBePutBackIsReportedWhenTheSaleIsLeft) {
  ScopedFileFaults faults;
  restart_at_closing_choice(printer);
  // The records' sync works; the header's, its put-back's and the one at the close fail.
  headless_check([] { fail_file_steps(file_step_sync, 2, EIO, 3); });
  cr();  // "Drucken und speichern"
  headless_check([] {
    expect_message("Fehler beim Schreiben auf C:/DATEN/T_050391.DAT");
    EXPECT_EQ(headless_text(25, 3, 29), "CR=wiederholen, ESC=abbrechen");
  });
  headless_key(keys::esc);
  headless_check([] {
    expect_message("Fehler beim Schreiben auf C:/DATEN/T_050391.DAT");
    EXPECT_EQ(screen_text(25), "  Bitte CR-Taste drücken");
    EXPECT_EQ(file_steps_counted(), 4);
  });
  cr();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_FALSE(day_file.file.is_open());
}

// The day file is opened again after every booking; when that fails, CR opens it again and the
// next sale begins, ESC leaves the sale. The booked receipt stays in the file either way.
TEST_F(SaleTest, FailedReopeningAfterTheBookingIsRepeatedWithCrAndGivenUpWithEsc) {
  const std::string path = data("T_050391.DAT"), aside = data("BOOKED.DAT");
  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "CR" : "ESC");
    ::unlink(aside.c_str());
    restart_at_closing_choice(printer);
    // The open file is booked into under another name; its own name becomes a directory.
    headless_check([&path, &aside] {
      ASSERT_EQ(std::rename(path.c_str(), aside.c_str()), 0);
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    });
    headless_type("S");
    cr();
    headless_check([&path, &aside] {
      expect_message("Fehler beim Anlegen von C:/DATEN/T_050391.DAT");
      EXPECT_EQ(headless_text(25, 3, 29), "CR=wiederholen, ESC=abbrechen");
      EXPECT_FALSE(day_file.file.is_open());
      ASSERT_EQ(::rmdir(path.c_str()), 0);
      ASSERT_EQ(std::rename(aside.c_str(), path.c_str()), 0);
    });
    answer_retry(retry);
    run();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_FALSE(day_file.file.is_open());
    std::string file = day_file_bytes();
    ASSERT_EQ(file.size(), 3u * 56u);
    EXPECT_EQ(escaped(file.substr(0, 28)), escaped(day_header(2, 1, 12.95, 0.0)));
  }
}

// The discount takes two digits at column 11, the payment up to twelve characters of an amount
// at column 62, bounded to 21 400 000 before the point.
TEST_F(SaleTest, DiscountAndPaymentFields) {
  ok_with_one_article();
  auto beeps = std::make_shared<int>(0);
  headless_check([beeps] {
    expect_cursor(16, 11);
    EXPECT_EQ(headless_text(16, 10, 4), "·  ·");
    *beeps = headless_beeps();
  });
  headless_type("-.5");
  headless_check([beeps] {
    EXPECT_EQ(headless_beeps(), *beeps + 2);
    EXPECT_EQ(headless_text(16, 10, 4), "·5 ·");
  });
  headless_type("07");  // the field is full after two digits: the 7 beeps
  headless_check([beeps] {
    EXPECT_EQ(headless_beeps(), *beeps + 3);
    EXPECT_EQ(headless_text(16, 10, 4), "·50·");
  });
  cr(3);
  headless_check([beeps] {
    EXPECT_EQ(screen_text(16, 41), "abzgl. 50% Rabatt  DM       -6.48");
    expect_cursor(20, 62);
    EXPECT_EQ(headless_text(20, 61, 14), "·            ·");
    *beeps = headless_beeps();
  });
  headless_type("-");
  headless_check([beeps] { EXPECT_EQ(headless_beeps(), *beeps + 1); });
  type_line("21400001");
  headless_check([] { expect_message("Eingabe bitte von -21400000 bis 21400000"); });
  cr();
  headless_check([] {
    expect_cursor(20, 62);
    EXPECT_EQ(headless_text(20, 61, 14), "·            ·");
  });
  type_line("21400000.99");
  headless_check([] {
    EXPECT_EQ(screen_text(20, 41), "Zahlung            DM 21400000.99");
    EXPECT_EQ(screen_text(22, 41), "Rückgeld           DM 21399994.52");
  });
  headless_keys({keys::esc, keys::cr});
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
}
