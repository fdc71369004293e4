// Dates and times as the report heads and day-file names write them: digit pairs, the short and
// display forms of a date, and hh:mm of a time of day (of the fixed clock here).
#include "toolkit/date_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/intercepts.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;

namespace {

TEST(DateTime, DigitPairsOfDateAndTimeParts) {
  struct {
    std::vector<int> parts;
    std::string digits;
  } cases[] = {{{9, 5}, "0905"},  // hours and minutes of a receipt
               {{0, 0}, "0000"},
               {{23, 59}, "2359"},
               {{1, 12, 1999}, "011299"},  // the year by its last two digits
               {{31, 1, 2000}, "310100"}};
  for (const auto& c : cases) {
    char out[8];
    std::memset(out, '#', sizeof out);
    put_digit_pairs(c.parts.data(), static_cast<int>(c.parts.size()), out);
    EXPECT_EQ(std::string(out, c.digits.size()), c.digits);
    for (std::size_t k = c.digits.size(); k < sizeof out; ++k) EXPECT_EQ(out[k], '#') << c.digits;
  }
}

TEST(DateTime, ShortAndDisplayFormsOfADate) {
  struct {
    int day, month, year;
    const char* short_form;
    const char* display;
  } cases[] = {{5, 3, 1991, "050391", "05.03.91"},
               {31, 12, 1999, "311299", "31.12.99"},
               {1, 1, 2000, "010100", "01.01.00"},
               {24, 6, 2099, "240699", "24.06.99"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.short_form);
    char short_form[short_date_size], display[display_date_size], formatted[display_date_size];
    std::memset(short_form, '#', sizeof short_form);
    std::memset(display, '#', sizeof display);
    short_date_text(c.day, c.month, c.year, short_form);
    display_date_text(c.day, c.month, c.year, display);
    format_date(c.short_form, formatted);
    EXPECT_STREQ(short_form, c.short_form);
    EXPECT_STREQ(display, c.display);
    EXPECT_STREQ(formatted, c.display);
  }
}

TEST(DateTime, TimeOfDayAsHoursAndMinutes) {
  struct {
    DosTime time;
    const char* digits;
    const char* text;
  } cases[] = {{{9, 5, 59, 99}, "0905", "09:05"},  // seconds and hundredths are left out
               {{0, 0, 0, 0}, "0000", "00:00"},
               {{23, 59, 59, 0}, "2359", "23:59"},
               {{12, 34, 56, 0}, "1234", "12:34"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScopedFixedClock fixed({1991, 3, 5, 2}, c.time);
    char now[display_time_size], formatted[display_time_size];
    std::memset(now, '#', sizeof now);
    clock_time_text(now);
    format_time(c.digits, formatted);
    EXPECT_STREQ(now, c.text);
    EXPECT_STREQ(formatted, c.text);
  }
}

}  // namespace
