// VONRUMO.SYS read line by line, and the journal's rates placed on the VAT keys of RUMO's
// totals layout.
#include <cstdint>
#include <string>

#include "config/path_settings.h"
#include "platform/cp437.h"
#include "tests/config/config_fixture.h"
#include "toolkit/messages.h"
#include "transfer/journal_report.h"
#include "transfer/transfer_settings.h"
#include "transfer/transfer_status.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::journal;
using namespace kasse::testing;
using namespace kasse::vonrumo;
using kasse::Status;

namespace {

using TransferSettingsFile = ConfigTest;

}  // namespace

TEST_F(TransferSettingsFile, ShopNumberAndConnection) {
  struct Case {
    const char* what;
    std::string bytes;  // "-": no file
    int result;
    std::int32_t shop;
    std::string connection;
    const char* message = "Filiale in VONRUMO.SYS ist keine Zahl von 0 bis 999999";  // on 12
  };
  const std::string longest = "host=h dbname=" + std::string(236, 'k');  // 250 characters
  const Case cases[] = {
      {"no file: shop 0, the SQLite journal", "-", 0, 0, ""},
      {"both lines", "7\r\nhost=10.0.0.5 dbname=kette user=laden7\r\n", 0, 7,
       "host=10.0.0.5 dbname=kette user=laden7"},
      {"the shop alone", "123456\r\n", 0, 123456, ""},
      {"an empty file", "", 0, 0, ""},
      {"blanks before the number", "  42\r\n\r\n", 0, 42, ""},
      {"blanks behind the number", "42   \r\nhost=h\r\n", 0, 42, "host=h"},
      {"a line longer than a number, of blanks and the number",
       "          42\r\nhost=h dbname=k\r\n", 0, 42, "host=h dbname=k"},
      {"seven digits", "1234567\r\n", error_read, 0, ""},
      {"not a number", "Filiale 3\r\n", error_read, 0, ""},
      {"a sign", "-3\r\n", error_read, 0, ""},
      {"a blank inside the number", "4 2\r\n", error_read, 0, ""},
      // A last line without its line end is read whole.
      {"the shop alone without a line end", "12", 0, 12, ""},
      {"the connection without a line end", "7\r\nhost=h dbname=kette", 0, 7,
       "host=h dbname=kette"},
      {"a connection of 250 characters", "7\r\n" + longest + "\r\n", 0, 7, longest},
      // Longer than its field, or with bytes that are no text: refused, naming the line.
      {"a connection of 251 characters", "7\r\n" + longest + "x\r\n", error_read, 0, "",
       "Zeile 2 in VONRUMO.SYS ist länger als 250 Zeichen"},
      {"a shop line of 251 characters", std::string(251, ' ') + "\r\n", error_read, 0, "",
       "Zeile 1 in VONRUMO.SYS ist länger als 250 Zeichen"},
      {"a NUL in the shop number",
       std::string("1\0"
                   "2\r\n",
                   5),
       error_read, 0, "", "Zeile 1 in VONRUMO.SYS enthält Steuerzeichen"},
      {"a NUL in the connection", std::string("7\r\nhost=h\0x\r\n", 12), error_read, 0, "",
       "Zeile 2 in VONRUMO.SYS enthält Steuerzeichen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink((root + "/VONRUMO.SYS").c_str());
    if (c.bytes != "-") write_host_file(root + "/VONRUMO.SYS", c.bytes);
    transfer_settings.shop = 99;
    Status status = load_transfer_settings();
    EXPECT_EQ(status, c.result);
    if (c.result != 0) {
      // The file reads; what it holds is not a shop number, and the message says so.
      EXPECT_EQ(cp437_to_utf8(status.text()), c.message);
      continue;
    }
    EXPECT_EQ(transfer_settings.shop, c.shop);
    EXPECT_EQ(transfer_settings.connection, c.connection);
  }
}

TEST(RangeReport, RatesGoOnTheKeysThatCarryThemOrOnFreeOnes) {
  VatTable current{};
  current.rates[1] = 1400;
  current.rates[2] = 700;
  JournalTotals totals{};
  totals.receipts = 3;
  totals.positions = 4;
  // 16 % is no longer in MWST.SYS: it goes on key 3, which carries no rate of the range.
  totals.rates = {{0, 1, 100, 0, 100, 0, 0, 0},
                  {700, 1, 214, 14, 200, -10, -1, -9},
                  {1400, 1, 114, 14, 100, 0, 0, 0},
                  {1600, 1, 116, 16, 100, 0, 0, 0}};
  totals.cash = 400;
  totals.cheque = 134;
  RangeReport report;
  ASSERT_EQ(range_report(totals, current, report), 0);
  EXPECT_EQ(report.totals.gross[0], 100);
  EXPECT_EQ(report.totals.gross[1], 114);
  EXPECT_EQ(report.totals.gross[2], 214);
  EXPECT_EQ(report.totals.discount[2], -10);
  EXPECT_EQ(report.totals.discount_vat[2], -1);
  EXPECT_EQ(report.totals.gross[3], 116);
  EXPECT_EQ(report.rates.rates[3], 1600);
  EXPECT_EQ(report.rates.rates[1], 1400);
  EXPECT_EQ(report.totals.cash, 400);
  EXPECT_EQ(report.totals.cheque, 134);
  EXPECT_EQ(report.counts.receipts, 3);
  EXPECT_EQ(report.counts.positions, 4);
  EXPECT_EQ(report.counts.booked, 4);

  // A year of a busy shop counts beyond a day file's 16-bit receipt count.
  totals.receipts = 40000;
  totals.positions = 250000;
  ASSERT_EQ(range_report(totals, current, report), 0);
  EXPECT_EQ(report.counts.receipts, 40000);
  EXPECT_EQ(report.counts.booked, 250000);

  // A year of a chain: sums beyond 32-bit hundredths are carried as they are.
  totals.rates = {{1400, 100000, 4100000000000LL, 503508771930LL, 3596491228070LL, -2500000000LL,
                   -307017544LL, -2192982456LL}};
  totals.cash = 4097500000000LL;
  ASSERT_EQ(range_report(totals, current, report), 0);
  EXPECT_EQ(report.totals.gross[1], 4100000000000LL);
  EXPECT_EQ(report.totals.vat[1], 503508771930LL);
  EXPECT_EQ(report.totals.discount[1], -2500000000LL);
  EXPECT_EQ(report.totals.cash, 4097500000000LL);

  // Eleven rates do not fit on ten keys.
  totals.rates.clear();
  for (int k = 0; k < 11; ++k)
    totals.rates.push_back({static_cast<std::int16_t>(k * 100), 1, 1, 0, 1, 0, 0, 0});
  kasse::Status laid_out = range_report(totals, current, report);
  EXPECT_EQ(laid_out.code(), transfer_too_many_rates);
  EXPECT_EQ(laid_out.text(), "Mehr MwSt-Sätze, als die Auswertung zeigen kann"_cp);
}
