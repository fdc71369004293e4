// Keeping a second program away from a file of the shop for as long as this one works on it:
// flock(2), which ends with the process, however the process ends. A file that is changed in
// place is locked itself; files that are replaced by renaming are covered by the lock of their
// directory, which is only held for the moment of a save.
//
// This is the lock of a whole session (RUMO's sale holds the day file's from opening to
// closing). DosFile::lock_exclusive is the other kind, held for one change at a time (a
// booking, the data transfer's marks); the two are independent of each other, so that holding
// one never blocks taking the other.
#pragma once

#include <string>

#include "platform/status.h"

namespace kasse::platform {

class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock of the file at `dos_path` (which must be there), or of the directory that
  // holds it, waiting up to `wait_ms` milliseconds for another program to give it up; a lock
  // that this object holds already is kept. Ok; 22 (error_in_use, platform/error_table.h) when
  // another program keeps it; `failure`, the caller's error number for a lock that cannot be
  // taken, when the file or directory cannot be opened. The message names `dos_path`.
  Status acquire(const char* dos_path, int wait_ms, int failure);
  Status acquire_directory_of(const char* dos_path, int wait_ms, int failure);
  // The same for a host path (a file already mapped): false when another program keeps it or
  // the file cannot be opened.
  [[nodiscard]] bool acquire_host(const std::string& host_path, int wait_ms);
  // Whether the locked file is the one that `host_path` names now.
  bool holds(const std::string& host_path) const;
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  Status take(const char* dos_path, bool directory, int wait_ms, int failure);
  [[nodiscard]] bool lock(int fd, int wait_ms);
  int fd_ = -1;
};

}  // namespace kasse::platform
