// A shop for whole sales on the headless console: the base files and the article files written
// byte for byte, the configuration loaded as RUMO's start-up loads it, the business date
// 05.03.91, the clock at 12:34 and the printer a file of the shop directory (DOSPRN).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "register/business_date.h"
#include "register/sale.h"
#include "register/startup.h"
#include "tests/config/config_fixture.h"
#include "tests/support/headless.h"
#include "tests/support/intercepts.h"
#include "tests/support/test_support.h"

using kasse::operator""_cp;

struct TestArticle {
  const char* number;       // CP437
  const char* description;  // CP437
  std::int32_t price;
  char vat_key;
};

// DATEN.SCH with the articles in the order given (listed ascending by folded key); entry k
// carries record number k.
inline std::string index_file(const std::vector<TestArticle>& articles) {
  std::string out = kasse::testing::le16(18) +
                    kasse::testing::le32(static_cast<std::int64_t>(articles.size())) +
                    std::string(12, '\0');
  int record = 0;
  for (const TestArticle& article : articles) {
    std::string number = article.number;
    number.resize(13, ' ');
    out += number + '\0' + kasse::testing::le32(++record);
  }
  return out;
}

// DATEN.DAT with record k for the k-th article: description blank-padded to 20 and two zero
// bytes, price, VAT key, reserved 0, and the 40 zero bytes of the stock extension.
inline std::string data_file(const std::vector<TestArticle>& articles) {
  std::string out = kasse::testing::le16(68) +
                    kasse::testing::le32(static_cast<std::int64_t>(articles.size())) +
                    kasse::testing::le32(0) + std::string(58, '\0');
  for (const TestArticle& article : articles) {
    std::string description = article.description;
    description.resize(20, ' ');
    out += description + std::string(2, '\0') + kasse::testing::le32(article.price) +
           article.vat_key + '\0' + std::string(40, '\0');
  }
  return out;
}

// BELVIN.SYS of a shop with whole quantities, receipt format 36 and the full sale sequence.
inline std::string shop_settings_file() {
  return crlf_lines({"DM", "0", "36", "Adresse 1", "Adresse 2", "Adresse 3", "Text 1", "Text 2",
                     "Text 3", "Text 4", "Text 5", "1111100000", "2", "1", "", "", "", ""});
}

// MWST.SYS: key 1 14.00 %, key 2 7.00 %, the others not set up.
inline std::string vat_table_file() {
  return kasse::testing::le16(0) + kasse::testing::le16(1400) + kasse::testing::le16(700) +
         std::string(14, '\0');
}

// DRUCK.SYS with the Epson codes: 72 lines, margin 2, new line CR LF, condensed SI / DC2.
inline std::string printer_file() {
  return kasse::testing::le16(72) + kasse::testing::le16(2) + kasse::testing::le16(72) +
         std::string(5, '\0') + kasse::testing::bytes({13, 10, 0, 0, 0}) +
         kasse::testing::bytes({27, 69, 0, 0, 0}) + kasse::testing::bytes({27, 70, 0, 0, 0}) +
         kasse::testing::bytes({14, 0, 0, 0, 0}) + kasse::testing::bytes({20, 0, 0, 0, 0}) +
         kasse::testing::bytes({15, 0, 0, 0, 0}) + kasse::testing::bytes({18, 0, 0, 0, 0}) +
         std::string(10, '\0') + kasse::testing::le16(1) + kasse::testing::le16(1) +
         kasse::testing::le16(2) + kasse::testing::le16(1);
}

// The articles of most tests, ascending by folded key.
inline const std::vector<TestArticle> sale_test_articles = {
    {"1002", "Brötchen"_cp, 35, '2'},
    {"4711", "Kölnisch Wasser"_cp, 1295, '1'},
    {"müsli"_cp, "Müsli"_cp, 379, '2'},
};

class SaleTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    kasse::testing::write_host_file(root + "/PARAM.SYS", crlf_lines({"C:/", "C:/DATEN/"}));
    kasse::testing::write_host_file(data("BELVIN.SYS"), shop_settings_file());
    kasse::testing::write_host_file(data("MWST.SYS"), vat_table_file());
    kasse::testing::write_host_file(data("DRUCK.SYS"), printer_file());
    write_articles(sale_test_articles);
    ASSERT_EQ(kasse::rumo::load_startup_configuration(), 0)
        << kasse::testing::headless_screen_utf8();
    std::strcpy(kasse::rumo::business_date, "050391");
    kasse::toolkit::format_date(kasse::rumo::business_date, kasse::rumo::business_date_display);
    fixed_clock.emplace(kasse::platform::DosDate{1991, 3, 5, 2},
                        kasse::platform::DosTime{12, 34, 56, 0});
    printer = root + "/PRN.OUT";
    ::setenv("DOSPRN", printer.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("DOSPRN");
    ConfigTest::TearDown();
  }
  std::optional<kasse::testing::ScopedFixedClock> fixed_clock;

  void run() { kasse::rumo::run_sale("Barverkauf"); }
  void write_articles(const std::vector<TestArticle>& articles) {
    kasse::testing::write_host_file(data("DATEN.SCH"), index_file(articles));
    kasse::testing::write_host_file(data("DATEN.DAT"), data_file(articles));
  }
  std::string day_file_bytes() { return kasse::testing::read_host_file(data("T_050391.DAT")); }
  std::string printed() { return kasse::testing::read_host_file(printer); }

  std::string printer;
};

// Keys. A field is typed and confirmed with CR; retyped after Ctrl+End has blanked its
// initial text.
inline void type_line(const char* text) {
  kasse::testing::headless_type(text);
  kasse::testing::headless_key(kasse::platform::keys::cr);
}
inline void retype(const char* text) {
  kasse::testing::headless_key(kasse::platform::keys::ctrl_end);
  type_line(text);
}
inline void cr(int n = 1) {
  for (int k = 0; k < n; ++k) kasse::testing::headless_key(kasse::platform::keys::cr);
}
// A whole position from its article number: number, quantity, then CR through description,
// price, total and VAT key; the cursor moves on to the next position.
inline void key_article(const char* number, const char* quantity) {
  type_line(number);
  retype(quantity);
  cr(4);
}
// A whole position without article number.
inline void key_manual(const char* quantity, const char* description, const char* price,
                       const char* vat_key) {
  cr();
  retype(quantity);
  type_line(description);
  type_line(price);
  cr();
  type_line(vat_key);
}
// ESC in an empty article number field, then "Abbrechen" at the end prompt.
inline void leave_sale() {
  kasse::testing::headless_keys(
      {kasse::platform::keys::esc, kasse::platform::keys::esc, kasse::platform::keys::cr});
}

// An expected screen row: CP437 texts placed at their columns on 80 blanks, or right-aligned
// so that they end in a column; readable() for comparing with headless_row_utf8.
struct ScreenRow {
  std::string text = std::string(80, ' ');
  ScreenRow& at(int column, const std::string& cp437) {
    text.replace(static_cast<std::size_t>(column - 1), cp437.size(), cp437);
    return *this;
  }
  ScreenRow& ending(int last_column, const std::string& cp437) {
    return at(last_column - static_cast<int>(cp437.size()) + 1, cp437);
  }
  std::string readable() const { return kasse::platform::cp437_to_utf8(text); }
};

inline void expect_cursor(int row, int column) {
  EXPECT_EQ(kasse::testing::headless_cursor_row(), row) << kasse::testing::headless_screen_utf8();
  EXPECT_EQ(kasse::testing::headless_cursor_column(), column)
      << kasse::testing::headless_screen_utf8();
}

// The message box: the text from column 3 of row 24.
inline void expect_message(const char* cp437) {
  EXPECT_EQ(kasse::testing::headless_text(24, 3, static_cast<int>(std::strlen(cp437))),
            kasse::platform::cp437_to_utf8(cp437))
      << kasse::testing::headless_screen_utf8();
}

// "Ja" in a Ja/Nein question that preselects "Nein".
inline void answer_yes() {
  kasse::testing::headless_type("j");
  kasse::testing::headless_key(kasse::platform::keys::cr);
}

// A screen row from `column` on with its trailing blanks removed, readable.
inline std::string screen_text(int row, int column = 1) {
  std::string text = kasse::testing::headless_text(row, column, 81 - column);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
