#include "platform/process.h"

#include <unistd.h>

#include <csignal>

#include <string>

#include "platform/backend.h"
#include "platform/files.h"

// POSIX has the program declare it, whatever <unistd.h> declares.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace kasse::platform {

namespace {
ExecInterceptor interceptor = nullptr;

void default_write_signals() {
  std::signal(SIGXFSZ, SIG_DFL);
  std::signal(SIGPIPE, SIG_DFL);
}
}  // namespace

int dos_major_version() { return 5; }

void process_ignore_write_signals() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

void dos_exec_intercept(ExecInterceptor i) { interceptor = i; }

int dos_exec(const char* dos_name, const char* argv0) {
  // Only the current directory is searched: a bare name, never the PATH.
  std::string path = host_path(dos_name);
  if (path.empty()) return -1;
  if (path.find('/') == std::string::npos) path = "./" + path;
  if (interceptor) return interceptor(path.c_str(), argv0);
  if (::access(path.c_str(), X_OK) != 0) return -1;
  Backend* backend = active_backend();
  bool was_running = backend && !platform_ended();
  if (was_running) backend->suspend();
  char* argv[] = {const_cast<char*>(argv0), nullptr};
  // The next program starts with the host's usual signal actions (ours ignore these again).
  default_write_signals();
  ::execve(path.c_str(), argv, environ);
  process_ignore_write_signals();
  if (was_running) backend->resume();
  return -1;
}

bool process_enter_directory(const char* host_directory) { return ::chdir(host_directory) == 0; }

}  // namespace kasse::platform
