// The QR code's text from a device's answer, and its parser.
#include "tse/qr_code_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace kasse::tse;

namespace {

// Builds one finished answer with fixed values and checks the QR text made from it, in both
// directions. qr_code_text joins twelve fields with ';', writing times as UTC text and the
// signature and key as Base64; parse_qr_code_text undoes this and refuses a text it cannot read
// completely. The time and Base64 helpers are also tested alone, including input they must reject.
Answer finished() {
  Answer answer;
  answer.operation = Operation::finish;
  answer.transaction_number = 42;
  answer.start_time = 1798880100;  // 2027-01-02 08:55:00 UTC
  answer.log_time = 1798880165;    // 08:56:05
  answer.signature_counter = 97;
  // The length is given because the first byte is zero and would otherwise end the string at once.
  // The four bytes encode as AAEC for 00 01 02 and /w== for the single FF.
  answer.signature = std::string("\x00\x01\x02\xFF", 4);
  answer.public_key = "AB";
  answer.signature_algorithm = "ecdsa-plain-SHA256";
  answer.time_format = "unixTime";
  answer.data = {"KASSE-01", "Kassenbeleg-V1", "Beleg^11.90_0.00_0.00_0.00_0.00^11.90:Bar"};
  return answer;
}

TEST(QrCodeText, TheTwelveFields) {
  EXPECT_EQ(qr_code_text(finished()),
            "V0;KASSE-01;Kassenbeleg-V1;Beleg^11.90_0.00_0.00_0.00_0.00^11.90:Bar;42;97;"
            "2027-01-02T08:55:00.000Z;2027-01-02T08:56:05.000Z;ecdsa-plain-SHA256;unixTime;"
            "AAEC/w==;QUI=");
}

TEST(QrCodeText, ParsedBackAsItWasMade) {
  const Answer answer = finished();
  kasse::Result<QrContent> parsed = parse_qr_code_text(qr_code_text(answer));
  ASSERT_TRUE(parsed.ok()) << parsed.status().text();
  const QrContent& qr = parsed.value();
  EXPECT_EQ(qr.client_id, "KASSE-01");
  EXPECT_EQ(qr.process_type, "Kassenbeleg-V1");
  EXPECT_EQ(qr.process_data, answer.data.process_data);
  EXPECT_EQ(qr.transaction_number, 42);
  EXPECT_EQ(qr.signature_counter, 97);
  EXPECT_EQ(qr.start_time, answer.start_time);
  EXPECT_EQ(qr.end_time, answer.log_time);
  EXPECT_EQ(qr.signature_algorithm, "ecdsa-plain-SHA256");
  EXPECT_EQ(qr.time_format, "unixTime");
  EXPECT_EQ(qr.signature, answer.signature);
  EXPECT_EQ(qr.public_key, "AB");
}

TEST(QrCodeText, BrokenTextsAreRefused) {
  const std::string good = qr_code_text(finished());
  // Each case spoils one thing in a good text, so a refusal can be traced to it. After the field
  // counts and the version come a letter in the transaction number, hour 25, and Base64 one
  // padding sign short.
  const std::string cases[] = {
      "",
      good + ";",                       // 13 fields
      good.substr(0, good.rfind(';')),  // 11 fields
      "V1" + good.substr(2),            // another version
      [&] {
        std::string t = good;
        t.replace(t.find(";42;"), 4, ";4x;");
        return t;
      }(),
      [&] {
        std::string t = good;
        t.replace(t.find("T08:55"), 6, "T25:55");
        return t;
      }(),
      [&] {
        std::string t = good;
        t.replace(t.find("AAEC/w=="), 8, "AAEC/w=");
        return t;
      }(),
  };
  for (const std::string& text : cases) {
    kasse::Result<QrContent> parsed = parse_qr_code_text(text);
    EXPECT_FALSE(parsed.ok()) << text;
    EXPECT_FALSE(parsed.status().text().empty());
  }
}

// The samples cover the epoch, a leap day in a century year that has one (2000), the last second
// of a year, and a time beyond 32-bit signed seconds (4102444800 is above 2147483647).
TEST(QrCodeText, UtcTimesBothWays) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  } cases[] = {{0, "1970-01-01T00:00:00.000Z"},
               {951782400, "2000-02-29T00:00:00.000Z"},
               {1798761599, "2026-12-31T23:59:59.000Z"},
               {4102444800, "2100-01-01T00:00:00.000Z"}};
  for (const Case& c : cases) {
    EXPECT_EQ(iso_utc_time(c.seconds), c.text);
    std::int64_t back = -1;
    ASSERT_TRUE(read_iso_utc_time(c.text, back)) << c.text;
    EXPECT_EQ(back, c.seconds);
  }
}

TEST(QrCodeText, Base64BothWays) {
  const std::string samples[] = {"", "a", "ab", "abc", std::string("\x00\xFF\x10\x80", 4)};
  for (const std::string& bytes : samples) {
    // Starts non-empty so that decoding the empty sample must clear it.
    std::string back = "x";
    ASSERT_TRUE(base64_decode(base64_encode(bytes), back));
    EXPECT_EQ(back, bytes);
  }
  std::string out;
  // Three characters are no whole group of four; the next text has four, but '!' is not in the
  // Base64 alphabet.
  EXPECT_FALSE(base64_decode("abc", out));
  EXPECT_FALSE(base64_decode("ab!=", out));
}

}  // namespace
