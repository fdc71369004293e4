// "Kassenabschluss" on the headless console in the legal mode: VONRUMO's transfer before and
// after, the figures since the last closing, the Zählprotokoll with its running total and the
// difference to the book cash, the closing recorded and printed as the numbered Z report; a
// failed transfer asks whether to close all the same.
#include "register/till_closing.h"

#include <string>

#include "fiscal/closing.h"
#include "register/cash_movement.h"
#include "tests/register/legal_till_fixture.h"

using namespace kasse::platform;
using namespace kasse::fiscal;
using namespace kasse::testing;
using namespace kasse::rumo;

namespace {

class TillClosing : public LegalTill {
 protected:
  void close_till() { till_closing("Kassenabschluss"); }
  // An Anfangsbestand of 100.00 and one sale of 12.95 paid cash (key 1, 14 %).
  void open_and_sell() {
    ASSERT_TRUE(
        till_records().record_cash_movement(Kind::anfangsbestand, till_time(), 10000, "").ok());
    key_article("4711", "1");
    headless_key(keys::esc);
    cr(4);
    type_line("20");
    cr();  // "Drucken und speichern"
    leave_sale();
    run();
    ASSERT_EQ(headless_keys_left(), 0u);
    ASSERT_EQ(fiscal_log().transactions.size(), 2u);
    static_cast<void>(::remove(printer.c_str()));
  }
};

// Pieces per denomination from the `from`-th (0: 500 EUR) to the 1 ct before `to`: a number
// typed, or CR for none. After the last the question "Eingabe: " stands.
void count(const std::vector<int>& pieces, int from = 0, int to = denomination_count) {
  for (int k = from; k < to; ++k) {
    int n = k < static_cast<int>(pieces.size()) ? pieces[static_cast<std::size_t>(k)] : 0;
    if (n > 0)
      type_line(std::to_string(n).c_str());
    else
      cr();
  }
}

// One euro short of 112.95: 100 + 10 + 1 + 0.50 + 2 x 0.20 + 0.05.
const std::vector<int> one_euro_short = {0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 2, 0, 1};

}  // namespace

// The whole closing: the transfer, the figures so far, the count one euro short with its running
// difference, the closing recorded with the difference as its own movement, the Z report printed
// with every figure, and the transfer again.
TEST_F(TillClosing, ClosingCountsRecordsPrintsAndTransfersBeforeAndAfter) {
  open_and_sell();
  headless_check([] {
    EXPECT_EQ(transfer_calls.calls, std::vector<std::string>{"./VONRUMO.EXE VONRUMO.EXE /A"});
    EXPECT_EQ(screen_text(3, 2).substr(0, 15), "Abschluss Nr. 1");
    EXPECT_NE(screen_text(3).find("Bon-Nr. 1 bis 2"), std::string::npos) << screen_text(3);
    EXPECT_EQ(screen_text(5, 2), "MW 1 14.00 %               12.95           Bons 1, Abbrüche 0");
    EXPECT_EQ(screen_text(6, 2), "Bar                        12.95");
    EXPECT_EQ(screen_text(7, 2), "Unbar                       0.00");
    EXPECT_EQ(screen_text(8, 2), "Anfangsbestand            100.00");
    EXPECT_EQ(screen_text(14, 2), "Sollbestand               112.95");
  });
  cr();
  count({0, 0, 1}, 0, 10);
  headless_check([] {
    EXPECT_EQ(screen_text(6, 2),
              "  100.00      1          100.00            Gezählt              100.00");
    EXPECT_EQ(screen_text(8, 45), "Differenz            -12.95");
  });
  // Back up from 0.20 to 0.50 and on again.
  headless_keys({keys::up});
  headless_check([] { expect_cursor(13, 12); });
  count({}, 9);
  headless_check([] { EXPECT_EQ(screen_text(24, 2).substr(0, 8), "Eingabe:"); });
  headless_type("w");  // "Wiederholen": from the first denomination again
  cr();
  count(one_euro_short);
  headless_check([] {
    EXPECT_EQ(screen_text(4, 45), "Sollbestand          112.95");
    EXPECT_EQ(screen_text(6, 45), "Gezählt              111.95");
    EXPECT_EQ(screen_text(8, 45), "Differenz             -1.00");
  });
  cr();  // "Ok"
  close_till();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(transfer_calls.calls.size(), 2u);
  FiscalLog log = fiscal_log();
  ASSERT_EQ(log.closings.size(), 1u);
  const Closing& z = log.closings[0];
  EXPECT_EQ(z.z_number, 1);
  EXPECT_EQ(z.first_number, 1);
  EXPECT_EQ(z.last_number, 3);
  EXPECT_EQ(z.difference_number, 3);
  EXPECT_EQ(z.book_cash, 11295);
  EXPECT_EQ(z.counted_cash, 11195);
  EXPECT_EQ(z.difference, -100);
  EXPECT_EQ(z.pieces[2], 1);
  EXPECT_EQ(z.pieces[10], 2);
  EXPECT_TRUE(closings_not_matching(log).empty());
  std::string missing = first_missing_in_order(printed(), {"Kurz & Gut",
                                                           "Kassenabschluss Nr. 1",
                                                           "Abschluss 05.03.91 12:34:56",
                                                           "Bon-Nr. 1 bis 3",
                                                           "Bons 1, Abbr",
                                                           amount_line("MW 1 14.00 %", "12.95"),
                                                           amount_line("Bar", "12.95"),
                                                           amount_line("Unbar", "0.00"),
                                                           amount_line("Anfangsbestand", "100.00"),
                                                           amount_line("Einlagen", "0.00"),
                                                           amount_line("Entnahmen", "0.00"),
                                                           amount_line("Geldtransit", "0.00"),
                                                           amount_line("Einzahlungen", "0.00"),
                                                           amount_line("Auszahlungen", "0.00"),
                                                           amount_line("Sollbestand", "112.95"),
                                                           "hlprotokoll:",
                                                           "     1 x  100.00       100.00",
                                                           "     1 x   10.00        10.00",
                                                           "     1 x    1.00         1.00",
                                                           "     1 x    0.50         0.50",
                                                           "     2 x    0.20         0.40",
                                                           "     1 x    0.05         0.05",
                                                           amount_line("Istbestand", "111.95"),
                                                           amount_line("Differenz", "-1.00"),
                                                           "Differenz gebucht als Nr. 3"});
  EXPECT_EQ(missing, "") << escaped(printed());
}

// A transfer that fails is shown with VONRUMO's last line; "Nein" closes nothing, "Ja" closes
// all the same. A transfer after the closing that fails says the next one takes the closing.
TEST_F(TillClosing, FailedTransferAsksWhetherToCloseAllTheSame) {
  for (bool anyway : {false, true}) {
    SCOPED_TRACE(anyway ? "Ja" : "Nein");
    transfer_calls = TransferCalls{{}, {1, 2}};
    headless_check([] {
      expect_message("Datenübertragung fehlgeschlagen: T_050391.DAT: Journal gesperrt"_cp);
    });
    cr();
    headless_check([] { EXPECT_EQ(screen_text(24, 2).substr(0, 23), "Trotzdem abschließen ?"); });
    if (anyway) {
      answer_yes();
      cr();  // the figures
      count({0, 0, 1});
      cr();  // "Ok"
      headless_check([] {
        expect_message("Übertragung fehlgeschlagen, die nächste nimmt den Abschluss: "
                       "T_050391.DAT: J"_cp);
      });
      cr();
    } else {
      cr();  // "Nein"
    }
    close_till();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(transfer_calls.calls.size(), anyway ? 2u : 1u);
    EXPECT_EQ(fiscal_log().closings.size(), anyway ? 1u : 0u);
    EXPECT_EQ(host_file_exists(printer), anyway);
  }
}

// A closing with nothing since the last one is allowed (the count of the drawer is recorded);
// its Z number follows, its range says so, and ESC at the figures gives it up.
TEST_F(TillClosing, ClosingOfNothingIsNumberedOnAndEscGivesUp) {
  for (int z = 1; z <= 2; ++z) {
    headless_check([] {
      EXPECT_NE(screen_text(3).find("Keine Buchung seit dem letzten Abschluss"), std::string::npos)
          << screen_text(3);
    });
    cr();
    count({});
    cr();
    close_till();
  }
  headless_key(keys::esc);
  close_till();
  EXPECT_EQ(headless_keys_left(), 0u);
  FiscalLog log = fiscal_log();
  ASSERT_EQ(log.closings.size(), 2u);
  EXPECT_EQ(log.closings[1].z_number, 2);
  EXPECT_EQ(log.closings[1].difference, 0);
  EXPECT_NE(printed().find("Kassenabschluss Nr. 2"), std::string::npos);
  EXPECT_NE(printed().find("Keine Buchung seit dem letzten Abschluss"), std::string::npos);
}
