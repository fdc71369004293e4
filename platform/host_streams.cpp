#include "platform/host_streams.h"

#include <unistd.h>

#include <string>

#include "platform/cp437.h"
#include "platform/fd_io.h"

bool host_write_line(HostStream stream, const char* cp437_text) {
  std::string line = cp437_to_utf8(cp437_text ? cp437_text : "");
  line += '\n';
  return write_all(stream == HostStream::error ? STDERR_FILENO : STDOUT_FILENO, line.data(),
                   line.size());
}
