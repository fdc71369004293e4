/*
 * Passes each call to the hook table if one is set; otherwise makes the host call, answers that
 * syncs are on and no step fails, or does nothing for a notice. The table is looked up anew at
 * each call, so set_hooks takes effect from the next one.
 */
#include "platform/file_seam.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace kasse::platform::file_seam {

namespace {
// Not owned or copied: the table must outlive its use. Nothing guards the pointer against other
// threads.
const Hooks* hooks = nullptr;
}  // namespace

void set_hooks(const Hooks* h) { hooks = h; }

bool syncs_on() { return hooks ? hooks->syncs_on() : true; }

bool step_fails(FileStep step) { return hooks && hooks->step_fails(step); }

void before_change(int fd) {
  if (hooks) hooks->before_change(fd);
}

void wrote(int fd, long offset, const void* bytes, std::size_t count) {
  if (hooks) hooks->wrote(fd, offset, bytes, count);
}

void truncated(int fd, long length) {
  if (hooks) hooks->truncated(fd, length);
}

void synced(int fd) {
  if (hooks) hooks->synced(fd);
}

void directory_synced(const std::string& directory) {
  if (hooks) hooks->directory_synced(directory);
}

int open(const std::string& path, int flags, unsigned mode) {
  return hooks ? hooks->open(path, flags, mode) : ::open(path.c_str(), flags, mode);
}

// mkstemp writes the chosen name over the pattern's final XXXXXX, so the caller's string then
// names the file.
int make_temporary(std::string& pattern) {
  return hooks ? hooks->make_temporary(pattern) : ::mkstemp(pattern.data());
}

int rename(const std::string& from, const std::string& to, unsigned flags, bool counted) {
  if (hooks) return hooks->rename(from, to, flags, counted);
  // Only renameat2 takes flags such as RENAME_EXCHANGE; `counted` matters to hooks alone.
  return flags == 0 ? ::rename(from.c_str(), to.c_str())
                    : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

int link(const std::string& from, const std::string& to) {
  return hooks ? hooks->link(from, to) : ::link(from.c_str(), to.c_str());
}

int unlink(const std::string& path, bool counted) {
  return hooks ? hooks->unlink(path, counted) : ::unlink(path.c_str());
}

}  // namespace kasse::platform::file_seam
