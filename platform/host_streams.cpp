/*
 * Puts converted text lines on the process's standard descriptors, and can divert descriptor 2
 * into an in-memory file while a callback runs, handing back the start of what arrived.
 */
#include "platform/host_streams.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "platform/fd_io.h"

namespace kasse::platform {

bool host_write_line(HostStream stream, const char* cp437_text) {
  std::string line = cp437_to_utf8(cp437_text ? cp437_text : "");
  line += '\n';
  return write_all(stream == HostStream::error ? STDERR_FILENO : STDOUT_FILENO, line.data(),
                   line.size());
}

std::string capture_host_errors(const std::function<void()>& work) {
  constexpr std::size_t kept = 4096;
  // Text buffered earlier must leave for the real stream first, or it would end up in the capture.
  std::fflush(stderr);
  int saved = ::dup(STDERR_FILENO);
  int sink = saved < 0 ? -1 : ::memfd_create("kasse-host-errors", MFD_CLOEXEC);
  if (sink < 0 || ::dup2(sink, STDERR_FILENO) < 0) {
    if (sink >= 0) ::close(sink);
    if (saved >= 0) ::close(saved);
    work();
    return {};
  }
  work();
  // Flushed while descriptor 2 still points at the sink; later, the text would reach the terminal.
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string text;
  char buffer[1024];
  while (text.size() < kept) {
    // Reads at an explicit offset, since the writes left the shared file position at the end.
    ssize_t n = ::pread(sink, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(sink);
  if (text.size() > kept) text.resize(kept);
  return text;
}

}  // namespace kasse::platform
