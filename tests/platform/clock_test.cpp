#include "platform/clock.h"

#include <gtest/gtest.h>
#include <sys/timex.h>

#include "platform/time_sync.h"
#include "tests/support/headless.h"
#include "tests/support/intercepts.h"
#include "tests/support/test_support.h"

using namespace kasse::platform;
using namespace kasse::testing;

namespace {

// On the fixed clock a date that is taken becomes the date; the host clock is never touched.
TEST(Clock, SettingTheDateTakesOnlyDatesOfTheCalendar) {
  ClockSettingSeam seam(true, false);
  DosDate start{2024, 3, 9, 6};
  struct {
    DosDate date;
    bool taken;
  } cases[] = {{{2024, 2, 29, 0}, true},   {{2023, 2, 29, 0}, false}, {{2000, 2, 29, 0}, true},
               {{2024, 2, 30, 0}, false},  {{2024, 4, 31, 0}, false}, {{2024, 12, 31, 0}, true},
               {{2024, 13, 1, 0}, false},  {{2024, 1, 0, 0}, false},  {{1980, 1, 1, 0}, true},
               {{1979, 12, 31, 0}, false}, {{2099, 12, 31, 0}, true}, {{2100, 1, 1, 0}, false}};
  for (const auto& c : cases) {
    ScopedFixedClock fixed(start);
    EXPECT_EQ(clock_set_date(c.date), c.taken)
        << c.date.day << "." << c.date.month << "." << c.date.year;
    DosDate now = clock_date();
    const DosDate& want = c.taken ? c.date : start;
    EXPECT_EQ(now.day, want.day);
    EXPECT_EQ(now.month, want.month);
    EXPECT_EQ(now.year, want.year);
  }
}

DosDate set_date;
DosTime set_time;
bool accept = true;
bool record_setting(const DosDate& date, const DosTime& time) {
  set_date = date;
  set_time = time;
  return accept;
}

// The setter gets the whole new date and time, the part not being set the current one, and its
// answer decides whether the clock takes the values.
TEST(Clock, SettingGoesThroughTheReplaceableSetter) {
  ClockSettingSeam seam(true, false);
  DosDate start{2026, 12, 24, 4};
  DosTime noon{12, 30, 15, 50};
  ScopedFixedClock fixed(start, noon);
  ScopedClockSetter setter(record_setting);
  accept = true;
  ASSERT_TRUE(clock_set_date(DosDate{2027, 1, 2, 0}));
  EXPECT_EQ(set_date.year, 2027);
  EXPECT_EQ(set_date.month, 1);
  EXPECT_EQ(set_date.day, 2);
  EXPECT_EQ(set_date.weekday, 6);  // 2.1.2027 is a Saturday
  EXPECT_EQ(set_time.hour, 12);
  EXPECT_EQ(set_time.minute, 30);
  EXPECT_EQ(clock_date().weekday, 6);

  ASSERT_TRUE(clock_set_time(DosTime{8, 5, 7, 0}));
  EXPECT_EQ(set_date.day, 2);
  EXPECT_EQ(set_time.hour, 8);
  EXPECT_EQ(clock_time().minute, 5);

  accept = false;
  EXPECT_FALSE(clock_set_time(DosTime{9, 0, 0, 0}));
  EXPECT_EQ(clock_time().hour, 8);
  set_time = DosTime{};
  EXPECT_FALSE(clock_set_time(DosTime{24, 0, 0, 0}));  // not a time: the setter is not asked
  EXPECT_EQ(set_time.hour, 0);
}

int settings_asked = 0;
bool count_setting(const DosDate&, const DosTime&) {
  ++settings_asked;
  return true;
}

// The clock is set only while the program permits it and the system does not keep its own
// time; otherwise the setter is never asked and the clock stays.
TEST(Clock, SetOnlyWhenPermittedAndNotKeptBySynchronisation) {
  struct {
    bool permitted, kept, taken;
  } cases[] = {{false, false, false},
               {false, true, false},
               {true, true, false},
               {true, false, true}};
  DosDate start{2026, 12, 24, 4};
  DosTime noon{12, 30, 15, 50};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "permitted " << c.permitted << ", kept " << c.kept);
    ClockSettingSeam seam(c.permitted, c.kept);
    ScopedFixedClock fixed(start, noon);
    ScopedClockSetter setter(count_setting);
    settings_asked = 0;
    EXPECT_EQ(clock_set_date(DosDate{2027, 1, 2, 0}), c.taken);
    EXPECT_EQ(clock_set_time(DosTime{8, 5, 7, 0}), c.taken);
    EXPECT_EQ(settings_asked, c.taken ? 2 : 0);
    EXPECT_EQ(clock_date().year, c.taken ? 2027 : 2026);
    EXPECT_EQ(clock_time().hour, c.taken ? 8 : 12);
  }
  // Off again once the permission has ended.
  ScopedFixedClock fixed(start, noon);
  ScopedClockSetter setter(count_setting);
  settings_asked = 0;
  EXPECT_FALSE(clock_set_date(DosDate{2027, 1, 2, 0}));
  EXPECT_EQ(settings_asked, 0);
}

// A headless start leaves no setter of its own behind: a later test's fixed clock takes a date
// as it does in a process of its own. Each seam's guard takes its stand-in away at its end.
TEST(Clock, SeamsLastAsLongAsTheirGuards) {
  headless_start();
  ClockSettingSeam seam(true, false);
  DosDate start{2026, 12, 24, 4};
  DosTime noon{12, 30, 15, 50};
  {
    ScopedFixedClock fixed(start, noon);
    EXPECT_TRUE(clock_set_date(DosDate{2027, 1, 2, 0}));
    EXPECT_EQ(clock_date().year, 2027);
    {
      ScopedClockSetter setter(count_setting);
      settings_asked = 0;
      EXPECT_TRUE(clock_set_date(DosDate{2027, 1, 3, 0}));
      EXPECT_EQ(settings_asked, 1);
    }
    settings_asked = 0;
    EXPECT_TRUE(clock_set_date(DosDate{2027, 1, 4, 0}));
    EXPECT_EQ(settings_asked, 0);
    EXPECT_EQ(clock_date().day, 4);
  }
  // Unfixed again, and with no setter in place a test's setting is refused: the host clock
  // is never set.
  EXPECT_FALSE(clock_set_date(DosDate{2027, 1, 5, 0}));
}

// What the host says about its time: the kernel's reading of adjtimex, and the process names of
// the time services.
TEST(TimeSync, KernelStateAndTimeServices) {
  struct {
    int state, status;
    bool synchronised;
  } readings[] = {{TIME_OK, 0, true},     {TIME_OK, STA_UNSYNC, false},
                  {TIME_ERROR, 0, false}, {TIME_INS, STA_PLL, true},
                  {-1, 0, false},         {TIME_ERROR, STA_UNSYNC, false}};
  for (const auto& r : readings)
    EXPECT_EQ(kernel_clock_synchronised(r.state, r.status), r.synchronised)
        << r.state << " " << r.status;
  struct {
    const char* name;
    bool service;
  } names[] = {{"systemd-timesyn", true}, {"chronyd", true}, {"ntpd", true},   {"ptp4l", true},
               {"bash", false},           {"chrony", false}, {"ntpd2", false}, {"", false}};
  for (const auto& n : names) EXPECT_EQ(is_time_service(n.name), n.service) << n.name;
}

}  // namespace
