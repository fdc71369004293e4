// Internal to platform/.
// The programs this one starts (a print command, a program run to its end) get the host's default
// actions back for the signals that this one ignores (process_ignore_write_signals).
#pragma once

#include <spawn.h>

namespace kasse::platform {

void set_child_signal_defaults(posix_spawnattr_t& attributes);

}  // namespace kasse::platform
