// The tests' stand-ins for the clock, the exec of a program and the command interpreter, set
// through the hooks of platform/ (clock_set_hooks, dos_exec_intercept, run_program_intercept,
// dos_command_intercept).
// Once a test has touched the clock here (and from every headless start on), no setting of the
// clock reaches the host: it is refused unless a setter is in place or the clock is fixed.
#pragma once

#include "platform/clock.h"
#include "platform/dos_commands.h"
#include "platform/process.h"

namespace kasse::testing {

// A setter in place of the host clock: it receives the whole new date and time of day, and its
// result is what the setting returns; a fixed clock takes the new values when the setter accepts
// them. nullptr: no setter (the fixed clock takes every setting, an unfixed one refuses it).
using ClockSetter = bool (*)(const platform::DosDate& date, const platform::DosTime& time);
void clock_set_intercept(ClockSetter setter);

// A stand-in for the question whether the system keeps its own time; nullptr returns to the
// host's answer.
using ClockSyncProbe = bool (*)();
void clock_sync_intercept(ClockSyncProbe probe);

// A fixed date and time instead of the host clock (nullptr returns to the host clock).
void clock_fix(const platform::DosDate* date, const platform::DosTime* time);

// Puts the tests' clock in the clock's hook (the headless start does it).
void clock_intercepts_start();

// The same seams for the length of a scope: each undoes itself at its end, however the test ends.
class ScopedFixedClock {
 public:
  ScopedFixedClock(const platform::DosDate& date, const platform::DosTime& time) {
    clock_fix(&date, &time);
  }
  explicit ScopedFixedClock(const platform::DosDate& date) { clock_fix(&date, nullptr); }
  ~ScopedFixedClock() { clock_fix(nullptr, nullptr); }
  ScopedFixedClock(const ScopedFixedClock&) = delete;
  ScopedFixedClock& operator=(const ScopedFixedClock&) = delete;
};

class ScopedClockSetter {
 public:
  explicit ScopedClockSetter(ClockSetter setter) { clock_set_intercept(setter); }
  ~ScopedClockSetter() { clock_set_intercept(nullptr); }
  ScopedClockSetter(const ScopedClockSetter&) = delete;
  ScopedClockSetter& operator=(const ScopedClockSetter&) = delete;
};

class ScopedExecIntercept {
 public:
  explicit ScopedExecIntercept(platform::ExecInterceptor interceptor) {
    platform::dos_exec_intercept(interceptor);
  }
  ~ScopedExecIntercept() { platform::dos_exec_intercept(nullptr); }
  ScopedExecIntercept(const ScopedExecIntercept&) = delete;
  ScopedExecIntercept& operator=(const ScopedExecIntercept&) = delete;
};

class ScopedProgramRunner {
 public:
  explicit ScopedProgramRunner(platform::ProgramRunner runner) {
    platform::run_program_intercept(runner);
  }
  ~ScopedProgramRunner() { platform::run_program_intercept(nullptr); }
  ScopedProgramRunner(const ScopedProgramRunner&) = delete;
  ScopedProgramRunner& operator=(const ScopedProgramRunner&) = delete;
};

class ScopedCommandIntercept {
 public:
  explicit ScopedCommandIntercept(platform::DosCommandInterceptor interceptor) {
    platform::dos_command_intercept(interceptor);
  }
  ~ScopedCommandIntercept() { platform::dos_command_intercept(nullptr); }
  ScopedCommandIntercept(const ScopedCommandIntercept&) = delete;
  ScopedCommandIntercept& operator=(const ScopedCommandIntercept&) = delete;
};

}  // namespace kasse::testing
