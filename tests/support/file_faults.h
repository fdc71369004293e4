// The fault planner of the tests: through the file layer's hook (platform/file_seam.h) it makes
// the file layer fail. Every write, truncation, sync (of a file or of a directory), rename, link,
// removal and open of a host file made by platform/files.cpp is one step, counted from the
// moment a plan is set. A plan picks the kinds of step it counts and the step that goes wrong:
//
// - fail_file_steps: the k-th counted step (and the `count` - 1 after it) fails with the chosen
//   error, as on a failing device, a full disk or a file that may not be opened; everything
//   before and after it works.
// - crash_at_file_step: the k-th counted step and every change after it fail, as if the program
//   was killed there: recover_from_crash() ends the plan, and what was written stays. With
//   `power_cut` the machine stopped: recover_from_crash() first puts the files as a disk may
//   leave them. What a file sync returned from and the names its directory sync returned from
//   are on the device; of the rest, as on a real disk, any part may have arrived: the writes and
//   truncations since the last sync of a file in any subset (one sync that did not return does
//   not bring its writes together), an appended write perhaps with zeros for its bytes, and of
//   the names made, changed or removed since their directory's last sync the first few (none,
//   some, or all). `variant` picks one such outcome: 0 drops everything not on the device;
//   power_cut_variants() says after the crash how many there are (1 to N - 1 the others: the
//   names kept one by one, every write kept, each write alone, each write left out, each
//   appended write as zeros), so that a table can try every one.
//
// Without a plan nothing fails and nothing is recorded.
#pragma once

#include "platform/file_seam.h"

namespace kasse::testing {

void fail_file_steps(unsigned steps, long k, int error, long count = 1);
void crash_at_file_step(unsigned steps, long k, bool power_cut, long variant = 0);
// After crash_at_file_step: whether the crash happened; the end of the crash.
bool file_crash_happened();
// After a power cut, before recover_from_crash: how many outcomes the variants of the plan give
// (at least 1).
long power_cut_variants();
void recover_from_crash();
// Ends any plan (a crash plan without dropping anything) and starts the count anew.
void end_file_faults();
// Steps of the plan's kinds counted since the plan was set.
long file_steps_counted();

// The k-th change (of file_change_steps) fails with EIO; k = 0 ends the plan.
void fail_file_change(long k);
long file_changes_counted();

// For measurements only: with false, syncs (flush_to_device, the directory syncs) do nothing.
void set_file_syncs(bool on);

// A plan for the length of a scope: the plans set inside it (by the functions above) end with it,
// however it is left, so that a failed assertion leaves no plan for the tests after it.
class ScopedFileFaults {
 public:
  ScopedFileFaults() = default;
  ~ScopedFileFaults() { end_file_faults(); }
  ScopedFileFaults(const ScopedFileFaults&) = delete;
  ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;
};

}  // namespace kasse::testing
