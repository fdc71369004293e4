#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

// On the fixed clock a date that is taken becomes the date; the host clock is never touched.
TEST(Clock, SettingTheDateTakesOnlyDatesOfTheCalendar) {
  DosDate start{2024, 3, 9, 6};
  struct {
    DosDate date;
    bool taken;
  } cases[] = {{{2024, 2, 29, 0}, true},   {{2023, 2, 29, 0}, false}, {{2000, 2, 29, 0}, true},
               {{2024, 2, 30, 0}, false},  {{2024, 4, 31, 0}, false}, {{2024, 12, 31, 0}, true},
               {{2024, 13, 1, 0}, false},  {{2024, 1, 0, 0}, false},  {{1980, 1, 1, 0}, true},
               {{1979, 12, 31, 0}, false}, {{2099, 12, 31, 0}, true}, {{2100, 1, 1, 0}, false}};
  for (const auto& c : cases) {
    clock_fix(&start, nullptr);
    EXPECT_EQ(clock_set_date(c.date), c.taken)
        << c.date.day << "." << c.date.month << "." << c.date.year;
    DosDate now = clock_date();
    const DosDate& want = c.taken ? c.date : start;
    EXPECT_EQ(now.day, want.day);
    EXPECT_EQ(now.month, want.month);
    EXPECT_EQ(now.year, want.year);
  }
  clock_fix(nullptr, nullptr);
}

}  // namespace
