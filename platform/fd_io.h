// Internal to platform/.
// Writing to a host file descriptor: files, the printer destination, the terminal. Every write of
// the platform goes through these, so a signal or a short write never loses bytes.
#pragma once

#include <cstddef>

namespace kasse::platform {

// Writes all count bytes at the file position, again after a signal (EINTR) and after a short
// write. False when a write fails or takes nothing. Safe in a signal handler: it calls write only.
[[nodiscard]] bool write_all(int fd, const void* bytes, std::size_t count);
// The same at offset of the file (pwrite); the file position does not move.
[[nodiscard]] bool write_all_at(int fd, long offset, const void* bytes, std::size_t count);

}  // namespace kasse::platform
