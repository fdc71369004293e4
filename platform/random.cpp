/*
 * Fills the caller's buffer from the kernel, asking again after short reads.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace kasse::platform {

bool host_random_bytes(unsigned char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = getrandom(bytes + done, count - done, 0);
    if (got < 0 && errno == EINTR) continue;
    // On failure the first `done` bytes are already overwritten; a count of 0 never gets here.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace kasse::platform
