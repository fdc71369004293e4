// ZEP on the headless console: the menu "Lagerverwaltung" and the hand-over to the launcher, a
// delivery with a quantity beyond the shop's decimals refused and its receipt list on the screen,
// and a hand-booked movement that asks for its reason.
#include "zep/zep.h"

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "articles/stock_extension.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "tests/articles/article_fixture.h"
#include "tests/support/headless.h"
#include "tests/support/intercepts.h"
#include "tests/support/test_support.h"

using namespace kasse::platform;
using namespace kasse::articles;
using namespace kasse::testing;
using namespace kasse::zep;
using kasse::toolkit::attribute_selected;

namespace {

// Holds copies of the strings, since the pointers handed to record_exec need not outlive the call.
struct ExecRequest {
  std::string path, argv0;
};
std::vector<ExecRequest> exec_requests;

// Notes the program that would be started and reports success, so the test process goes on and
// leave() can look at the request.
int record_exec(const char* host_path, const char* argv0) {
  exec_requests.push_back({host_path, argv0});
  return 0;
}

// VONRUMO's transfer as a stand-in: each run puts a receipt of two of 4711 into the journal (in
// the next slot), as the transfer of a day file would, and says so.
std::vector<std::string> programs_run;
// The run is noted first because its count gives the slot. A failure comes back as exit status 2
// with the journal's error text as output, so it would show up on the screen the test compares.
kasse::Result<ProgramRun> transfer_stand_in(const char* host_path,
                                            std::span<const char* const> args) {
  programs_run.push_back(std::string(host_path) + " " + args[1]);
  kasse::journal::Journal journal;
  kasse::Status done = kasse::journal::journal_open_sqlite(journal, "C:/DATEN/JOURNAL.DB");
  // Runs on each transfer, since this may be the first program to touch the scratch shop's
  // journal. Each step is tried only if the one before went well, so done keeps the first error.
  if (done.ok()) done = kasse::journal::journal_create_schema(journal);
  kasse::journal::JournalReceipt r{};
  r.business_date = {1991, 3, 5};
  std::strcpy(r.day_file, "T_050391.DAT");
  r.generation = 1;
  // The first run gets slot 1, the second slot 2. With a fixed slot the second run would not be a
  // new sale and there would be nothing more to take over.
  r.slot = static_cast<std::int32_t>(programs_run.size());
  r.receipt_number = r.slot;
  std::strcpy(r.time, "1200");
  r.payment_kind = 1;
  r.text_number = 1;
  r.position_count = 1;
  std::strcpy(r.transferred_at, "1991-03-05 12:34:00");
  kasse::journal::JournalPosition p{};
  std::strcpy(p.article_number, "4711");
  std::strcpy(p.description, "Seife");
  p.price = 150;
  // 200 with two decimals is 2 pieces, at 150 each 300 in total. The stock counts in thousandths,
  // so each receipt takes 2000 off it.
  p.quantity = 200;  // two decimals
  p.total = 300;
  p.vat_key = '1';
  r.sum = 300;
  r.quantity_decimals = 2;
  if (done.ok()) done = kasse::journal::journal_append(journal, r, &p);
  ProgramRun run;
  run.exit_status = done.ok() ? 0 : 2;
  run.output = done.ok() ? "VONRUMO: 1 Tages-Datei(en), 1 Bons mit 1 Positionen übertragen\n"
                         : done.text();
  return run;
}

std::string crlf(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\r\n";
  return out;
}

// Trailing blanks are cut, so expected rows are written without padding to 80 columns; an empty
// row gives an empty string. Leading blanks stay and count in the comparisons.
std::string row_text(int row) {
  std::string text = headless_text(row, 1, 80);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// In the order of the menu, one entry on every second row from row 5. The first character is the
// key that selects the entry in the tests below.
const char* const entries[] = {"1  Wareneingang",
                               "2  Verkäufe übernehmen",
                               "3  Lagerbewegung buchen",
                               "4  Bestandsliste",
                               "5  Bestellvorschlag",
                               "6  Lagerkarte",
                               "7  Lagerdaten ändern",
                               "8  Bestand prüfen",
                               "9  Inventur",
                               "E  Ende"};

// The tests only queue keys, typed text and checks; nothing runs until leave() calls run_zep(),
// which works through the queue in order. A check therefore sees the screen as it stands after the
// keys queued before it, and a test without leave() would check nothing.
class Zep : public ArticleFilesTest {
 protected:
  void SetUp() override {
    ArticleFilesTest::SetUp();
    headless_start();
    // Both lists are globals and would otherwise carry the requests of an earlier test into this
    // one.
    exec_requests.clear();
    programs_run.clear();
    // The second path is the data directory, the same C:/DATEN/ in which transfer_stand_in opens
    // the journal.
    write_host_file("PARAM.SYS", crlf({"C:/", "C:/DATEN/"}));
    // Two quantity decimals.
    write_host_file("DATEN/BELVIN.SYS", crlf({"DM", "2", "36", "Adresse 1", "Adresse 2",
                                              "Adresse 3", "Text 1", "Text 2", "Text 3", "Text 4",
                                              "Text 5", "1111100000", "2", "1", "", "", "", ""}));
    write_host_file("DATEN/DRUCK.SYS", le16(72) + le16(2) + le16(72) + std::string(5, '\0') +
                                           bytes({13, 10, 0, 0, 0}) + std::string(40, '\0') +
                                           le16(1) + le16(1) + le16(2) + le16(1));
    write_index(index_file({{"1001", 2}, {"4711", 1}}));
    write_data(data_file({{"Seife", 150, '1'}, {"Brot", 275, '2'}}));
  }
  // Esc selects "E  Ende", CR leaves: the launcher is started.
  void leave() {
    headless_keys({keys::esc, keys::cr});
    run_zep();
    // Keys left over would mean that the program ended earlier than the test expects, with some of
    // its dialogs never reached.
    EXPECT_EQ(headless_keys_left(), 0u);
    ASSERT_EQ(exec_requests.size(), 1u);
    EXPECT_EQ(exec_requests[0].path, "./BELVIN.EXE");
    EXPECT_EQ(exec_requests[0].argv0, "BELVIN");
  }
  // Decodes the extension straight from the bytes of the article file, so the result does not
  // depend on what the program holds in memory. Records are 68 bytes long with the extension from
  // byte 28, so record 1 has its extension at 68 + 28 = 96.
  StockExtension extension(std::int32_t record) {
    std::string data = data_bytes();
    StockExtension e{};
    decode_stock_extension(reinterpret_cast<const unsigned char*>(data.data()) + record * 68 + 28,
                           e);
    return e;
  }
  // As members these three are in force before SetUp and until the fixture is destroyed, so no
  // test can start a real program or see the real date.
  ScopedExecIntercept exec{record_exec};
  ScopedProgramRunner runner{transfer_stand_in};
  // The tests build on this moment: today is offered as 050391, the CSV file is named B_050391.CSV
  // and the stock card shows 05.03.1991 12:34.
  ScopedFixedClock fixed_clock{DosDate{1991, 3, 5, 2}, DosTime{12, 34, 0, 0}};
};

}  // namespace

TEST_F(Zep, MenuAndTheHandOverToTheLauncher) {
  headless_check([] {
    EXPECT_NE(row_text(1).find(" Lagerverwaltung "), std::string::npos) << headless_screen_utf8();
    for (int i = 0; i < 10; ++i) {
      // The ten blanks put the key of each entry in column 11, the column whose attribute tells
      // below which entry is selected.
      std::string want = std::string(10, ' ') + entries[i];
      EXPECT_EQ(row_text(5 + 2 * i), want);
    }
    EXPECT_EQ(headless_attribute(5, 11), attribute_selected);
  });
  headless_key(keys::down);
  headless_check([] { EXPECT_EQ(headless_attribute(7, 11), attribute_selected); });
  leave();
  // Walking through the menu must not write to the article file: it is still byte for byte what
  // SetUp wrote.
  EXPECT_EQ(data_bytes(), data_file({{"Seife", 150, '1'}, {"Brot", 275, '2'}}));
}

// A supplier and a delivery note come first, then rows of article, quantity and price. An empty
// article number ends the rows, and only the Ok after them books the delivery.
TEST_F(Zep, GoodsInRefusesTooManyDecimalsAndShowsItsReceiptList) {
  headless_key(keys::cr);
  headless_check(
      [] { EXPECT_EQ(row_text(3).rfind("Lieferant:", 0), 0u) << headless_screen_utf8(); });
  headless_type("7");
  headless_key(keys::cr);
  headless_type("LS 12");
  headless_key(keys::cr);
  headless_check([] { EXPECT_NE(row_text(3).find("Datum:  "), std::string::npos); });
  headless_key(keys::cr);  // 050391, today
  headless_type("4711");
  headless_key(keys::cr);
  headless_check([] { EXPECT_NE(row_text(6).find("Seife"), std::string::npos); });
  // BELVIN.SYS allows two quantity decimals. The third is refused with a message, not rounded
  // away, and the same field is then filled again.
  headless_type("2,555");
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_NE(row_text(24).find("Menge mit höchstens 2 Nachkommastellen"), std::string::npos)
        << headless_screen_utf8();
  });
  headless_key(keys::cr);
  headless_type("2,5");
  headless_key(keys::cr);
  headless_key(keys::ctrl_end);
  headless_type("1,20");
  headless_key(keys::cr);
  // 2.5 at 1.20 makes 3.00. Input takes the decimal comma, while the screen shows a point and
  // three decimals for quantities.
  headless_check([] {
    EXPECT_EQ(row_text(6),
              " 1  4711           Seife                        2.500       1.20          3.00");
  });
  headless_key(keys::cr);  // no third article: the rows are done
  headless_check([] {
    EXPECT_EQ(row_text(23), "Eingabe:  Ok  Wiederholen  Abbrechen") << headless_screen_utf8();
  });
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(row_text(21), "Wareneingang gebucht: 1 Position(en)"); });
  headless_key(keys::cr);  // the receipt list, on the screen
  headless_keys({keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(1), "Wareneingang  Lieferant 7  Lieferschein LS 12  vom 05.03.91")
        << headless_screen_utf8();
    EXPECT_EQ(row_text(4),
              "4711          Seife                       2.500       1.20         3.00");
    // The blanks right-align the total: 5 + 62 + 4 characters end it in column 71.
    EXPECT_EQ(row_text(6), "Summe" + std::string(62, ' ') + "3.00");
    EXPECT_EQ(row_text(7), "Weiter: Bitte eine Taste drücken");
  });
  headless_key(keys::cr);
  leave();
  StockExtension e = extension(1);
  EXPECT_TRUE(e.present);
  // Three scales meet here: the stock is in thousandths, so 2.5 is 2500; the average price is in
  // millionths, so 1.20 is 1200000; the typed prices have two decimals.
  EXPECT_EQ(e.stock, 2500);
  EXPECT_EQ(e.average_price, 1200000);
  EXPECT_EQ(e.supplier, 7);
  EXPECT_EQ(e.last_movement, 1u);
}

// Article 1001 starts without stock data, so the booking also has to create its extension. The
// missing reason is refused before anything is written: the single movement at the end has number
// 1.
TEST_F(Zep, AHandBookedMovementNeedsItsReason) {
  headless_keys({char_key('3'), keys::cr});
  headless_type("1001");
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_NE(row_text(4).find("Bestand: keine Lagerdaten"), std::string::npos)
        << headless_screen_utf8();
    EXPECT_EQ(row_text(6),
              "Art:  Bruch/Verderb  Schwund  Eigenverbrauch  Retoure an Lieferant  Korrektur");
  });
  headless_keys({keys::right, keys::cr});  // Schwund
  // Typed without a sign. The kind Schwund makes it an outgoing movement, hence -1.000 afterwards
  // from a stock of nothing.
  headless_type("1");
  headless_key(keys::cr);
  headless_key(keys::cr);  // no reason
  headless_check([] {
    EXPECT_NE(row_text(24).find("Bitte einen Grund eingeben"), std::string::npos)
        << headless_screen_utf8();
  });
  headless_key(keys::cr);
  headless_type("Inventurfehler");
  headless_key(keys::cr);
  headless_key(keys::cr);  // Eingabe richtig: Ja
  headless_check([] { EXPECT_EQ(row_text(14), "Gebucht. Bestand danach: -1.000"); });
  headless_key(keys::cr);
  leave();
  StockExtension e = extension(2);
  EXPECT_TRUE(e.present);
  EXPECT_EQ(e.stock, -1000);
  EXPECT_EQ(e.last_movement, 1u);
}

TEST_F(Zep, TakingOverTheSalesRunsTheTransferFirstAndBooksEachOnce) {
  for (int run = 1; run <= 2; ++run) {
    headless_keys({char_key('2'), keys::cr});
    // The round is captured by value because the check runs only in leave(), when the loop and its
    // variable are gone.
    headless_check([run] {
      EXPECT_EQ(row_text(3), "VONRUMO: 1 Tages-Datei(en), 1 Bons mit 1 Positionen übertragen")
          << headless_screen_utf8();
      EXPECT_EQ(row_text(5), run == 1 ? "Übernommen: 1 Position(en), schon im Bestand: 0, ohne "
                                        "Artikel: 0"
                                      : "Übernommen: 1 Position(en), schon im Bestand: 1, ohne "
                                        "Artikel: 0");
    });
    headless_key(keys::cr);
  }
  leave();
  EXPECT_EQ(programs_run, (std::vector<std::string>{"./VONRUMO.EXE /A", "./VONRUMO.EXE /A"}));
  StockExtension e = extension(1);
  EXPECT_TRUE(e.present);
  // Two receipts of 2 pieces each, with no goods in before them: -2000 - 2000. Booking the first
  // receipt again would give -6000.
  EXPECT_EQ(e.stock, -4000);
  EXPECT_EQ(e.last_movement, 2u);
}

namespace {

// Encodes an extension for an article record in a test's data file. The last price and the last
// movement stay 0, so such stock data has no movement behind it.
std::string stock_bytes(std::int32_t stock, std::int32_t minimum, std::int32_t target,
                        std::int64_t average, std::int32_t supplier, std::int16_t group) {
  StockExtension e{};
  e.present = true;
  std::strcpy(e.unit, "kg");
  e.stock = stock;
  e.minimum = minimum;
  e.target = target;
  e.average_price = average;
  e.supplier = supplier;
  e.goods_group = group;
  unsigned char bytes[stock_extension_size];
  encode_stock_extension(e, bytes);
  // The length is given explicitly, since the encoded bytes contain zeros at which a plain C
  // string would end.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

// Seife (record 1) 1.5 kg at 2.00 in group 3, below its minimum; Brot (record 2) -0.25 kg at 1.00
// in group 1. Their stock data without movements: the check finds both and rebuilds them.
class ZepLists : public Zep {
 protected:
  // The base SetUp has already written the article file without stock data; this second write
  // replaces it and so has to come after.
  void SetUp() override {
    Zep::SetUp();
    write_data(data_file({{"Seife", 150, '1', 0, stock_bytes(1500, 2000, 5000, 2000000, 7, 3)},
                          {"Brot", 275, '2', 0, stock_bytes(-250, 0, 0, 1000000, 0, 1)}}));
  }
};

// The list is grouped by goods group, so Brot in group 1 comes before Seife in group 3. The values
// are -0.250 x 1.00 = -0.25 and 1.500 x 2.00 = 3.00, and the negative one lowers the total to
// 2.75.
TEST_F(ZepLists, StockListOnTheScreenAndAsCsvFile) {
  headless_keys({char_key('4'), keys::cr});
  headless_check(
      [] { EXPECT_EQ(row_text(3), "Artikel:  Mit Lagerdaten  Alle  Negative  Abbrechen"); });
  headless_keys({keys::cr, keys::cr, keys::cr});  // with stock data, on the screen
  headless_check([] {
    EXPECT_EQ(row_text(1),
              "Artikel-Nr.   Bezeichnung               Bestand Einh.  Mittl. EK         Wert")
        << headless_screen_utf8();
    EXPECT_EQ(row_text(3), "Warengruppe 1");
    EXPECT_EQ(row_text(4),
              "1001          Brot                       -0.250 kg         1.00        -0.25");
    EXPECT_EQ(row_text(5), "Summe Warengruppe 1" + std::string(50, ' ') + "-0.25");
    EXPECT_EQ(row_text(7), "Warengruppe 3");
    EXPECT_EQ(row_text(8),
              "4711          Seife                       1.500 kg         2.00         3.00");
    EXPECT_EQ(row_text(11), "Summe gesamt (2 Artikel)" + std::string(46, ' ') + "2.75");
  });
  headless_key(keys::cr);
  headless_check([] { EXPECT_EQ(row_text(3), "Als CSV-Datei schreiben  Ja  Nein"); });
  // Nein is selected at first, so left is needed to reach Ja. CR alone declines, as at the end of
  // the second list below.
  headless_keys({keys::left, keys::cr});
  headless_check([] { EXPECT_EQ(row_text(5), "Geschrieben: C:/DATEN/B_050391.CSV"); });
  headless_key(keys::cr);
  // Only the negative ones.
  headless_keys({char_key('4'), keys::cr, keys::right, keys::right, keys::cr, keys::cr, keys::cr});
  headless_check([] {
    EXPECT_NE(row_text(4).find("Brot"), std::string::npos) << headless_screen_utf8();
    EXPECT_EQ(row_text(7).rfind("Summe gesamt (1 Artikel)", 0), 0u);
  });
  headless_keys({keys::cr, keys::cr});
  leave();
  // The second list was not written, so the file still holds both articles of the first. It starts
  // with the UTF-8 byte order mark, separates fields by semicolons and uses decimal commas; the
  // article number has a tab inside its quotes.
  EXPECT_EQ(read_host_file(root + "/DATEN/B_050391.CSV"),
            "\xEF\xBB\xBF"
            "Artikelnummer;Bezeichnung;Warengruppe;Lieferant;Bestand;Einheit;Mindestbestand;"
            "Sollbestand;Durchschnitts-EK;Letzter EK;Wert\r\n"
            "\"\t1001\";\"Brot\";1;0;-0,250;\"kg\";0,000;0,000;1,000000;0,00;-0,25\r\n"
            "\"\t4711\";\"Seife\";3;7;1,500;\"kg\";2,000;5,000;2,000000;0,00;3,00\r\n");
}

// The proposal fills up to the target and not just to the minimum: 5.000 - 1.500 = 3.500 to order.
TEST_F(ZepLists, OrderProposalBySupplier) {
  headless_keys({char_key('5'), keys::cr, keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(1),
              "Artikel-Nr.   Bezeichnung               Bestand      Minimum     Bestellen Einh.")
        << headless_screen_utf8();
    EXPECT_EQ(row_text(4), "Lieferant 7");
    EXPECT_EQ(row_text(5),
              "4711          Seife                       1.500        2.000         3.500 kg");
    // Brot, below its minimum of 0, has no target: it is not reordered.
    EXPECT_EQ(row_text(6), "Weiter: Bitte eine Taste drücken");
  });
  headless_key(keys::cr);
  leave();
}

// Edits the stock data of 4711 first and then rebuilds, to show which fields each step owns: the
// rebuild works out the stock from the movements, while unit, minimum, target, supplier and group
// keep what was entered.
TEST_F(ZepLists, StockDataChangedAndTheCheckRebuildsFromTheMovements) {
  headless_keys({char_key('7'), keys::cr});
  headless_type("4711");
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_NE(row_text(4).find("Bestand: 1.500 kg"), std::string::npos) << headless_screen_utf8();
  });
  headless_key(keys::ctrl_end);
  headless_type("Stk");
  headless_key(keys::cr);
  headless_type("1");  // minimum
  headless_key(keys::cr);
  headless_type("10");  // target
  headless_key(keys::cr);
  headless_key(keys::ctrl_end);
  headless_type("9");  // supplier
  headless_key(keys::cr);
  headless_key(keys::cr);  // group stays
  headless_key(keys::cr);  // Speichern
  headless_check(
      [] { EXPECT_EQ(row_text(18), "Lagerdaten gespeichert") << headless_screen_utf8(); });
  headless_key(keys::cr);
  headless_keys({char_key('8'), keys::cr});
  headless_check([] {
    // A journal without movements counts as an intact chain. Both articles still differ, since
    // their stored stock has no movement to account for it.
    EXPECT_EQ(row_text(1), "Lagerbewegungen: 0, Kette unversehrt") << headless_screen_utf8();
    EXPECT_EQ(row_text(2), "Artikel geprüft: 2, Abweichungen: 2");
    EXPECT_EQ(row_text(3).rfind("  1001          Bestand -0.250 statt 0.000", 0), 0u);
  });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(row_text(3), "Bestände aus den Bewegungen neu aufbauen  Ja  Nein")
        << headless_screen_utf8();
  });
  // The rebuild too has Nein selected at first and needs left to get to Ja.
  headless_keys({keys::left, keys::cr});
  headless_check([] { EXPECT_EQ(row_text(5), "2 Artikel neu aufgebaut"); });
  headless_key(keys::cr);
  leave();
  // No movements add up to 0, whatever was stored before. The minimum of 1 and the target of 10
  // typed above are kept as 1000 and 10000.
  StockExtension e = extension(1);
  EXPECT_EQ(e.stock, 0);
  EXPECT_EQ(e.minimum, 1000);
  EXPECT_EQ(e.target, 10000);
  EXPECT_EQ(e.supplier, 9);
  EXPECT_EQ(e.goods_group, 3);
  EXPECT_STREQ(e.unit, "Stk");
  EXPECT_EQ(extension(2).stock, 0);
}

// Books a breakage of 3 on the fixed day, then asks for the card with the stock on the day before,
// so that the list and the stock at the date have to differ.
TEST_F(Zep, StockCardListsTheMovementsAndTheStockAtADate) {
  headless_keys({char_key('3'), keys::cr});
  headless_type("4711");
  headless_keys({keys::cr, keys::cr});  // Bruch/Verderb
  headless_type("3");
  headless_key(keys::cr);
  headless_type("Glas");
  // One CR each for the reason, the confirmation and the message that it is booked; the next key
  // must already meet the main menu.
  headless_keys({keys::cr, keys::cr, keys::cr});
  headless_keys({char_key('6'), keys::cr});
  headless_type("4711");
  headless_key(keys::cr);
  headless_type("040391");  // the day before the movement
  headless_keys({keys::cr, keys::cr, keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(1), "Lagerkarte 4711  Seife") << headless_screen_utf8();
    EXPECT_EQ(row_text(3),
              "Datum      Zeit  Art                      Menge    Bestand danach  Beleg/Grund");
    // The date does not shorten the list: the movement of the 5th is shown, while the stock on the
    // 4th below it is still 0.000.
    EXPECT_EQ(row_text(4), "05.03.1991 12:34 Bruch/Verderb            -3.000        -3.000  Glas");
    EXPECT_EQ(row_text(6), "Bestand am 04.03.91: 0.000");
  });
  headless_key(keys::cr);
  leave();
}

// Runs a whole count through its submenu: begin, print the sheet, enter quantities, book. Nothing
// is in stock beforehand, so the whole counted quantity becomes the difference.
TEST_F(Zep, ACountBegunEnteredTwiceForOneArticleAndBooked) {
  headless_keys({char_key('9'), keys::cr});
  headless_check([] {
    EXPECT_EQ(row_text(5), "          1  Inventur beginnen") << headless_screen_utf8();
    EXPECT_EQ(row_text(7), "          2  Zählliste drucken");
    EXPECT_EQ(row_text(15), "          E  Zurück");
  });
  headless_key(keys::cr);  // 1  Inventur beginnen
  headless_check(
      [] { EXPECT_EQ(row_text(3).rfind("Stichtag:", 0), 0u) << headless_screen_utf8(); });
  headless_key(keys::cr);  // today
  headless_key(keys::cr);  // Bereich: Alle
  headless_type("Kaya");
  headless_key(keys::cr);
  headless_check([] {
    // The count remembers the last movement at its start; with an empty journal that is 0.
    EXPECT_NE(headless_screen_utf8().find("Inventur 1 begonnen (Stand: Lagerbewegung 0)"),
              std::string::npos)
        << headless_screen_utf8();
  });
  headless_key(keys::cr);
  headless_keys({char_key('2'), keys::cr});  // 2  Zählliste drucken
  headless_check([] {
    EXPECT_EQ(row_text(5), "Blindliste (ohne Buchbestand)  Ja  Nein") << headless_screen_utf8();
  });
  headless_keys({keys::cr, keys::cr, keys::cr});  // Nein; on the screen; Eingabe richtig
  headless_check([] {
    EXPECT_NE(row_text(1).find("Blatt 1 von 1"), std::string::npos) << headless_screen_utf8();
    EXPECT_EQ(row_text(2), "Zählliste Inventur 1  Stichtag 05.03.1991  alle Artikel");
    // The sheet is in order of article number, not of record: 1001 is record 2 and still comes
    // first. Two articles make 4 + 2 + 3 = 9 lines, so the last signature line is on row 9.
    EXPECT_EQ(row_text(5).rfind("1001          Brot", 0), 0u) << headless_screen_utf8();
    EXPECT_EQ(row_text(6).rfind("4711          Seife", 0), 0u);
    EXPECT_EQ(row_text(9).rfind("Geprüft:  Datum", 0), 0u);
  });
  headless_key(keys::cr);
  headless_keys({char_key('3'), keys::cr});  // 3  Zählmengen erfassen
  headless_check([] {
    EXPECT_EQ(row_text(3), "Inventur 1 vom 05.03.1991, alle Artikel") << headless_screen_utf8();
  });
  headless_key(keys::cr);  // Zähler: Kaya
  headless_type("4711");
  headless_key(keys::cr);
  headless_type("2");
  headless_key(keys::cr);
  // The same article again: the program names the 2.000 already counted and asks before it adds to
  // them.
  headless_type("4711");
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_NE(headless_screen_utf8().find("Schon gezählt: 2.000. Hinzuzählen"), std::string::npos)
        << headless_screen_utf8();
  });
  headless_key(keys::cr);  // Ja
  headless_type("1,5");
  headless_key(keys::cr);
  headless_check(
      [] { EXPECT_NE(row_text(7).find("1.500"), std::string::npos) << headless_screen_utf8(); });
  headless_key(keys::cr);                    // no further article
  headless_keys({char_key('5'), keys::cr});  // 5  Inventur buchen
  headless_check([] {
    // Only 4711 was counted. Article 1001 is on the sheet but without an entry, and is not taken
    // as counted 0.
    EXPECT_EQ(row_text(5), "1 Artikel gezählt, 1 mit Differenz") << headless_screen_utf8();
  });
  // Nein is selected at first here as well, so a stray CR does not book the count.
  headless_keys({keys::left, keys::cr});  // Ja
  headless_check([] {
    EXPECT_NE(headless_screen_utf8().find("Inventur 1 gebucht: 1 Inventurdifferenz(en)"),
              std::string::npos)
        << headless_screen_utf8();
  });
  headless_key(keys::cr);
  // Booking closed the count, so a second attempt finds none open and cannot book the difference
  // again.
  headless_keys({char_key('5'), keys::cr});  // booked: none open
  headless_check([] {
    EXPECT_NE(headless_screen_utf8().find("Keine offene Inventur"), std::string::npos)
        << headless_screen_utf8();
  });
  headless_key(keys::cr);
  // In the submenu too, Esc only selects the last entry, here Zurück, and the CR after it leaves.
  // Then leave() can do the same in the main menu.
  headless_key(keys::esc);  // back to the main menu
  headless_key(keys::cr);
  leave();
  StockExtension e = extension(1);
  EXPECT_TRUE(e.present);
  // 2.000 + 1.500 counted against a book stock of 0, booked as one movement and not one for each
  // entry.
  EXPECT_EQ(e.stock, 3500);
  EXPECT_EQ(e.last_movement, 1u);
}
