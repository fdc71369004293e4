#include "platform/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/fd_io.h"

namespace {

struct Job {
  bool open = false;
  int fd = -1;
  FILE* pipe = nullptr;
};

Job job;

}  // namespace

bool printer_begin_job() {
  if (job.open) printer_end_job();
  const char* destination = std::getenv("DOSPRN");
  if (destination && destination[0] == '|') {
    // The command is the shop's own printer setting, not user input: run it through the shell.
    std::signal(SIGPIPE, SIG_IGN);
    job.pipe = ::popen(destination + 1, "w");
    job.open = job.pipe != nullptr;
  } else {
    const char* path = destination && *destination ? destination : "LPT1.PRN";
    job.fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    job.open = job.fd >= 0;
  }
  return job.open;
}

void printer_write(const char* bytes, std::size_t count) {
  if (!job.open && !printer_begin_job()) return;  // an off-line printer swallows the bytes
  if (job.pipe) {
    std::fwrite(bytes, 1, count, job.pipe);
    return;
  }
  write_all(job.fd, bytes, count);  // a failing printer loses what it cannot take
}

void printer_end_job() {
  if (job.pipe) ::pclose(job.pipe);
  if (job.fd >= 0) ::close(job.fd);
  job = Job{};
}

bool printer_in_job() { return job.open; }
