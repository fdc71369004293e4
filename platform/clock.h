// The system date and time as DOS reports and sets them.
#pragma once

namespace kasse::platform {

struct DosDate {
  int year = 0;     // 1980 ..
  int month = 0;    // 1 .. 12
  int day = 0;      // 1 .. 31
  int weekday = 0;  // 0 = Sunday
};

struct DosTime {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

DosDate clock_date();
DosTime clock_time();
// Setting goes through the host clock and may be refused (false). As DOS, the date refuses a day
// that its month does not have and years outside 1980 to 2099; the time refuses hours past 23 and
// minutes or seconds past 59. Every setting is refused unless the program has permitted it, and
// while the system keeps its own time (platform/time_sync.h).
[[nodiscard]] bool clock_set_date(const DosDate& date);
[[nodiscard]] bool clock_set_time(const DosTime& time);
// The checks of the two settings: a date or time that DOS takes.
bool clock_date_valid(const DosDate& date);
bool clock_time_valid(const DosTime& time);

// Off at the start: the program permits setting the clock when the shop's settings allow it,
// for as long as it may.
void clock_permit_setting(bool permitted);

// The hook through which tests stand in for the host clock; null in the programs. `read` gives
// the date and time instead of the host's (false: the host's); `set` receives the whole new date
// and time of day (the part that is not being set is the current one) in place of the host
// clock, and its result is what the setting returns; `keeps_time` answers in place of the host
// whether the system keeps its own time.
struct ClockHooks {
  bool (*read)(DosDate& date, DosTime& time);
  bool (*set)(const DosDate& date, const DosTime& time);
  bool (*keeps_time)();
};
void clock_set_hooks(const ClockHooks* hooks);

// The moment in milliseconds since 1970-01-01 00:00 UTC, from the host's clock, for a device that
// keeps UTC (the signing device); the hooks' local date and time do not stand in for it.
long long clock_utc_milliseconds();
// Waits about `ms` milliseconds.
void clock_pause(int ms);

}  // namespace kasse::platform
