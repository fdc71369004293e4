#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/child_signals.h"
#include "platform/cp437.h"
#include "platform/error_table.h"
#include "platform/files.h"

// POSIX has the program declare it, whatever <unistd.h> declares.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace kasse::platform {

namespace {
ExecInterceptor interceptor = nullptr;
ProgramRunner runner = nullptr;

// The output kept of a program that run_program runs.
constexpr std::size_t output_limit = 16384;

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

void set_child_signal_defaults(posix_spawnattr_t& attributes) {
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
}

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

namespace {

// A descriptor closed at the end of its scope.
class OwnedFd {
 public:
  OwnedFd() = default;
  ~OwnedFd() { reset(); }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int& fd() { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A child that is waited for at the end of its scope, so that none is left behind as a zombie.
class Child {
 public:
  Child() = default;
  ~Child() {
    if (pid_ > 0) static_cast<void>(wait());
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t& pid() { return pid_; }
  // The child's wait status once it has ended, or -1 when it cannot be waited for.
  int wait() {
    int status = 0;
    pid_t ended;
    do ended = ::waitpid(pid_, &status, 0);
    while (ended < 0 && errno == EINTR);
    pid_ = -1;
    return ended < 0 ? -1 : status;
  }

 private:
  pid_t pid_ = -1;
};

// Spawns `path` with standard input from /dev/null and standard output and error into the write
// end of `output`; the host's default actions for the signals that this program ignores.
bool spawn(const char* path, char* const* argv, int output, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_adddup2(&actions, output, 2);
  set_child_signal_defaults(attributes);
  int result = ::posix_spawn(&pid, path, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return result == 0;
}

}  // namespace

void run_program_intercept(ProgramRunner r) { runner = r; }

std::string last_output_line(const std::string& output) {
  std::size_t end = output.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return "";
  std::size_t newline = output.find_last_of('\n', end);
  std::size_t start = newline == std::string::npos ? 0 : newline + 1;
  std::string line = utf8_to_cp437(output.substr(start, end + 1 - start));
  for (char& ch : line)
    if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = ' ';
  return line;
}

Result<ProgramRun> run_program(const char* dos_name, std::span<const char* const> args) {
  std::string path = host_path(dos_name);
  if (path.empty()) return file_error(error_missing, dos_name);
  if (path.find('/') == std::string::npos) path = "./" + path;
  if (runner) return runner(path.c_str(), args);
  if (::access(path.c_str(), X_OK) != 0) return file_error(error_missing, dos_name);
  std::vector<char*> argv;
  for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
  argv.push_back(nullptr);
  OwnedFd read_end, write_end;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return file_error(error_missing, dos_name);
  read_end.fd() = ends[0];
  write_end.fd() = ends[1];
  Child child;
  if (!spawn(path.c_str(), argv.data(), write_end.fd(), child.pid()))
    return file_error(error_missing, dos_name);
  write_end.reset();  // the output ends when the child and what it started have closed it
  ProgramRun run;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(read_end.fd(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(chunk, static_cast<std::size_t>(n));
    if (run.output.size() > output_limit) run.output.erase(0, run.output.size() - output_limit);
  }
  int status = child.wait();
  if (status < 0 || !WIFEXITED(status))
    return Status::failure(error_write, std::string(dos_name) + " wurde abgebrochen");
  run.exit_status = WEXITSTATUS(status);
  return run;
}

bool process_enter_directory(const char* host_directory) { return ::chdir(host_directory) == 0; }

}  // namespace kasse::platform
