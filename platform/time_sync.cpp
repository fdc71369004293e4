/*
 * Tells whether something already keeps the host clock right. The kernel is asked first, through
 * adjtimex; only when it reports no synchronised clock are the processes under /proc searched for
 * a known time service. A directory or process name that cannot be read counts as no match, so the
 * answer is then false rather than an error.
 */
#include "platform/time_sync.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/timex.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

namespace kasse::platform {

namespace {

// The kernel keeps a process name to 15 characters: systemd-timesyncd is "systemd-timesyn".
const char* const time_services[] = {"systemd-timesyn", "chronyd", "ntpd",       "openntpd",
                                     "ptp4l",           "phc2sys", "timemaster", "htpdate"};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Picks the process directories out of /proc, whose names are all digits; an empty name does not
// pass.
bool all_digits(const char* text) {
  if (*text == 0) return false;
  for (; *text; ++text)
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  return true;
}

// The command name of process `pid`, empty when it cannot be read (the process has ended).
std::string command_name(const char* pid) {
  std::string path = std::string("/proc/") + pid + "/comm";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char name[64];
  ssize_t n = ::read(fd, name, sizeof name - 1);
  ::close(fd);
  if (n <= 0) return "";
  std::string text(name, static_cast<std::size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool time_service_running() {
  std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
  if (!proc) return false;
  // The first match ends the search, and DirCloser closes the directory on either way out.
  while (dirent* entry = ::readdir(proc.get()))
    if (all_digits(entry->d_name) && is_time_service(command_name(entry->d_name).c_str()))
      return true;
  return false;
}

}  // namespace

bool kernel_clock_synchronised(int state, int status) {
  // A failed call (-1) counts as not synchronised, which sends system_keeps_time on to the process
  // search.
  return state != -1 && state != TIME_ERROR && (status & STA_UNSYNC) == 0;
}

bool is_time_service(const char* command_name) {
  for (const char* service : time_services)
    if (std::strcmp(command_name, service) == 0) return true;
  return false;
}

bool system_keeps_time() {
  timex reading{};
  reading.modes = 0;  // nothing is changed
  int state = ::adjtimex(&reading);
  return kernel_clock_synchronised(state, reading.status) || time_service_running();
}

}  // namespace kasse::platform
