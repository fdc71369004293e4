/*
 * Reads the local date and time from the host, or from the installed hooks, and sets them the same
 * way. A new date or time is range-checked, joined with the current other half and handed to
 * apply, which needs both the program's permission and a system that does not keep its own time.
 * The UTC reading and the pause bypass the hooks.
 */
#include "platform/clock.h"

#include <sys/time.h>

#include <chrono>
#include <ctime>

#include "platform/time_sync.h"

namespace kasse::platform {

namespace {
const ClockHooks* hooks = nullptr;

std::tm now_local() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

bool setting_permitted = false;

// A clock that a time service keeps is never set: the next synchronisation would undo it, or
// the service would follow it and take every program of the machine along.
bool may_set() {
  if (!setting_permitted) return false;
  return !(hooks ? hooks->keeps_time() : system_keeps_time());
}

bool set_host(const DosDate& date, const DosTime& time) {
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  // A negative value lets mktime work out whether summer time holds on that date; 0 would put
  // summer times an hour off.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  // Hundredths become microseconds: 99 gives 990000, still below a full second.
  timeval tv{t, static_cast<suseconds_t>(time.hundredths) * 10000};
  return settimeofday(&tv, nullptr) == 0;
}

int weekday_of(const DosDate& date) {
  using namespace std::chrono;
  return static_cast<int>(weekday{sys_days{year{date.year} / date.month / date.day}}.c_encoding());
}

// Sets the whole date and time through the hook or the host clock.
bool apply(DosDate date, const DosTime& time) {
  if (!may_set()) return false;
  // The caller's weekday is overwritten, so a date typed without one still reaches the hook with
  // the right day, 0 being Sunday.
  date.weekday = weekday_of(date);
  return hooks ? hooks->set(date, time) : set_host(date, time);
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

DosDate clock_date() {
  DosDate date;
  DosTime time;
  if (hooks && hooks->read(date, time)) return date;
  std::tm tm = now_local();
  return DosDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
}

DosTime clock_time() {
  DosDate date;
  DosTime time;
  if (hooks && hooks->read(date, time)) return time;
  // Seconds and hundredths come from one reading; two readings could straddle a second and pair
  // the old second with the new fraction.
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tm{};
  localtime_r(&tv.tv_sec, &tm);
  return DosTime{tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(tv.tv_usec / 10000)};
}

// DOS takes the dates from 1.1.1980 to 31.12.2099 that are in the calendar.
bool clock_date_valid(const DosDate& date) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (date.year < 1980 || date.year > 2099 || date.month < 1 || date.month > 12) return false;
  // 2000 is divisible by 400, so February 2000 has 29 days. The month check above must come first,
  // as it keeps the index within the table.
  int last = days[date.month - 1] + (date.month == 2 && leap_year(date.year) ? 1 : 0);
  return date.day >= 1 && date.day <= last;
}

bool clock_time_valid(const DosTime& time) {
  return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 &&
         time.second >= 0 && time.second <= 59 && time.hundredths >= 0 && time.hundredths <= 99;
}

bool clock_set_date(const DosDate& date) {
  return clock_date_valid(date) && apply(date, clock_time());
}

bool clock_set_time(const DosTime& time) {
  return clock_time_valid(time) && apply(clock_date(), time);
}

void clock_permit_setting(bool permitted) { setting_permitted = permitted; }

void clock_set_hooks(const ClockHooks* h) { hooks = h; }

long long clock_utc_milliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Widened before multiplying, so the product cannot overflow a narrower time_t.
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void clock_pause(int ms) {
  if (ms <= 0) return;
  timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1000 * 1000};
  // A signal cuts the sleep short and nanosleep stores the remaining time in `pause`, so the loop
  // sleeps only the rest.
  while (::nanosleep(&pause, &pause) != 0) {
  }
}

}  // namespace kasse::platform
