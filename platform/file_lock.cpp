/*
 * Takes an exclusive flock on a file or its directory by polling, with the open descriptor
 * standing for the lock. The acquire calls open a descriptor and pass it to lock(), which keeps it
 * in fd_ or closes it. While fd_ is set, further acquire calls succeed at once without looking at
 * their path.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/error_table.h"
#include "platform/files.h"

namespace kasse::platform {

FileLock::~FileLock() { release(); }

Status FileLock::acquire(const char* dos_path, int wait_ms, int failure) {
  return take(dos_path, false, wait_ms, failure);
}

Status FileLock::acquire_directory_of(const char* dos_path, int wait_ms, int failure) {
  return take(dos_path, true, wait_ms, failure);
}

bool FileLock::acquire_host(const std::string& host_path, int wait_ms) {
  if (fd_ >= 0) return true;
  return lock(::open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC), wait_ms);
}

// Compares device and inode, because a rename can put another file under the name while the lock
// stays on the old one.
bool FileLock::holds(const std::string& host_path) const {
  struct stat locked, named;
  return fd_ >= 0 && ::fstat(fd_, &locked) == 0 && ::lstat(host_path.c_str(), &named) == 0 &&
         locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

Status FileLock::take(const char* dos_path, bool directory, int wait_ms, int failure) {
  if (fd_ >= 0) return Status();
  std::string path = host_path(dos_path);
  if (path.empty()) return file_error(failure, dos_path);
  int fd = -1;
  if (!directory) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } else {
    std::size_t slash = path.rfind('/');
    // "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
    std::string holder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    fd = ::open(holder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (lock(fd, wait_ms)) return Status();
  return file_error(errno == EWOULDBLOCK ? error_in_use : failure, dos_path);
}

bool FileLock::lock(int fd, int wait_ms) {
  if (fd < 0) return false;
  // With wait_ms 25 it tries at 0, 10, 20 and 30, then gives up; with 0 it tries once.
  for (int waited = 0;; waited += 10) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (waited >= wait_ms) {
      errno = EWOULDBLOCK;
      break;
    }
    timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  // close() may change errno, which take() reads to tell a busy lock from other failures.
  int saved = errno;
  ::close(fd);
  errno = saved;
  return false;
}

void FileLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // the lock belongs to this descriptor alone and ends with it
  fd_ = -1;
}

}  // namespace kasse::platform
