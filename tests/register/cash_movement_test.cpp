// "Ein-/Auszahlung" on the headless console in the legal mode: each kind recorded with its effect
// on the drawer under the till's next number and printed as a receipt of its kind; the
// Anfangsbestand only as the first transaction after a closing; a record that fails prints
// nothing, a receipt that fails to print leaves its record.
#include "register/cash_movement.h"

#include <string>

#include "tests/register/legal_till_fixture.h"
#include "tests/support/file_faults.h"

using namespace kasse::platform;
using namespace kasse::fiscal;
using namespace kasse::testing;
using namespace kasse::rumo;

namespace {

class CashMovement : public LegalTill {
 protected:
  void SetUp() override {
    LegalTill::SetUp();
    movement_menu_entry = 1;
  }
  void run() { cash_movement("Ein-/Auszahlung"); }
};

// The kind by its digit, amount, text, "Ja" to "Eingabe richtig".
void enter(char digit, const char* amount, const char* text) {
  headless_type(std::string(1, digit).c_str());
  cr();
  type_line(amount);
  type_line(text);
  cr();
}

}  // namespace

// Each kind in the menu is recorded with the sign of its effect and printed with the shop's
// head, its name, its number, date and time, the amount and the text.
TEST_F(CashMovement, EachKindIsRecordedAndPrintedAsAReceiptOfItsKind) {
  struct {
    char digit;
    const char* amount;
    Kind kind;
    std::int32_t effect;
    const char* name;
    const char* printed_amount;
  } cases[] = {
      {'1', "100", Kind::anfangsbestand, 10000, "Anfangsbestand", "100.00"},
      {'2', "50,5", Kind::einlage, 5050, "Einlage", "50.50"},
      {'3', "20", Kind::entnahme, -2000, "Entnahme (Privatentnahme)", "20.00"},
      {'4', "-30", Kind::geldtransit, -3000, "Geldtransit", "-30.00"},
      {'5', "7.25", Kind::einzahlung, 725, "Einzahlung", "7.25"},
      {'6', "12", Kind::auszahlung, -1200, "Auszahlung", "12.00"},
  };
  headless_check([] {
    EXPECT_EQ(screen_text(5, 11), "1  Anfangsbestand");
    EXPECT_EQ(screen_text(9, 11), "3  Entnahme (Privatentnahme)");
    EXPECT_EQ(screen_text(15, 11), "6  Auszahlung");
  });
  for (const auto& c : cases) enter(c.digit, c.amount, c.name);
  headless_key(keys::esc);
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  FiscalLog log = fiscal_log();
  ASSERT_EQ(log.transactions.size(), std::size(cases));
  std::string out = printed();
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Transaction& t = log.transactions[static_cast<std::size_t>(number)];
    EXPECT_EQ(t.number, ++number);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.amount, c.effect);
    EXPECT_STREQ(t.text, c.name);
    EXPECT_EQ(t.start, (FiscalTime{1991, 3, 5, 12, 34, 56}));
    std::string missing = first_missing_in_order(
        out, {"Kurz & Gut", "Kasse KASSE-0001/A", std::string(c.name) + "\x12",
              "Nr. " + std::to_string(number), "05.03.91 12:34:56",
              amount_line("Betrag", c.printed_amount), c.name});
    EXPECT_EQ(missing, "") << escaped(out);
    out = out.substr(out.find(amount_line("Betrag", c.printed_amount)));
  }
}

// Amounts of the wrong sign or 0 are refused with the data layer's text and asked again; ESC in
// the amount, or "Nein" and then ESC, records nothing.
TEST_F(CashMovement, WrongAmountsAreAskedAgainAndEscRecordsNothing) {
  headless_type("2");
  cr();
  type_line("0");
  headless_check([] { expect_message("Betrag oder Art der Bewegung ungültig"_cp); });
  cr();
  type_line("5");
  type_line("Wechselgeld");
  headless_type("n");
  cr();
  headless_check([] { EXPECT_EQ(screen_text(5, 2).substr(0, 6), "Betrag"); });
  headless_key(keys::esc);  // in the amount: back to the kind menu
  headless_key(keys::esc);
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_TRUE(fiscal_log().transactions.empty());
  EXPECT_FALSE(host_file_exists(printer));
}

// The Anfangsbestand is the drawer's start: once anything stands since the last closing (or
// since the first record) it is refused, and the cashier books an Einlage.
TEST_F(CashMovement, AnfangsbestandOnlyFirstAfterAClosing) {
  enter('1', "100", "");
  headless_type("1");
  cr();
  headless_check([] {
    expect_message("Anfangsbestand nur vor der ersten Buchung nach dem Abschluss: Einlage buchen");
  });
  cr();
  headless_key(keys::esc);
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  ASSERT_EQ(fiscal_log().transactions.size(), 1u);
  // After a closing the next period starts with its Anfangsbestand again.
  const std::int32_t pieces[denomination_count] = {0, 0, 1};
  ASSERT_TRUE(till_records().record_closing(till_time(), pieces).ok());
  enter('1', "80", "");
  headless_key(keys::esc);
  run();
  FiscalLog log = fiscal_log();
  ASSERT_EQ(log.transactions.size(), 2u);
  EXPECT_EQ(log.transactions[1].kind, Kind::anfangsbestand);
  EXPECT_EQ(log.transactions[1].number, 2);
}

// A record that cannot be written is shown and nothing is printed; a receipt that does not
// reach the printer says that its movement is booked, and the record stands.
TEST_F(CashMovement, FailedRecordPrintsNothingAndFailedPrintKeepsTheRecord) {
  headless_type("2");
  cr();
  type_line("5");
  type_line("Wechselgeld");
  headless_check([] { fail_file_change(1); });
  cr();
  headless_check([] {
    expect_message("Fehler beim Schreiben auf C:/DATEN/FISKAL.DAT");
    end_file_faults();
  });
  cr();
  headless_key(keys::esc);
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_TRUE(fiscal_log().transactions.empty());
  EXPECT_FALSE(host_file_exists(printer));

  ::setenv("DOSPRN", (root + "/KEIN/PRN.OUT").c_str(), 1);
  enter('2', "5", "Wechselgeld");
  headless_check([] { expect_message("Beleg nicht gedruckt (Drucker). Nr. 1 ist gebucht"); });
  cr();
  headless_key(keys::esc);
  run();
  EXPECT_EQ(headless_keys_left(), 0u);
  ASSERT_EQ(fiscal_log().transactions.size(), 1u);
  EXPECT_EQ(fiscal_log().transactions[0].amount, 500);
}
