/*
 * Checks the conversion between decimal text and scaled 32-bit integers, and the guarded sum and
 * product. A number is an integer plus a separate count of decimals: 567 with 2 decimals is 5.67.
 * Formatting and parsing need no screen and run as plain tables. The guarded operations open a
 * message box when they refuse, so their tests queue the expected box before the call. A refusal
 * returns 1, which is also a possible result, and only result_overflow tells the two apart.
 */
#include <cstdint>
#include <string>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/numbers.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;

namespace {

// The value counts units of the last decimal place. show_zero matters for the value 0 alone: with
// 2 decimals it gives "0.00", or an empty text if the flag is 0.
struct FormatCase {
  std::int32_t value;
  int decimals;
  int show_zero;
  const char* text;
};

// Values below one unit need a leading zero behind the sign, as in -23 to "-0.23". INT32_MIN is
// included because it has no positive counterpart in 32 bits, so simply negating it would not do.
TEST(FormatFixed, TextForms) {
  const FormatCase cases[] = {
      {0, 2, 0, ""},
      {0, 2, 1, "0.00"},
      {-1, 2, 1, "-0.01"},
      {100, 2, 1, "1.00"},
      {123, 0, 1, "123"},
      {-123, 2, 1, "-1.23"},
      {-23, 2, 1, "-0.23"},
      {567, 2, 0, "5.67"},
      {-567, 2, 0, "-5.67"},
      {5, 2, 0, "0.05"},
      {45, 2, 0, "0.45"},
      {-5, 2, 0, "-0.05"},
      {0, 0, 0, ""},
      {0, 0, 1, "0"},
      {7, 3, 1, "0.007"},
      {1500, 3, 1, "1.500"},
      {-1000, 3, 0, "-1.000"},
      {2139999999, 2, 1, "21399999.99"},
      {INT32_MIN, 2, 1, "-21474836.48"},
      {INT32_MAX, 0, 1, "2147483647"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(std::string(format_fixed(c.value, c.decimals, c.show_zero)), c.text)
        << c.value << " with " << c.decimals << " decimals";
}

TEST(FormatFixed, ShortFormAndTheSharedBuffer) {
  EXPECT_EQ(std::string(format_fixed_short(1600, 2, 1)), "16.00");
  EXPECT_EQ(std::string(format_fixed_short(-32768, 2, 1)), "-327.68");
  EXPECT_EQ(std::string(format_fixed_short(0, 2, 0)), "");
  EXPECT_EQ(std::string(format_fixed_short(7, 2, 0)), "0.07");
  // The result points into scratch_buffer, so it must be copied or used before the buffer is
  // written again.
  const char* text = format_fixed(250, 2, 1);
  EXPECT_EQ(text, scratch_buffer);
}

struct ParseCase {
  const char* text;
  int decimals;
  // The expected number in units of the last of the given decimals.
  std::int32_t value;
};

// Surplus decimals are cut and not rounded: "1.234" gives 123. Missing ones are filled with zeros,
// as in "2.5" to 250. A second point is skipped, while a letter ends the number before any
// filling, so "12a.5" gives 12.
TEST(ParseFixed, Values) {
  const ParseCase cases[] = {
      {"2.5", 2, 250},
      {"7", 2, 700},
      {"1.234", 2, 123},
      {"-0.5", 2, -50},
      {".75", 2, 75},
      {"", 2, 0},
      {"7.9", 0, 7},
      {"1.2.3", 2, 123},
      {"12.50", 2, 1250},
      {"  3.1", 2, 310},
      {"-12", 3, -12000},
      {"1.5", 1, 15},
      {"abc", 2, 0},
      {"12a.5", 2, 12},
      {"0.999", 3, 999},
      {"-.05", 2, -5},
      {"21400000.00", 2, 2140000000},
  };
  for (const ParseCase& c : cases)
    EXPECT_EQ(parse_fixed(c.text, c.decimals), c.value) << '"' << c.text << "\" " << c.decimals;
}

// "400" with 2 decimals is 40000, which does not fit into 16 bits and comes out as 40000 - 65536 =
// -25536.
TEST(ParseFixed, ShortFormWrapsWithoutARangeTest) {
  EXPECT_EQ(parse_fixed_short("16.00", 2), 1600);
  EXPECT_EQ(parse_fixed_short("7", 2), 700);
  EXPECT_EQ(parse_fixed_short("-3.5", 2), -350);
  EXPECT_EQ(parse_fixed_short("400", 2), static_cast<std::int16_t>(40000));
}

// The text to be parsed lies in scratch_buffer itself, so parsing must neither build its digits
// there nor alter the source.
TEST(ParseFixed, ParsingLeavesTheScratchBufferAlone) {
  const char* text = format_fixed(-1234, 2, 1);
  EXPECT_EQ(parse_fixed(text, 2), -1234);
  EXPECT_EQ(std::string(scratch_buffer), "-12.34");
}

// Reading stops at the first character that does not fit, and a second sign ends it before any
// digit. Numbers out of range stop at the limit: 4294967297 would otherwise wrap to 1. The
// decimals column is not used here.
TEST(ParseDecimal, SignsBlanksAndTheThirtyTwoBitLimits) {
  const ParseCase cases[] = {
      {"42", 0, 42},
      {" \t-17x", 0, -17},
      {"+5", 0, 5},
      {"", 0, 0},
      {"--5", 0, 0},
      {"2147483647", 0, 2147483647},
      {"4294967297", 0, 2147483647},
      {"-99999999999", 0, INT32_MIN},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(parse_decimal(c.text), c.value) << c.text;
}

// The guarded operations show "Ergebnis wird zu groß/klein" when they refuse.
class GuardedNumbers : public ToolkitScreen {
 protected:
  // Expects the result message on rows 24 and 25 when the program next waits, then answers CR.
  void expect_result_message() {
    // The message has 27 characters, so with its 4 blanks the box is 31 wide and column 32 keeps
    // attribute 7. To be called once before each operation that is to be refused, since the box
    // waits for the CR queued below.
    headless_check([] {
      EXPECT_EQ(headless_text(24, 1, 31), "  Ergebnis wird zu groß/klein  ");
      EXPECT_EQ(headless_text(25, 1, 31), "  Bitte CR-Taste drücken       ");
      EXPECT_TRUE(cells_have_attribute(24, 1, 31, 112));
      EXPECT_EQ(headless_attribute(24, 32), 7);
    });
    headless_key(keys::cr);
  }
};

// Sums must stay below 2 140 000 000 in either direction: 2139999998 + 1 still passes, one more is
// refused.
TEST_F(GuardedNumbers, AddGuardedRefusesAtTheLimit) {
  expect_result_message();
  EXPECT_EQ(add_guarded(2139999999, 1), 1);
  EXPECT_EQ(result_overflow, 1);
  EXPECT_EQ(headless_beeps(), 1);
  EXPECT_TRUE(row_blank(24));
  EXPECT_TRUE(row_blank(25));
  // The queue is empty only if the box really appeared and took its CR.
  EXPECT_EQ(headless_keys_left(), 0u);

  EXPECT_EQ(add_guarded(2139999998, 1), 2139999999);
  EXPECT_EQ(result_overflow, 0);
  EXPECT_EQ(add_guarded(-2139999998, -1), -2139999999);
  EXPECT_EQ(add_guarded(-500, 200), -300);

  expect_result_message();
  EXPECT_EQ(add_guarded(-2139999999, -1), 1);
  EXPECT_EQ(result_overflow, 1);
  // Far beyond the 32-bit range the sum is still refused, not wrapped.
  expect_result_message();
  // In 32 bits this sum would wrap to -2 and look like a valid result.
  EXPECT_EQ(add_guarded(INT32_MAX, INT32_MAX), 1);
  EXPECT_EQ(result_overflow, 1);
}

// Factor a has da decimals, factor c has dc, and the result is wanted with dr.
struct ProductCase {
  std::int32_t a;
  int da;
  std::int32_t c;
  int dc;
  int dr;
  std::int32_t result;
};

// The raw product has da + dc decimals and is then brought to dr. 15 x 399 = 5985 has three; for
// two, 598.5 is rounded to 599. If dr is larger, zeros are added: 3 x 5 becomes 1500.
TEST_F(GuardedNumbers, MultiplyScaledRoundsHalfAwayFromZero) {
  const ProductCase cases[] = {
      {15, 1, 399, 2, 2, 599},  // 1.5 x 3.99 = 5.985
      {-2, 0, 99, 2, 2, -198},  // -2 x 0.99
      {5, 1, 1, 2, 2, 1},       // 0.5 x 0.01 = 0.005 -> 0.01
      {-5, 1, 1, 2, 2, -1},     // -0.005 -> -0.01
      {4, 1, 1, 2, 2, 0},       // 0.004 -> 0.00
      {-4, 1, 1, 2, 2, 0},
      {3, 0, 333, 2, 2, 999},
      {1250, 3, 1999, 2, 2, 2499},     // 1.250 x 19.99 = 24.9875
      {1600, 2, 11900, 2, 2, 190400},  // 16.00 x 119.00
      {7, 0, 0, 2, 2, 0},
      {2, 0, 50000, 2, 0, 1000},  // result without decimals
      // Exact decimal halves that a binary product would put just below .5.
      {15, 2, 410, 2, 2, 62},      // 0.15 x 4.10 = 0.615
      {-15, 2, 1690, 2, 2, -254},  // -0.15 x 16.90 = -2.535
      {11, 3, 500, 2, 2, 6},       // 0.011 x 5.00 = 0.055
      {-11, 3, 500, 2, 2, -6},
      {1005, 3, 1, 0, 2, 101},               // 1.005 x 1 = 1.005
      {2139999999, 2, 1, 0, 2, 2139999999},  // the largest amount that passes, unchanged
      {3, 0, 5, 0, 2, 1500},                 // more result decimals than the factors have
  };
  for (const ProductCase& c : cases) {
    EXPECT_EQ(multiply_scaled(c.a, c.da, c.c, c.dc, c.dr), c.result)
        << c.a << "/" << c.da << " x " << c.c << "/" << c.dc;
    // Each product that passes must leave the flag at 0.
    EXPECT_EQ(result_overflow, 0);
  }
  EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(GuardedNumbers, MultiplyScaledRefusesAtTheLimitAndTheNextSuccessClearsTheFlag) {
  expect_result_message();
  EXPECT_EQ(multiply_scaled(1000, 0, 2140000, 2, 2), 1);  // exactly 2 140 000 000 hundredths
  EXPECT_EQ(result_overflow, 1);
  // One hundredth less in the second factor gives 2 139 999 000, which is below the limit, and
  // this success clears the flag.
  EXPECT_EQ(multiply_scaled(1000, 0, 2139999, 2, 2), 2139999000);
  EXPECT_EQ(result_overflow, 0);

  expect_result_message();
  EXPECT_EQ(multiply_scaled(-1000, 0, 2140000, 2, 2), 1);
  EXPECT_EQ(result_overflow, 1);
  // Rounding alone can reach the limit: 368.5 x 5 807 327 = 2 139 999 999.5 rounds to the limit.
  expect_result_message();
  // The raw product is 21 399 999 995, far beyond 32 bits, so it needs a wider type before the
  // scaling.
  EXPECT_EQ(multiply_scaled(3685, 1, 5807327, 0, 0), 1);
  EXPECT_EQ(result_overflow, 1);
  EXPECT_EQ(headless_keys_left(), 0u);
}

}  // namespace
