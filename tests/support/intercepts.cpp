/*
 * Keeps one clock state for the whole test program: a fixed time, a setter and a sync probe,
 * reached through one hook table. Each setting function installs the table first, so tests may
 * call them in any order.
 */
#include "tests/support/intercepts.h"

#include "platform/time_sync.h"

namespace kasse::testing {

using namespace platform;

namespace {

bool fixed = false;
DosDate fixed_date;
DosTime fixed_time;
ClockSetter setter = nullptr;
ClockSyncProbe sync_probe = nullptr;

bool read_fixed(DosDate& date, DosTime& time) {
  if (!fixed) return false;
  date = fixed_date;
  time = fixed_time;
  return true;
}

bool set_in_place(const DosDate& date, const DosTime& time) {
  bool ok = setter ? setter(date, time) : fixed;
  // An accepting setter over an unfixed clock returns true but stores nothing, and read_fixed goes
  // on answering false.
  if (ok && fixed) {
    fixed_date = date;
    fixed_time = time;
  }
  return ok;
}

bool keeps_time() { return sync_probe ? sync_probe() : system_keeps_time(); }

const ClockHooks test_clock = {read_fixed, set_in_place, keeps_time};

}  // namespace

void clock_intercepts_start() { clock_set_hooks(&test_clock); }

void clock_set_intercept(ClockSetter s) {
  clock_intercepts_start();
  setter = s;
}

void clock_sync_intercept(ClockSyncProbe probe) {
  clock_intercepts_start();
  sync_probe = probe;
}

void clock_fix(const DosDate* date, const DosTime* time) {
  clock_intercepts_start();
  fixed = date != nullptr;
  if (date) fixed_date = *date;
  fixed_time = time ? *time : DosTime{};
}

}  // namespace kasse::testing
