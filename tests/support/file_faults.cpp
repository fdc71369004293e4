#include "tests/support/file_faults.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/fd_io.h"

namespace kasse::testing {

using namespace platform;

namespace {

extern const file_seam::Hooks planner;

struct Plan {
  unsigned steps = 0;
  long first = 0;  // 0: nothing fails
  long count = 0;
  int error = EIO;
  bool crash = false;
  bool drop = false;  // the crash is a power cut, not only the end of the process
  bool crashed = false;
  long variant = 0;  // which outcome of the power cut (see power_cut_variants)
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

// A write or truncation of a tracked file not yet on the device, in the order they were made.
struct PendingChange {
  std::size_t file;  // index into tracked
  bool truncation;
  long offset;  // of a write; the length of a truncation
  std::string bytes;
  long appended_from;  // a write that made the file longer: its old end; -1 otherwise
};
std::vector<PendingChange> pending;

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

// The index of the tracked file behind `fd`, or -1.
long tracked_index(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  TrackedFile* file = find_tracked(st);
  return file ? file - tracked.data() : -1;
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
  pending.clear();
  for (const NameRecord& r : names)
    if (!r.keep.empty()) ::unlink(r.keep.c_str());
  names.clear();
}

void set_plan(unsigned steps, long k, int error, long count, bool crash, bool drop, long variant) {
  forget_everything();
  plan = Plan{steps, k, count, error, crash, drop, false, variant};
  counted = 0;
  file_seam::set_hooks(&planner);
}

// ---- The outcomes of a power cut ----

enum class Kept { nothing, everything, only_one, all_but_one, one_as_zeros };
struct Outcome {
  std::size_t names_kept;  // the first so many unsynced name changes are on the device
  Kept writes;
  std::size_t change;  // the one pending change of only_one, all_but_one, one_as_zeros
};

// Every outcome, the one that drops everything first: the names kept one more at a time, with
// no write and with every write; then, with no name and with every name, each write alone,
// each write left out and each appended write as zeros.
std::vector<Outcome> outcomes() {
  std::vector<Outcome> all;
  const std::size_t n = names.size(), c = pending.size();
  for (std::size_t j = 0; j <= n; ++j) all.push_back({j, Kept::nothing, 0});
  if (c > 0)
    for (std::size_t j = 0; j <= n; ++j) all.push_back({j, Kept::everything, 0});
  for (std::size_t j : {std::size_t{0}, n}) {
    for (std::size_t i = 0; i < c; ++i) {
      if (c > 1) {
        all.push_back({j, Kept::only_one, i});
        all.push_back({j, Kept::all_but_one, i});
      }
      if (pending[i].appended_from >= 0) all.push_back({j, Kept::one_as_zeros, i});
    }
    if (n == 0) break;
  }
  return all;
}

bool kept(const Outcome& outcome, std::size_t i) {
  switch (outcome.writes) {
    case Kept::nothing: return false;
    case Kept::only_one: return i == outcome.change;
    case Kept::all_but_one: return i != outcome.change;
    case Kept::everything:
    case Kept::one_as_zeros: return true;
  }
  return false;
}

// What the device holds of each tracked file and name under `outcome`.
void leave_as(const Outcome& outcome) {
  std::vector<std::string> content;
  for (const TrackedFile& file : tracked) content.push_back(file.durable);
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (!kept(outcome, i)) continue;
    const PendingChange& change = pending[i];
    std::string& bytes = content[change.file];
    if (change.truncation) {
      bytes.resize(static_cast<std::size_t>(change.offset), '\0');
      continue;
    }
    std::size_t at = static_cast<std::size_t>(change.offset);
    if (bytes.size() < at + change.bytes.size()) bytes.resize(at + change.bytes.size(), '\0');
    bytes.replace(at, change.bytes.size(), change.bytes);
    if (outcome.writes == Kept::one_as_zeros && i == outcome.change) {
      std::size_t from = static_cast<std::size_t>(change.appended_from);
      if (from < at) from = at;
      for (std::size_t k = from; k < at + change.bytes.size(); ++k) bytes[k] = '\0';
    }
  }
  for (std::size_t f = 0; f < tracked.size(); ++f) {
    int fd = tracked[f].fd;
    if (::ftruncate(fd, static_cast<off_t>(content[f].size())) == 0)
      // As far as the disk will take it: a file it refuses stays as the crash left it.
      static_cast<void>(write_all_at(fd, 0, content[f].data(), content[f].size()));
  }
  for (std::size_t r = names.size(); r > outcome.names_kept; --r) undo(names[r - 1]);
}

// After the crash every change fails.
bool dead() {
  if (!plan.crashed) return false;
  errno = EIO;
  return true;
}

}  // namespace

void fail_file_steps(unsigned steps, long k, int error, long count) {
  set_plan(steps, k, error, count < 1 ? 1 : count, false, false, 0);
}

void crash_at_file_step(unsigned steps, long k, bool power_cut, long variant) {
  set_plan(steps, k, EIO, 1, true, power_cut, variant);
}

bool file_crash_happened() { return plan.crashed; }

long power_cut_variants() {
  if (!(plan.crash && plan.drop)) return 1;
  return static_cast<long>(outcomes().size());
}

void recover_from_crash() {
  if (plan.crash && plan.drop) {
    std::vector<Outcome> all = outcomes();
    std::size_t v = plan.variant > 0 ? static_cast<std::size_t>(plan.variant) : 0;
    leave_as(all[v < all.size() ? v : 0]);
    for (const NameRecord& r : names)
      if (!r.keep.empty()) ::unlink(r.keep.c_str());
    names.clear();
  }
  end_file_faults();
}

void end_file_faults() { set_plan(0, 0, EIO, 0, false, false, 0); }

long file_steps_counted() { return counted; }

void fail_file_change(long k) { fail_file_steps(file_change_steps, k, EIO); }

long file_changes_counted() { return counted; }

void set_file_syncs(bool on) {
  syncs = on;
  file_seam::set_hooks(&planner);
}

namespace {

bool planned_syncs_on() { return syncs; }

bool planned_step_fails(FileStep step) {
  if (step != file_step_open && dead()) return true;
  if ((plan.steps & step) == 0) return false;
  ++counted;
  if (plan.first == 0 || counted < plan.first || counted >= plan.first + plan.count) return false;
  if (plan.crash) plan.crashed = true;
  errno = plan.error;
  return true;
}

void planned_before_change(int fd) {
  if (recording()) track(fd, false);
}

void planned_wrote(int fd, long offset, const void* bytes, std::size_t count) {
  if (!recording()) return;
  long file = tracked_index(fd);
  if (file < 0) return;
  long end = offset >= 0 ? offset + static_cast<long>(count) : ::lseek(fd, 0, SEEK_CUR);
  long at = end - static_cast<long>(count);
  // The file's length before the write: that of the device and every change since.
  long before = static_cast<long>(tracked[static_cast<std::size_t>(file)].durable.size());
  for (const PendingChange& change : pending) {
    if (change.file != static_cast<std::size_t>(file)) continue;
    before = change.truncation
                 ? change.offset
                 : std::max(before, change.offset + static_cast<long>(change.bytes.size()));
  }
  pending.push_back({static_cast<std::size_t>(file), false, at,
                     std::string(static_cast<const char*>(bytes), count),
                     end > before ? before : -1});
}

void planned_truncated(int fd, long length) {
  if (!recording()) return;
  long file = tracked_index(fd);
  if (file >= 0) pending.push_back({static_cast<std::size_t>(file), true, length, {}, -1});
}

void planned_synced(int fd) {
  if (!recording()) return;
  long file = tracked_index(fd);
  if (file < 0) return;
  std::size_t index = static_cast<std::size_t>(file);
  read_whole(tracked[index].fd, tracked[index].durable);
  std::vector<PendingChange> open;
  for (PendingChange& change : pending)
    if (change.file != index) open.push_back(std::move(change));
  pending.swap(open);
}

void planned_directory_synced(const std::string& directory) {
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

int planned_open(const std::string& path, int flags, unsigned mode) {
  bool changes = (flags & (O_CREAT | O_TRUNC | O_WRONLY | O_RDWR)) != 0;
  if ((changes && dead()) || planned_step_fails(file_step_open)) return -1;
  struct stat st;
  bool existed = ::stat(path.c_str(), &st) == 0;
  if (recording() && existed && (flags & O_TRUNC)) {
    int before = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (before >= 0) {
      track(before, false);
      long file = tracked_index(before);
      if (file >= 0) pending.push_back({static_cast<std::size_t>(file), true, 0, {}, -1});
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

int planned_make_temporary(std::string& pattern) {
  if (dead() || planned_step_fails(file_step_open)) return -1;
  int fd = ::mkstemp(pattern.data());
  if (fd >= 0 && recording()) {
    track(fd, true);
    record(NameChange::created, pattern, "", "");
  }
  return fd;
}

int planned_rename(const std::string& from, const std::string& to, unsigned flags,
                   bool counted_step) {
  if (counted_step ? planned_step_fails(file_step_rename) : dead()) return -1;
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

int planned_link(const std::string& from, const std::string& to) {
  if (planned_step_fails(file_step_link)) return -1;
  int result = ::link(from.c_str(), to.c_str());
  if (result == 0 && recording()) record(NameChange::linked, from, to, "");
  return result;
}

int planned_unlink(const std::string& path, bool counted_step) {
  if (counted_step ? planned_step_fails(file_step_remove) : dead()) return -1;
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

const file_seam::Hooks planner = {
    planned_syncs_on,
    planned_step_fails,
    planned_before_change,
    planned_wrote,
    planned_truncated,
    planned_synced,
    planned_directory_synced,
    planned_open,
    planned_make_temporary,
    planned_rename,
    planned_link,
    planned_unlink,
};

}  // namespace

}  // namespace kasse::testing
