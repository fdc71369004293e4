/*
 * Both public writers share one loop that calls the system until the whole buffer is out; a
 * failure part way returns false with the earlier bytes already written.
 */
#include "platform/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace kasse::platform {

namespace {

// The one loop of both: offset < 0 writes at the file position.
bool write_loop(int fd, long offset, const void* bytes, std::size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t n = offset < 0 ? ::write(fd, next, count) : ::pwrite(fd, next, count, offset);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since retrying it could loop forever.
    if (n <= 0) return false;
    next += n;
    count -= static_cast<std::size_t>(n);
    if (offset >= 0) offset += n;
  }
  return true;
}

}  // namespace

bool write_all(int fd, const void* bytes, std::size_t count) {
  return write_loop(fd, -1, bytes, count);
}

bool write_all_at(int fd, long offset, const void* bytes, std::size_t count) {
  // A negative offset must stop here, because write_loop would take it as the file position.
  return offset >= 0 && write_loop(fd, offset, bytes, count);
}

}  // namespace kasse::platform
