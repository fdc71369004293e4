// The receipt byte for byte on the printer stream (DOSPRN a file): address centred with the
// margin, heading, positions, rule, totals, the VAT contained per key, the receipt text, the
// feed of the fixed and the variable receipt format, and the Epson character set.
#include "register/receipt.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "reports/output_channel.h"
#include "tests/register/sale_fixture.h"

using namespace kasse::platform;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::reports;
using namespace kasse::testing;
using namespace kasse::rumo;

namespace {

// SI switches an Epson-compatible printer to condensed type and DC2 switches it back. These
// constants stand first because position_lines and rule below are built from them at start-up, in
// order of definition.
const std::string SI = "\x0f", DC2 = "\x12", NL = "\r\n";

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string condensed(const std::string& text) { return SI + text + DC2 + NL; }
std::string new_lines(int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += NL;
  return out;
}
// The search resumes two bytes on, the length of CR LF, so adjacent line ends count one each.
int count_new_lines(const std::string& text) {
  int n = 0;
  for (std::size_t at = text.find(NL); at != std::string::npos; at = text.find(NL, at + 2)) ++n;
  return n;
}

// The total is taken as given and not derived from quantity and price, so a case can set it
// freely. Amounts are in the smallest unit (1140 prints as 11.40), and a discount share is
// negative.
void set_position(int i, std::int32_t quantity, const char* description, std::int32_t price,
                  std::int32_t total, char vat_key, std::int32_t share = 0) {
  LineRecord& line = line_table[i];
  std::snprintf(line.article_number, sizeof line.article_number, "A%d", i);
  std::snprintf(line.description, sizeof line.description, "%s", description);
  line.quantity = quantity;
  line.price = price;
  line.total = total;
  line.discount_share = share;
  line.vat_key = vat_key;
}

// Starts from an empty header, so nothing stays from an earlier case. The discount is passed
// negative, the time is copied with its terminating zero and prints as 12:34, and the text number
// counts from 1, so 1 selects texts[0].
void set_header(int n, std::int32_t sum, std::int32_t discount, int kind, int text) {
  receipt_header = ReceiptHeader{};
  receipt_header.position_count = static_cast<std::int16_t>(n);
  receipt_header.sum = sum;
  receipt_header.discount = discount;
  std::memcpy(receipt_header.time, "1234", 5);
  receipt_header.payment_kind = static_cast<std::int16_t>(kind);
  receipt_header.text_number = static_cast<std::int16_t>(text);
}

// The two positions of the example: 6 x 1.90 = 11.40 with key 1 (14 %), 10.70 with key 2 (7 %).
class ReceiptTest : public SaleTest {
 protected:
  void SetUp() override {
    SaleTest::SetUp();
    // The line table is global, so positions from an earlier test have to go before the two
    // standard ones are set.
    clear_lines(last_line);
    set_position(1, 6, "Apfelsaft", 190, 1140, '1');
    set_position(2, 1, "Kaffee", 1070, 1070, '2');
    set_header(2, 2210, 0, payment_cash, 1);
  }
  std::string print(std::int32_t payment) {
    select_printer_output();
    print_receipt(payment);
    // The line counter has to be read while the printer is still selected, since selecting an
    // output sets current_record anew.
    line_after_receipt = current_record.current_line;
    select_screen_output(false);
    return printed();
  }
  int line_after_receipt = 0;
};

// Margin 2: every line behind two blanks; the totals behind 26 + 2.
const std::string position_lines =
    condensed("  Pos Menge      Bezeichnung            Vk-Preis    Ges-Preis MW") +
    condensed("   1  6          Apfelsaft                  1.90        11.40  1") +
    condensed("   2  1          Kaffee                    10.70        10.70  2");
// The dashes end in column 33 behind the indent, the same column where total_line ends its amount.
// Five dashes belong to the sum 22.10; other sums need another count.
const std::string rule = condensed(blanks(28) + blanks(28) + "-----");

// Builds 33 columns behind the indent: label 17, "  DM" 4, amount right-aligned in 12. The label
// must already be in code page 437, one byte per letter, or the padding would come out short for
// an umlaut. An amount longer than 12 characters would make the blank count negative.
std::string total_line(const char* label_cp437, const char* amount) {
  std::string label = label_cp437;
  label.resize(17, ' ');
  std::string text = amount;
  return condensed(blanks(28) + label + "  DM" + blanks(12 - static_cast<int>(text.size())) + text);
}

}  // namespace

// The nine letters of "Adresse 1" are centred in 62 columns: (62 - 9) / 2 = 26, plus margin 2
// gives 28 blanks. The VAT is contained in the gross totals: 11.40 * 14 / 114 = 1.40 and 10.70 * 7
// / 107 = 0.70.
TEST_F(ReceiptTest, TwoPositionsPaidInCash) {
  const std::string expected =
      new_lines(2) + condensed(blanks(28) + "Adresse 1") + condensed(blanks(28) + "Adresse 2") +
      condensed(blanks(28) + "Adresse 3") + DC2 + NL + SI +
      "  Kassenbon                   05.03.91                     12:34" + DC2 + NL + NL +
      position_lines + rule + total_line("Endsumme", "22.10") +
      total_line("Gegeben (Bar)", "25.00") + total_line("Zurück"_cp, "2.90") + NL +
      condensed("  Mehrwertsteuer-Anteil:") + condensed("  MW=1=14.00%=DM 1.40") +
      condensed("  MW=2= 7.00%=DM 0.70") + NL + condensed("  Text 1") +
      // Receipt format 36: 21 lines written, 15 feeds to the top of the next receipt.
      new_lines(15);
  std::string out = print(2500);
  EXPECT_EQ(escaped(out), escaped(expected));
  EXPECT_EQ(count_new_lines(out), 36);
  // After exactly 36 lines the counter is back at 1, so the next receipt starts at the top of its
  // form.
  EXPECT_EQ(line_after_receipt, 1);
}

// The shares -1.14 and -1.07 add up to the header discount -2.21. A discount adds two lines,
// Gesamtsumme and Rabatt, ahead of Endsumme; the change is reckoned from the reduced sum, 20.00 -
// 19.89 = 0.11.
TEST_F(ReceiptTest, DiscountLinesAndTheVatOfTotalPlusShare) {
  line_table[1].discount_share = -114;
  line_table[2].discount_share = -107;
  set_header(2, 2210, -221, payment_cheque, 3);
  const std::string block = rule + total_line("Gesamtsumme", "22.10") +
                            total_line("Rabatt", "-2.21") + total_line("Endsumme", "19.89") +
                            total_line("Gegeben (Scheck)", "20.00") +
                            total_line("Zurück"_cp, "0.11") + NL +
                            condensed("  Mehrwertsteuer-Anteil:") +
                            // 1.40 - 0.14 and 0.70 - 0.07
                            condensed("  MW=1=14.00%=DM 1.26") +
                            condensed("  MW=2= 7.00%=DM 0.63") + NL + condensed("  Text 3");
  std::string out = print(2000);
  EXPECT_NE(out.find(position_lines + block), std::string::npos) << escaped(out);
}

// A payment of 0 stands for none entered, so both lines drop out. The search text "Zur" stops
// before the umlaut and thus matches in any character set.
TEST_F(ReceiptTest, WithoutPaymentNoGivenAndNoChange) {
  std::string out = print(0);
  EXPECT_NE(out.find(rule + total_line("Endsumme", "22.10") + NL +
                     condensed("  Mehrwertsteuer-Anteil:")),
            std::string::npos)
      << escaped(out);
  EXPECT_EQ(out.find("Gegeben"), std::string::npos);
  EXPECT_EQ(out.find("Zur"), std::string::npos);
  EXPECT_EQ(out.find("Gesamtsumme"), std::string::npos);
}

// Counterpart to the payment of 0: once a payment is given, the change line is printed even when
// it is 0.00.
TEST_F(ReceiptTest, PaymentOfExactlyTheEndSumPrintsChangeZero) {
  std::string out = print(2210);
  EXPECT_NE(out.find(total_line("Gegeben (Bar)", "22.10") + total_line("Zurück"_cp, "0.00")),
            std::string::npos)
      << escaped(out);
}

// The character '0' and a zero byte both mean a position without VAT. The heading depends on a
// position having a VAT key, a key's line on its amount being other than 0.
TEST_F(ReceiptTest, VatLinesOnlyForKeysWithAShare) {
  struct {
    char key1, key2;
    std::int32_t total1;
    bool heading;
    const char* lines;
  } cases[] = {
      {'0', '0', 1140, false, ""},
      {0, '0', 1140, false, ""},
      // A key-1 position whose total is 0: the heading, but no line for key 1.
      {'1', '0', 0, true, ""},
      {'0', '2', 1140, true, "  MW=2= 7.00%=DM 0.70"},
  };
  // The printer file is removed before each case so that the search sees this case's receipt
  // alone. Endsumme stays 22.10 although total1 changes, because the sum comes from the header and
  // not from the positions.
  for (const auto& c : cases) {
    ::unlink(printer.c_str());
    line_table[1].vat_key = c.key1;
    line_table[1].total = c.total1;
    line_table[2].vat_key = c.key2;
    std::string out = print(0);
    std::string expected = NL + (c.heading ? condensed("  Mehrwertsteuer-Anteil:") : "") +
                           (c.lines[0] ? condensed(c.lines) : "") + NL + condensed("  Text 1");
    EXPECT_NE(out.find(total_line("Endsumme", "22.10") + expected), std::string::npos)
        << escaped(out);
    EXPECT_EQ(out.find("MW=1"), std::string::npos);
  }
}

// Blanks are half of what the text leaves free of 62, rounded down, plus the margin: (62 - 11) / 2
// + 2 = 27. Text of 62 or more gets the margin alone, and an empty address line still prints its
// 31 blanks.
TEST_F(ReceiptTest, AddressCentredOverSixtyTwoColumnsPlusTheMargin) {
  struct {
    int margin;
    int length;
    int blanks;
  } cases[] = {{2, 11, 27}, {2, 62, 2}, {2, 63, 2}, {0, 10, 26}, {0, 0, 31}, {3, 61, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    ::unlink(printer.c_str());
    printer_record.left_margin = static_cast<std::int16_t>(c.margin);
    std::string line(static_cast<std::size_t>(c.length), 'x');
    std::snprintf(shop_settings.address[0], sizeof shop_settings.address[0], "%s", line.c_str());
    std::string out = print(0);
    // The closing SI already belongs to the next address line; it pins down that nothing comes
    // between the two.
    std::string expected = new_lines(2) + SI + blanks(c.blanks) + line + DC2 + NL + SI;
    EXPECT_EQ(escaped(out.substr(0, expected.size())), escaped(expected));
  }
}

// Character set 2 replaces each German letter by one 7-bit character, for example ä by { and ß by
// ~. Since the length stays the same, centring and column widths hold: (62 - 15) / 2 = 23 blanks
// for the 15 letters, plus margin 2.
TEST_F(ReceiptTest, EpsonCharacterSetConvertsTheGermanLetters) {
  printer_record.character_set = 2;
  std::strcpy(shop_settings.address[0], "Bäckerei Müller"_cp);
  std::strcpy(shop_settings.texts[0], "Grüße, ÄÖÜ öß"_cp);
  std::strcpy(line_table[1].description, "Brötchen"_cp);
  std::string out = print(2500);
  EXPECT_NE(out.find(condensed(blanks(23 + 2) + "B{ckerei M}ller")), std::string::npos)
      << escaped(out);
  EXPECT_NE(out.find("Br|tchen"), std::string::npos);
  EXPECT_NE(out.find(total_line("Zur}ck", "2.90")), std::string::npos);
  EXPECT_NE(out.find(condensed("  Gr}~e, [\\] |~")), std::string::npos);
  // The loop variable must be unsigned: as a signed char, an unconverted letter would be negative
  // and pass the comparison.
  for (unsigned char ch : out) EXPECT_LT(ch, 128) << escaped(out);
  // The texts in memory are unchanged.
  EXPECT_STREQ(shop_settings.address[0], "Bäckerei Müller"_cp);
  EXPECT_STREQ(line_table[1].description, "Brötchen"_cp);
}

// With no margin, the column heading and the positions carry no SI in front but still end with
// DC2. Rule, totals and receipt text keep both codes, and the totals keep their own indent of 26.
TEST_F(ReceiptTest, LeftMarginZeroLeavesHeaderAndPositionsUncondensedInFront) {
  printer_record.left_margin = 0;
  std::string out = print(0);
  const std::string expected =
      SI + "Kassenbon                   05.03.91                     12:34" + DC2 + NL + NL +
      "Pos Menge      Bezeichnung            Vk-Preis    Ges-Preis MW" + DC2 + NL +
      " 1  6          Apfelsaft                  1.90        11.40  1" + DC2 + NL +
      " 2  1          Kaffee                    10.70        10.70  2" + DC2 + NL +
      condensed(blanks(26) + blanks(28) + "-----") + SI + blanks(26) + "Endsumme";
  EXPECT_NE(out.find(expected), std::string::npos) << escaped(out);
  EXPECT_NE(out.find(NL + condensed("Text 1")), std::string::npos);
}

// The dash count is the length of the sum written as a whole number, minus sign included, plus
// one: 2210 and -597 both have four characters and give 5, while 5 gives 2.
TEST_F(ReceiptTest, RuleCoversTheSumWithOneDashMore) {
  struct {
    std::int32_t sum;
    int dashes;
  } cases[] = {{5, 2}, {2210, 5}, {-597, 5}, {100000000, 10}};
  for (const auto& c : cases) {
    ::unlink(printer.c_str());
    receipt_header.sum = c.sum;
    std::string out = print(0);
    std::string dashes(static_cast<std::size_t>(c.dashes), '-');
    EXPECT_NE(out.find(condensed(blanks(28) + blanks(33 - c.dashes) + dashes)), std::string::npos)
        << c.sum << "\n"
        << escaped(out);
  }
}

TEST_F(ReceiptTest, FixedFormatFeedsToTheEndOfTheReceipt) {
  struct {
    int extra_positions;
    bool discount;
    int feeds;
  } cases[] = {{0, false, 15}, {2, true, 11}};
  // The second case writes 25 lines, the 21 of the plain receipt plus two positions and the two
  // discount lines, which leaves 36 - 25 = 11 feeds.
  for (const auto& c : cases) {
    ::unlink(printer.c_str());
    for (int k = 0; k < c.extra_positions; ++k) set_position(3 + k, 1, "Tee", 100, 100, '1');
    set_header(2 + c.extra_positions, 2210 + 100 * c.extra_positions, c.discount ? -100 : 0,
               payment_cash, 1);
    std::string out = print(9000);
    std::string tail = condensed("  Text 1") + new_lines(c.feeds);
    // Without this stop, a receipt shorter than the tail would make the unsigned subtraction below
    // wrap around.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(escaped(out.substr(out.size() - tail.size())), escaped(tail));
    EXPECT_EQ(count_new_lines(out), 36);
    EXPECT_EQ(line_after_receipt, 1);
  }
  // The next selection of the printer has its own page length again.
  select_printer_output();
  EXPECT_EQ(current_record.lines_per_page, 72);
  select_screen_output(false);
}

// A receipt format of 0 or less is variable: its negated value is the number of blank lines after
// the text, with no fill to a fixed length. So -4 gives 21 + 4 = 25 lines.
TEST_F(ReceiptTest, VariableFormatEndsWithItsBlankLines) {
  for (int format : {-4, 0}) {
    ::unlink(printer.c_str());
    shop_settings.receipt_format = static_cast<std::int16_t>(format);
    std::string out = print(2500);
    std::string tail = condensed("  Text 1") + new_lines(-format);
    EXPECT_EQ(escaped(out.substr(out.size() - tail.size())), escaped(tail));
    EXPECT_EQ(count_new_lines(out), 21 - format);
  }
}

// ---- The VAT contained in gross amounts ----

TEST(VatContained, RoundedHalfAwayFromZero) {
  struct {
    std::int32_t amount;
    std::int16_t rate;
    std::int32_t vat;
  } cases[] = {
      {1140, 1400, 140}, {1070, 700, 70},   {-114, 1400, -14}, {-107, 700, -7},
      {57, 1400, 7},     {4, 1400, 0},      {1, 10000, 1},     {-1, 10000, -1},
      {0, 1400, 0},      {1995, 1600, 275}, {100, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vat_contained(c.amount, c.rate), c.vat) << c.amount << " at " << c.rate;
}

TEST(VatShares, PerKeyFromTotalAndDiscountShare) {
  // This test runs without the receipt fixture, so it sets up the global tables itself. The key
  // digit is the index into the rates: '1' finds 1400 and '9' finds 1600.
  vat_table = VatTable{{0, 1400, 700, 0, 0, 0, 0, 0, 0, 1600}};
  clear_lines(last_line);
  set_position(1, 1, "A", 1140, 1140, '1', -114);
  set_position(2, 1, "B", 1140, 1140, '1', -114);
  set_position(3, 1, "C", 1070, 1070, '2');
  set_position(4, 1, "D", 500, 500, '0');
  set_position(5, 1, "E", 500, 500, 0);
  set_position(6, 1, "F", 1995, 1995, '9');
  VatShares shares;
  compute_vat_shares(6, shares);
  EXPECT_TRUE(shares.any);
  // Key 1 collects two positions of 140 - 14 each, hence 252. The positions with '0' and a zero
  // byte add nothing.
  const std::int32_t expected[vat_key_count] = {0, 252, 70, 0, 0, 0, 0, 0, 0, 275};
  for (int k = 0; k < vat_key_count; ++k) EXPECT_EQ(shares.amount[k], expected[k]) << k;

  compute_vat_shares(0, shares);
  EXPECT_FALSE(shares.any);
  // The same object is used again on purpose: 126 instead of 252 + 126 shows that each call starts
  // from zero, and that positions beyond the given count are left out.
  compute_vat_shares(1, shares);
  EXPECT_EQ(shares.amount[1], 126);
  // Total and share are rounded each: 0.61 + (-0.12) gives 1 + 0, not the 0 of 0.49.
  set_position(1, 1, "A", 5, 5, '1', -1);
  compute_vat_shares(1, shares);
  EXPECT_EQ(shares.amount[1], 1);
  set_position(1, 1, "A", 0, 0, '0');
  set_position(2, 1, "B", 0, 0, 0);
  compute_vat_shares(2, shares);
  EXPECT_FALSE(shares.any);
}
