#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/child_signals.h"
#include "platform/cp437.h"
#include "platform/fd_io.h"

// POSIX has the program declare it, whatever <unistd.h> declares.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace kasse::platform {

namespace {

// The first line of the command's error output that is kept; the rest is read and dropped.
constexpr std::size_t reason_limit = 160;

struct Job {
  bool active = false;
  bool failed = false;  // a byte of the job did not reach the destination
  int fd = -1;          // the destination, or the pipe to the print command
  pid_t command = -1;
  int errors = -1;            // the read end of the command's error output (non-blocking)
  std::string reason;         // its first line so far, as the command wrote it
  bool reason_ended = false;  // the line end came, or the limit
};

Job job;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Takes what the command has written to its error output so far, without waiting: the first
// line is kept, everything else read and dropped, so that the command never waits for room.
// False once the output has ended (the command and whatever it started closed it).
bool take_errors() {
  char chunk[512];
  for (;;) {
    ssize_t n = ::read(job.errors, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) return false;
    for (ssize_t k = 0; k < n && !job.reason_ended; ++k) {
      if (chunk[k] == '\n' || chunk[k] == '\r') {
        job.reason_ended = !job.reason.empty();  // leading line ends are skipped
        continue;
      }
      job.reason += chunk[k];
      job.reason_ended = job.reason.size() >= reason_limit;
    }
  }
}

// Waits until the pipe to the command takes bytes, reading its error output meanwhile. False
// when the pipe has broken.
bool wait_for_room() {
  pollfd fds[2] = {{job.fd, POLLOUT, 0}, {job.errors, POLLIN, 0}};
  for (;;) {
    int ready = ::poll(fds, job.errors >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (fds[1].revents && job.errors >= 0 && !take_errors()) {
      close_fd(job.errors);
      fds[1].fd = -1;
    }
    if (fds[0].revents & POLLOUT) return true;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
  }
}

// Writes the bytes into the pipe to the command, whose end is non-blocking: the command's error
// output is read whenever the pipe is full, so that the two never wait for each other.
bool write_to_command(const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::write(job.fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for_room()) return false;
      continue;
    }
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// The reason as the screen shows it: CP437, control characters as blanks, trailing blanks cut.
std::string screen_reason(const std::string& host_text) {
  std::string text = utf8_to_cp437(host_text);
  for (char& ch : text) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 32 || b == 127) ch = ' ';
  }
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Starts the print command through the shell with the job's pipe as its standard input. What
// the command writes on its standard output (request ids) goes to /dev/null, its error output
// into a pipe of its own, whose first line is the reason of a failure: the terminal belongs to
// the screen. Signals that this program ignores (SIGPIPE, SIGXFSZ) have their default actions
// again in the command. False when the command cannot be started.
bool start_command(const char* command) {
  int ends[2];
  int errors[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  set_child_signal_defaults(attributes);
  char shell[] = "/bin/sh", option[] = "-c";
  char* arguments[] = {shell, option, const_cast<char*>(command), nullptr};
  pid_t pid = -1;
  int result = ::posix_spawn(&pid, shell, &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  ::close(errors[1]);
  if (result != 0) {
    ::close(ends[1]);
    ::close(errors[0]);
    return false;
  }
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  ::fcntl(errors[0], F_SETFL, ::fcntl(errors[0], F_GETFL) | O_NONBLOCK);
  job.fd = ends[1];
  job.errors = errors[0];
  job.command = pid;
  return true;
}

// Waits for the print command, reading its error output until it has ended (or, when something
// it started keeps the output open, until the command itself has ended). True when the command
// ended with exit status 0.
bool command_succeeded(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t ended = ::waitpid(pid, &status, job.errors >= 0 ? WNOHANG : 0);
    if (ended < 0 && errno == EINTR) continue;
    if (ended < 0) return false;
    if (ended == pid) break;
    pollfd output{job.errors, POLLIN, 0};
    if (::poll(&output, 1, 50) > 0 && !take_errors()) close_fd(job.errors);
  }
  if (job.errors >= 0) take_errors();  // what came before the end
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

Status printer_begin_job() {
  // A job that was left running ends here; its outcome belonged to the one who left it.
  if (job.active) printer_end_job().ignore();
  job = Job{};
  job.active = true;
  const char* destination = std::getenv("DOSPRN");
  if (destination && destination[0] == '|') {
    // The command is the shop's own printer setting, not user input: run it through the shell.
    job.failed = !start_command(destination + 1);
  } else {
    const char* path = destination && *destination ? destination : "LPT1.PRN";
    job.fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    job.failed = job.fd < 0;
  }
  return job.failed ? Status::failure(print_job_failed, "") : Status();
}

void printer_write(const char* bytes, std::size_t count) {
  // A job that cannot begin fails at its end, which reports it.
  if (!job.active) printer_begin_job().ignore();
  if (job.fd < 0) return;  // a destination that could not be opened: the job has failed
  bool written = job.command > 0 ? write_to_command(bytes, count) : write_all(job.fd, bytes, count);
  if (!written) job.failed = true;
}

Status printer_end_job() {
  if (!job.active) return Status();
  if (job.fd >= 0 && ::close(job.fd) != 0 && errno != EINTR) job.failed = true;
  job.fd = -1;
  if (job.command > 0 && !command_succeeded(job.command)) job.failed = true;
  close_fd(job.errors);
  Status outcome = job.failed ? Status::failure(print_job_failed, screen_reason(job.reason))
                              : Status();
  job = Job{};
  return outcome;
}

bool printer_in_job() { return job.active; }

}  // namespace kasse::platform
