// RUMO in the legal mode on the headless console: the receipt's record booked before it is
// printed, its number and times on the receipt, the closing choices that would leave a receipt
// unrecorded or unprinted refused, and a receipt left in flight settled and shown at the start.
#include "register/fiscal_till.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "fiscal/fiscal_records.h"
#include "fiscal/fiscal_settings.h"
#include "tests/fiscal/fiscal_fixture.h"
#include "tests/register/sale_fixture.h"
#include "tests/support/file_faults.h"

using namespace kasse::platform;
using namespace kasse::daybook;
using namespace kasse::fiscal;
using namespace kasse::testing;
using namespace kasse::rumo;

namespace {

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A shop of the sale tests with FISKAL.SYS: the mode on, exempt or not.
class FiscalSale : public SaleTest {
 protected:
  void SetUp() override {
    SaleTest::SetUp();
    write_fiscal(true, false);
  }
  void TearDown() override {
    close_till_records();
    fiscal_settings = default_fiscal_settings();
    fiscal_receipt = FiscalReceipt{};
    SaleTest::TearDown();
  }
  void write_fiscal(bool on, bool exempt) {
    std::vector<std::string> lines = shop_fiscal_lines();
    lines[0] = on ? "1" : "0";
    lines[17] = exempt ? "1" : "0";
    write_host_file(data("FISKAL.SYS"), fiscal_file_of(lines));
  }
  // A till of no receipts and no records on a fresh console, its records opened: true when they
  // opened.
  bool fresh_till(bool exempt = false) {
    close_till_records();
    static_cast<void>(dos_remove_file("C:/DATEN/FISKAL.DAT"));
    static_cast<void>(dos_remove_file("C:/DATEN/T_050391.DAT"));
    static_cast<void>(::remove(printer.c_str()));
    write_fiscal(true, exempt);
    headless_start();
    return open_till_records();
  }
  // What FISKAL.DAT holds.
  std::vector<Transaction> transactions() {
    kasse::Result<FiscalLog> log = read_fiscal_log("C:/DATEN/");
    EXPECT_TRUE(log.ok()) << log.status().text();
    return log.ok() ? log.value().transactions : std::vector<Transaction>{};
  }
};

// One position of 12.95, "Ok", no discount, "Bar", text 1, paid 20.00: at the closing choice.
void sell_one_to_closing_choice() {
  key_article("4711", "1");
  headless_key(keys::esc);
  cr();
  cr(3);
  type_line("20");
}

}  // namespace

// Two receipts under the numbers 1 and 2, each booked before it went to the printer, which
// shows its number and the times of its first position and its booking.
TEST_F(FiscalSale, ReceiptsAreNumberedBookedThenPrintedWithNumberAndTimes) {
  ASSERT_TRUE(open_till_records()) << headless_screen_utf8();
  for (int k = 0; k < 2; ++k) {
    key_article("4711", "1");
    // The first receipt is booked 14 seconds after its first position.
    if (k == 0)
      headless_check([this] {
        fixed_clock.reset();
        fixed_clock.emplace(DosDate{1991, 3, 5, 2}, DosTime{12, 35, 10, 0});
      });
    headless_key(keys::esc);
    cr(4);
    type_line("20");
    headless_check([this] {
      // Booked with its record, nothing printed yet.
      EXPECT_EQ(count(printed(), "Kassenbon"), static_cast<int>(transactions().size()));
    });
    cr();  // "Drucken und speichern"
    headless_check([this, k] {
      std::vector<Transaction> records = transactions();
      ASSERT_EQ(records.size(), static_cast<std::size_t>(k + 1));
      EXPECT_EQ(records[k].number, k + 1);
      EXPECT_EQ(records[k].kind, Kind::beleg);
      EXPECT_EQ(records[k].outcome, Outcome::booked);
      EXPECT_EQ(records[k].sum, 1295);
      EXPECT_EQ(records[k].slot, 1 + 2 * k);
      EXPECT_EQ(count(printed(), "Kassenbon"), k + 1);
    });
  }
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  std::string out = printed();
  for (const char* line : {"Bon-Nr. 1", "Beginn 05.03.91 12:34:56", "Ende   05.03.91 12:35:10",
                           "Bon-Nr. 2", "Beginn 05.03.91 12:35:10"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << escaped(out);
  EXPECT_LT(out.find("Kassenbon"), out.find("Bon-Nr. 1"));
  EXPECT_LT(out.find("Bon-Nr. 1"), out.find("Beginn"));
  EXPECT_LT(out.find("Beginn"), out.find("Ende "));
  EXPECT_LT(out.find("Ende "), out.find("4711"));
  ASSERT_EQ(day_file_bytes().size(), 5u * 56u);
}

// With the file saying the mode is off, the receipt prints as ever and nothing is recorded.
TEST_F(FiscalSale, ModeOffPrintsNoNumberAndRecordsNothing) {
  write_fiscal(false, false);
  ASSERT_TRUE(open_till_records());
  sell_one_to_closing_choice();
  cr();
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(printed().find("Bon-Nr."), std::string::npos);
  // The head is BELVIN.SYS's address, as ever.
  EXPECT_NE(printed().find("Adresse 1"), std::string::npos);
  EXPECT_EQ(printed().find("Kurz & Gut"), std::string::npos);
  EXPECT_FALSE(host_file_exists(data("FISKAL.DAT")));
}

// "Nur drucken" is refused always, "Speichern" unless the shop is exempt; the cashier is back
// at the closing choice, and "Abbrechen" there records the sale as abandoned.
TEST_F(FiscalSale, ChoicesThatLeaveAReceiptUnrecordedOrUnprintedAreRefused) {
  struct {
    bool exempt;
    int choice;  // 2 "Nur drucken", 3 "Speichern"
    const char* message;
  } cases[] = {{false, 2, "Im Fiskalmodus wird jeder Bon gespeichert"},
               {true, 2, "Im Fiskalmodus wird jeder Bon gespeichert"},
               {false, 3, "Im Fiskalmodus wird jeder Bon gedruckt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.message) + (c.exempt ? " exempt" : ""));
    ASSERT_TRUE(fresh_till(c.exempt));
    sell_one_to_closing_choice();
    headless_type(c.choice == 2 ? "N" : "S");
    cr();
    headless_check([&c] { expect_message(c.message); });
    cr();
    headless_check([] {
      EXPECT_EQ(screen_text(24),
                " Drucken und speichern  Nur drucken  Speichern  Wiederholen  Abbrechen");
    });
    headless_type("A");
    cr();
    run();
    EXPECT_EQ(headless_keys_left(), 0u);
    std::vector<Transaction> records = transactions();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, Kind::belegabbruch);
    EXPECT_FALSE(host_file_exists(printer));
  }
}

// A sale given up after its first position is recorded as a Belegabbruch with its positions,
// wherever it is given up; the day file holds no receipt.
TEST_F(FiscalSale, AbandonedSaleIsRecordedWithItsPositions) {
  enum class Where { end_prompt, cancel_question, closing_choice };
  for (Where where : {Where::end_prompt, Where::cancel_question, Where::closing_choice}) {
    SCOPED_TRACE(static_cast<int>(where));
    ASSERT_TRUE(fresh_till());
    key_article("4711", "2");
    key_article("1002", "3");
    headless_key(keys::esc);
    if (where == Where::end_prompt) {
      headless_keys({keys::esc, keys::cr});  // "Abbrechen"
    } else if (where == Where::cancel_question) {
      cr();                     // "Ok"
      headless_key(keys::esc);  // in the discount field
      answer_yes();
    } else {
      cr(4);
      type_line("50");
      headless_type("A");
      cr();
    }
    run();
    EXPECT_EQ(headless_keys_left(), 0u) << headless_screen_utf8();
    std::vector<Transaction> records = transactions();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].number, 1);
    EXPECT_EQ(records[0].kind, Kind::belegabbruch);
    EXPECT_EQ(records[0].sum, 2590 + 105);
    ASSERT_EQ(records[0].positions.size(), 2u);
    EXPECT_STREQ(records[0].positions[0].article_number, "4711");
    EXPECT_STREQ(records[0].positions[1].article_number, "1002");
    EXPECT_EQ(records[0].start.year, 1991);
    EXPECT_EQ(day_file_bytes().size(), 28u);  // the header alone: no receipt
  }
}

// An exempt shop may book without printing: the receipt is recorded.
TEST_F(FiscalSale, ExemptShopSavesWithoutReceipt) {
  write_fiscal(true, true);
  ASSERT_TRUE(open_till_records());
  sell_one_to_closing_choice();
  headless_type("S");
  cr();
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  std::vector<Transaction> records = transactions();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].outcome, Outcome::booked);
  EXPECT_FALSE(host_file_exists(printer));
}

// A booking that fails is recorded as not booked. Given up, nothing is printed; repeated, the
// receipt is booked and printed under the next number.
TEST_F(FiscalSale, FailedBookingIsRecordedAndPrintsOnlyWhenRepeated) {
  for (bool retry : {false, true}) {
    SCOPED_TRACE(retry ? "CR" : "ESC");
    ASSERT_TRUE(fresh_till());
    sell_one_to_closing_choice();
    headless_check([] {
      static_cast<void>(day_file.file.close());
      ASSERT_TRUE(day_file.file.open(day_file.path, FileMode::read_binary));
    });
    cr();
    headless_check([] {
      expect_message("Fehler beim Schreiben auf C:/DATEN/T_050391.DAT");
      static_cast<void>(day_file.file.close());
      ASSERT_TRUE(day_file.file.open(day_file.path, FileMode::update_binary));
    });
    if (retry) {
      cr();
      leave_sale();
    } else {
      headless_key(keys::esc);
    }
    run();
    EXPECT_EQ(headless_keys_left(), 0u);
    std::vector<Transaction> records = transactions();
    ASSERT_EQ(records.size(), retry ? 2u : 1u);
    EXPECT_EQ(records[0].outcome, Outcome::not_booked);
    if (retry) {
      EXPECT_EQ(records[1].number, 2);
      EXPECT_EQ(records[1].outcome, Outcome::booked);
      EXPECT_EQ(count(printed(), "Kassenbon"), 1);
      EXPECT_EQ(count(printed(), "Bon-Nr. 2"), 1);
    } else {
      EXPECT_FALSE(host_file_exists(printer));
    }
  }
}

// A receipt left in flight by a program that ended is settled at the next start and shown:
// booked, not booked, or undecided when its day file is gone.
TEST_F(FiscalSale, ReceiptLeftInFlightIsSettledAndShownAtTheStart) {
  struct {
    bool booked, day_file_gone;
    Outcome outcome;
    const char* message;
  } cases[] = {
      {true, false, Outcome::booked, "Bon Nr. 1 war beim Abbruch gebucht"},
      {false, false, Outcome::not_booked, "Bon Nr. 1 war beim Abbruch nicht gebucht"},
      {true, true, Outcome::undecided, "Bon Nr. 1 - Buchung beim Abbruch ungeklärt"_cp},
  };
  for (const auto& c : cases) {
    const bool booked = c.booked;
    SCOPED_TRACE(c.message);
    static_cast<void>(dos_remove_file("C:/DATEN/FISKAL.DAT"));
    static_cast<void>(dos_remove_file("C:/DATEN/T_050391.DAT"));
    day_file_name(business_date);
    ASSERT_TRUE(create_day_file().ok());
    ReceiptHeader header{};
    header.position_count = 1;
    header.sum = 100;
    LineRecord position{};
    std::snprintf(position.description, sizeof position.description, "Brot");
    position.price = 100;
    position.quantity = 1;
    position.total = 100;
    position.vat_key = '1';
    {
      FiscalRecords ended;
      ASSERT_TRUE(ended.open("C:/DATEN/").ok());
      FiscalTime now = till_time();
      ASSERT_TRUE(ended.begin_receipt(Kind::beleg, 0, now, now, header, &position).ok());
      if (booked) {
        ASSERT_TRUE(book_receipt(header, &position).ok());
      }
    }  // ended without its outcome
    ASSERT_TRUE(close_day_file().ok());
    if (c.day_file_gone) {
      ASSERT_TRUE(dos_remove_file("C:/DATEN/T_050391.DAT"));
    }
    headless_start();
    headless_check([&c] { expect_message(c.message); });
    cr();
    EXPECT_TRUE(open_till_records());
    EXPECT_EQ(headless_keys_left(), 0u);
    std::vector<Transaction> records = transactions();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].outcome, c.outcome);
    EXPECT_TRUE(records[0].settled_at_start);
    close_till_records();
  }
}

// A FISKAL.SYS that does not read is shown, and RUMO may not sell.
TEST_F(FiscalSale, UnreadableSettingsAreShownAndRefuseTheStart) {
  std::vector<std::string> lines = shop_fiscal_lines();
  lines[5] = "DE12";  // no tax number
  write_host_file(data("FISKAL.SYS"), fiscal_file_of(lines));
  headless_check([] {
    EXPECT_NE(headless_screen_utf8().find("FISKAL.SYS"), std::string::npos)
        << headless_screen_utf8();
  });
  cr();
  EXPECT_FALSE(open_till_records());
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_FALSE(host_file_exists(data("FISKAL.DAT")));
}

// A receipt whose every position has a negative quantity asks for the receipt it cancels: a
// number that is no booked Beleg is refused and asked again; the one given is recorded as the
// Storno's reference and printed; an empty answer books a plain Beleg. A receipt with positions
// of both signs (an exchange) is not asked.
TEST_F(FiscalSale, NegativeReceiptNamesTheReceiptItCancels) {
  struct {
    const char* name;
    const char* second_quantity;  // of the second position ("" none)
    std::vector<const char*> answers;
    Kind kind;
    std::int32_t reference;
  } cases[] = {
      {"cancels 1", "", {"1"}, Kind::storno, 1},
      {"refused, then 1", "", {"7", "1"}, Kind::storno, 1},
      {"none", "", {""}, Kind::beleg, 0},
      {"exchange", "1", {}, Kind::beleg, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fresh_till());
    sell_one_to_closing_choice();
    cr();  // receipt 1, "Drucken und speichern"
    key_article("4711", "-1");
    if (c.second_quantity[0] != 0) key_article("1002", c.second_quantity);
    headless_key(keys::esc);
    cr(4);
    type_line("0");
    cr();  // "Drucken und speichern"
    for (const char* answer : c.answers) {
      headless_check([] {
        EXPECT_EQ(screen_text(24).rfind("Storno zu Bon-Nr. (leer = keiner):", 0), 0u)
            << headless_screen_utf8();
      });
      type_line(answer);
      if (std::string(answer) == "7") {
        headless_check([] { expect_message("Bon Nr. 7 ist kein gebuchter Beleg"); });
        cr();
      }
    }
    leave_sale();
    run();
    EXPECT_EQ(headless_keys_left(), 0u) << headless_screen_utf8();
    std::vector<Transaction> records = transactions();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].kind, c.kind);
    EXPECT_EQ(records[1].reference, c.reference);
    EXPECT_EQ(records[1].outcome, Outcome::booked);
    EXPECT_EQ(count(printed(), "Storno zu Bon-Nr. 1"), c.reference != 0 ? 1 : 0);
    if (c.reference != 0) {
      EXPECT_LT(printed().find("Bon-Nr. 2"), printed().find("Storno zu Bon-Nr. 1"));
    }
  }
}

// In the legal mode the receipt's head is the shop of FISKAL.SYS with its USt-IdNr. and the
// till's serial number, in place of the address of BELVIN.SYS.
TEST_F(FiscalSale, ReceiptHeadShowsTheFiscalMasterData) {
  ASSERT_TRUE(open_till_records());
  sell_one_to_closing_choice();
  cr();
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  std::string out = printed();
  std::size_t at = 0;
  for (const char* line : {"Kurz & Gut", "e 12", "24103 Kiel", "USt-IdNr. DE123456789",
                           "Kasse KASSE-0001/A", "Kassenbon"}) {
    std::size_t found = out.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << escaped(out);
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(out.find("Adresse 1"), std::string::npos);
}

// The record's outcome that cannot be written after the booking is shown after the receipt is
// printed: the receipt stays booked, its record in flight, and the next start settles it.
TEST_F(FiscalSale, UnwrittenOutcomeIsShownAfterThePrintout) {
  ScopedFileFaults faults;
  // The writes of the booking with its record; the outcome's is the last but one, before the
  // device's answer (here the failure: no TSE.SYS).
  long writes = 0;
  ASSERT_TRUE(fresh_till());
  sell_one_to_closing_choice();
  headless_check([] { fail_file_steps(file_step_write, 0, EIO); });
  cr();
  headless_check([&writes] { writes = file_steps_counted(); });
  leave_sale();
  run();
  ASSERT_GT(writes, 0);

  ASSERT_TRUE(fresh_till());
  sell_one_to_closing_choice();
  headless_check([writes] { fail_file_steps(file_step_write, writes - 1, EIO); });
  cr();
  headless_check([this] {
    expect_message("Fehler beim Schreiben auf C:/DATEN/FISKAL.DAT");
    EXPECT_EQ(count(printed(), "Bon-Nr. 1"), 1);  // printed before
  });
  cr();
  headless_check([] {
    expect_message("Bon Nr. 1 bleibt gebucht; der nächste Start klärt seinen Fiskalsatz"_cp);
  });
  cr();
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u) << headless_screen_utf8();
  end_file_faults();
  std::vector<Transaction> records = transactions();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].outcome, Outcome::pending);
  EXPECT_EQ(day_file_bytes().size(), 3u * 56u);

  close_till_records();
  headless_start();
  headless_check([] { expect_message("Bon Nr. 1 war beim Abbruch gebucht"); });
  cr();
  EXPECT_TRUE(open_till_records());
  EXPECT_EQ(headless_keys_left(), 0u);
}
