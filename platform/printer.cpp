#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fd_io.h"

extern char** environ;

namespace {

struct Job {
  bool active = false;
  bool failed = false;  // a byte of the job did not reach the destination
  int fd = -1;          // the destination, or the pipe to the print command
  pid_t command = -1;
};

Job job;
bool last_job_failed = false;

// Starts the print command through the shell with the job's pipe as its standard input. What
// the command writes (request ids, complaints) goes to /dev/null: the terminal belongs to the
// screen. Signals that this program ignores (SIGPIPE, SIGXFSZ) have their default actions again
// in the command. False when the command cannot be started.
bool start_command(const char* command) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  char shell[] = "/bin/sh", option[] = "-c";
  char* arguments[] = {shell, option, const_cast<char*>(command), nullptr};
  pid_t pid = -1;
  int result = ::posix_spawn(&pid, shell, &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (result != 0) {
    ::close(ends[1]);
    return false;
  }
  job.fd = ends[1];
  job.command = pid;
  return true;
}

// True when the print command ended with exit status 0.
bool command_succeeded(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool printer_begin_job() {
  if (job.active) printer_end_job();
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
  return !job.failed;
}

void printer_write(const char* bytes, std::size_t count) {
  if (!job.active) printer_begin_job();
  if (job.fd < 0) return;  // a destination that could not be opened: the job has failed
  if (!write_all(job.fd, bytes, count)) job.failed = true;
}

bool printer_end_job() {
  if (!job.active) return true;
  if (job.fd >= 0 && ::close(job.fd) != 0 && errno != EINTR) job.failed = true;
  if (job.command > 0 && !command_succeeded(job.command)) job.failed = true;
  last_job_failed = job.failed;
  job = Job{};
  return !last_job_failed;
}

bool printer_in_job() { return job.active; }

bool printer_job_failed() { return last_job_failed; }
