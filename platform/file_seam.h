// The hook through which the file layer (platform/files.cpp) makes every host call that changes
// a file or a name, syncs, or opens. With no hooks set, as in the shop's programs, each is the
// host call itself; the tests' fault planner sets them to count the steps, fail one, or model a
// crash.
#pragma once

#include <cstddef>
#include <string>

namespace kasse::platform {

enum FileStep : unsigned {
  file_step_write = 1,
  file_step_truncate = 2,
  file_step_sync = 4,
  file_step_rename = 8,
  file_step_link = 16,
  file_step_remove = 32,
  file_step_open = 64,
};
// Every step that changes a file or a name.
inline constexpr unsigned file_change_steps = file_step_write | file_step_truncate |
                                              file_step_sync | file_step_rename | file_step_link |
                                              file_step_remove;

namespace file_seam {

// The calls below, each replaced as a whole.
struct Hooks {
  bool (*syncs_on)();
  bool (*step_fails)(FileStep step);
  void (*before_change)(int fd);
  void (*wrote)(int fd, long offset, const void* bytes, std::size_t count);
  void (*truncated)(int fd, long length);
  void (*synced)(int fd);
  void (*directory_synced)(const std::string& directory);
  int (*open)(const std::string& path, int flags, unsigned mode);
  int (*make_temporary)(std::string& pattern);
  int (*rename)(const std::string& from, const std::string& to, unsigned flags, bool counted);
  int (*link)(const std::string& from, const std::string& to);
  int (*unlink)(const std::string& path, bool counted);
};
// nullptr: the host calls.
void set_hooks(const Hooks* hooks);

// Whether syncs reach the device (without hooks always).
bool syncs_on();
// Counts one step; true when it is to fail (errno is then set). Without hooks never.
bool step_fails(FileStep step);
// The file behind `fd` is about to change; it was written (`offset` -1: the write ended at the
// file position) or cut to `length`; it has reached the device; a directory has.
void before_change(int fd);
void wrote(int fd, long offset, const void* bytes, std::size_t count);
void truncated(int fd, long length);
void synced(int fd);
void directory_synced(const std::string& directory);
// open(2) and mkstemp(3) counted as opens; rename(2) (flags 0) or renameat2(2), link(2) and
// unlink(2) counted as their steps (an unlink of one's own temporary file, or a rename that
// repeats one that the file system refused, is not counted).
// Each returns what the call returns, with errno.
int open(const std::string& path, int flags, unsigned mode);
int make_temporary(std::string& pattern);
int rename(const std::string& from, const std::string& to, unsigned flags, bool counted);
int link(const std::string& from, const std::string& to);
[[nodiscard]] int unlink(const std::string& path, bool counted);

}  // namespace file_seam

}  // namespace kasse::platform
