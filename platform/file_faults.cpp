#include "platform/file_faults.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fd_io.h"

namespace {

struct Plan {
  unsigned steps = 0;
  long first = 0;   // 0: nothing fails
  long count = 0;
  int error = EIO;
  bool crash = false;
  bool drop = false;  // the crash is a power cut, not only the end of the process
  bool crashed = false;
};
Plan plan;
long counted = 0;
bool syncs = true;

// ---- What a crash drops: file contents since their last sync, names since their directory's ----

// A file changed since the plan was set: its content as it stands on the device, and a
// descriptor of its own through which it is put back, whatever its names are by then.
struct TrackedFile {
  dev_t device;
  ino_t inode;
  int fd;
  std::string durable;
};
std::vector<TrackedFile> tracked;

// A change of names not yet on the device, and how it is undone. `keep` is a second name of a
// file that the change took a name from, so that it can have the name back.
enum class NameChange { created, renamed, exchanged, linked, removed };
struct NameRecord {
  NameChange change;
  std::string directory;  // the real path of the directory whose sync makes it durable
  std::string from, to, keep;
};
std::vector<NameRecord> names;
long keep_number = 0;

bool recording() { return plan.crash && plan.drop && !plan.crashed; }

std::string directory_part(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string real_directory(const std::string& directory) {
  char buffer[PATH_MAX];
  return ::realpath(directory.c_str(), buffer) ? std::string(buffer) : directory;
}

bool read_whole(int fd, std::string& out) {
  out.clear();
  char buffer[65536];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

TrackedFile* find_tracked(const struct stat& st) {
  for (TrackedFile& file : tracked)
    if (file.device == st.st_dev && file.inode == st.st_ino) return &file;
  return nullptr;
}

// Starts tracking the file behind `fd` (a descriptor that may be write-only) with its present
// content as the one on the device; `is_new`: a file just made, empty on the device.
void track(int fd, bool is_new) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || find_tracked(st)) return;
  std::string own = "/proc/self/fd/" + std::to_string(fd);
  int keep = ::open(own.c_str(), O_RDWR | O_CLOEXEC);
  if (keep < 0) return;
  TrackedFile file{st.st_dev, st.st_ino, keep, {}};
  if (!is_new) read_whole(keep, file.durable);
  tracked.push_back(file);
}

// A hidden second name for the file `path`, beside it, or empty when there is no such file.
std::string keep_name_of(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "";
  std::string keep = directory_part(path) + "/.crash-keep-" + std::to_string(::getpid()) + "-" +
                     std::to_string(++keep_number);
  return ::link(path.c_str(), keep.c_str()) == 0 ? keep : "";
}

void record(NameChange change, const std::string& from, const std::string& to,
            const std::string& keep) {
  names.push_back({change, real_directory(directory_part(to.empty() ? from : to)), from, to, keep});
}

void undo(const NameRecord& r) {
  switch (r.change) {
    case NameChange::created:
    case NameChange::linked: ::unlink((r.to.empty() ? r.from : r.to).c_str()); break;
    case NameChange::renamed:
      ::rename(r.to.c_str(), r.from.c_str());
      if (!r.keep.empty()) ::rename(r.keep.c_str(), r.to.c_str());
      break;
    case NameChange::exchanged:
      ::renameat2(AT_FDCWD, r.from.c_str(), AT_FDCWD, r.to.c_str(), RENAME_EXCHANGE);
      break;
    case NameChange::removed:
      if (!r.keep.empty()) ::rename(r.keep.c_str(), r.from.c_str());
      break;
  }
}

void forget_everything() {
  for (TrackedFile& file : tracked) ::close(file.fd);
  tracked.clear();
  for (const NameRecord& r : names)
    if (!r.keep.empty()) ::unlink(r.keep.c_str());
  names.clear();
}

void set_plan(unsigned steps, long k, int error, long count, bool crash, bool drop) {
  forget_everything();
  plan = Plan{steps, k, count, error, crash, drop, false};
  counted = 0;
}

// After the crash every change fails.
bool dead() {
  if (!plan.crashed) return false;
  errno = EIO;
  return true;
}

}  // namespace

void fail_file_steps(unsigned steps, long k, int error, long count) {
  set_plan(steps, k, error, count < 1 ? 1 : count, false, false);
}

void crash_at_file_step(unsigned steps, long k, bool power_cut) {
  set_plan(steps, k, EIO, 1, true, power_cut);
}

bool file_crash_happened() { return plan.crashed; }

void recover_from_crash() {
  if (plan.crash && plan.drop) {
    for (TrackedFile& file : tracked) {
      if (::ftruncate(file.fd, static_cast<off_t>(file.durable.size())) == 0)
        write_all_at(file.fd, 0, file.durable.data(), file.durable.size());
    }
    for (auto r = names.rbegin(); r != names.rend(); ++r) undo(*r);
    for (const NameRecord& r : names)
      if (!r.keep.empty()) ::unlink(r.keep.c_str());
    names.clear();
  }
  end_file_faults();
}

void end_file_faults() { set_plan(0, 0, EIO, 0, false, false); }

long file_steps_counted() { return counted; }

void fail_file_change(long k) { fail_file_steps(file_change_steps, k, EIO); }

long file_changes_counted() { return counted; }

void set_file_syncs(bool on) { syncs = on; }

namespace file_seam {

bool syncs_on() { return syncs; }

bool step_fails(FileStep step) {
  if (step != file_step_open && dead()) return true;
  if ((plan.steps & step) == 0) return false;
  ++counted;
  if (plan.first == 0 || counted < plan.first || counted >= plan.first + plan.count) return false;
  if (plan.crash) plan.crashed = true;
  errno = plan.error;
  return true;
}

void before_change(int fd) {
  if (recording()) track(fd, false);
}

void synced(int fd) {
  if (!recording()) return;
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  if (TrackedFile* file = find_tracked(st)) read_whole(file->fd, file->durable);
}

void directory_synced(const std::string& directory) {
  if (!recording()) return;
  std::string real = real_directory(directory);
  std::vector<NameRecord> open;
  for (NameRecord& r : names) {
    if (r.directory != real) {
      open.push_back(r);
    } else if (!r.keep.empty()) {
      ::unlink(r.keep.c_str());
    }
  }
  names.swap(open);
}

int open(const std::string& path, int flags, unsigned mode) {
  bool changes = (flags & (O_CREAT | O_TRUNC | O_WRONLY | O_RDWR)) != 0;
  if ((changes && dead()) || step_fails(file_step_open)) return -1;
  struct stat st;
  bool existed = ::stat(path.c_str(), &st) == 0;
  if (recording() && existed && (flags & O_TRUNC)) {
    int before = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (before >= 0) {
      track(before, false);
      ::close(before);
    }
  }
  int fd = ::open(path.c_str(), flags, mode);
  if (fd >= 0 && recording() && !existed && (flags & O_CREAT)) {
    track(fd, true);
    record(NameChange::created, path, "", "");
  }
  return fd;
}

int make_temporary(std::string& pattern) {
  if (dead() || step_fails(file_step_open)) return -1;
  int fd = ::mkstemp(pattern.data());
  if (fd >= 0 && recording()) {
    track(fd, true);
    record(NameChange::created, pattern, "", "");
  }
  return fd;
}

int rename(const std::string& from, const std::string& to, unsigned flags, bool counted_step) {
  if (counted_step ? step_fails(file_step_rename) : dead()) return -1;
  std::string keep = recording() && flags == 0 ? keep_name_of(to) : "";
  int result = flags == 0 ? ::rename(from.c_str(), to.c_str())
                          : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
  int saved = errno;
  if (result == 0 && recording()) {
    record(flags & RENAME_EXCHANGE ? NameChange::exchanged : NameChange::renamed, from, to, keep);
  } else if (!keep.empty()) {
    ::unlink(keep.c_str());
  }
  errno = saved;
  return result;
}

int link(const std::string& from, const std::string& to) {
  if (step_fails(file_step_link)) return -1;
  int result = ::link(from.c_str(), to.c_str());
  if (result == 0 && recording()) record(NameChange::linked, from, to, "");
  return result;
}

int unlink(const std::string& path, bool counted_step) {
  if (counted_step ? step_fails(file_step_remove) : dead()) return -1;
  std::string keep = recording() ? keep_name_of(path) : "";
  int result = ::unlink(path.c_str());
  int saved = errno;
  if (result == 0 && recording()) {
    record(NameChange::removed, path, "", keep);
  } else if (!keep.empty()) {
    ::unlink(keep.c_str());
  }
  errno = saved;
  return result;
}

}  // namespace file_seam
