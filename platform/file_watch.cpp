#include "platform/file_watch.h"

#include <strings.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace kasse::platform {

namespace {

// What is a change of the file itself: a write (by any program, through any open file, also a
// truncation), its permissions or times set, the file moved to another name or removed.
constexpr unsigned file_events = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
// What is a change of a directory on the path: a name made, removed or moved in it (a file that
// takes the name by rename, as a replaced index does), its permissions, the directory itself
// moved or removed. (IN_IGNORED, IN_UNMOUNT and IN_Q_OVERFLOW come without being asked for.)
constexpr unsigned directory_events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;

}  // namespace

FileWatch::~FileWatch() {
  stop();
  if (fd_ >= 0) ::close(fd_);
}

// The instance stays for the next start: closing one waits for the kernel to let go of its
// watches (a millisecond and more), which a program that opens its files again and again, as
// each operation of the maintenance does, would pay every time.
void FileWatch::stop() {
  for (int k = 0; k < count_; ++k) (void)::inotify_rm_watch(fd_, watched_[k].descriptor);
  count_ = 0;
  watching_ = false;
}

bool FileWatch::start(const char* dos_path) {
  stop();
  std::string path = host_path(dos_path);
  if (path.empty()) return false;
  if (fd_ < 0) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  // The notifications of before (also those of the watches just removed) are dropped, so that
  // the next look starts from now.
  alignas(inotify_event) char drained[4096];
  while (::read(fd_, drained, sizeof drained) > 0) {
  }
  // The directories first, from the file's own up to the root (or the current directory, for a
  // path below it), so that the file given its name after them is seen either way.
  auto add = [&](const std::string& watched, unsigned events, const std::string& child) {
    if (count_ == max_watched) return false;
    int descriptor = ::inotify_add_watch(fd_, watched.c_str(), events);
    if (descriptor < 0) return false;
    watched_[count_++] = Watched{descriptor, child};
    return true;
  };
  std::string rest = path;
  while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
  bool complete = true;
  for (;;) {
    std::size_t slash = rest.rfind('/');
    std::string child = slash == std::string::npos ? rest : rest.substr(slash + 1);
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : rest.substr(0, slash);
    if (!child.empty() && !add(directory, directory_events, child)) {
      complete = false;
      break;
    }
    if (slash == std::string::npos || slash == 0) break;
    rest = directory;
  }
  if (complete && add(path, file_events, "")) return watching_ = true;
  stop();
  return false;
}

bool FileWatch::concerns(int descriptor, const char* name) const {
  for (int k = 0; k < count_; ++k) {
    const Watched& w = watched_[k];
    if (w.descriptor != descriptor) continue;
    // Of the file itself, or of a directory itself, every notification is a change; of a name in
    // a directory only that of the part of the path (in any case: a DOS name is matched so).
    if (w.child.empty() || name == nullptr || *name == 0 ||
        ::strcasecmp(name, w.child.c_str()) == 0)
      return true;
  }
  return false;
}

bool FileWatch::changed() {
  if (!watching_) return true;
  // Every notification that has come is read, so that the next look starts from now.
  alignas(inotify_event) char buffer[4096];
  bool change = false;
  for (;;) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return change || errno != EAGAIN;
    if (n == 0) return true;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = event.len > 0 ? buffer + at + sizeof(inotify_event) : nullptr;
      // Notifications lost (the queue ran over), a watch ended (its file removed, its file
      // system unmounted): anything may have changed.
      if ((event.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_UNMOUNT)) != 0 || concerns(event.wd, name))
        change = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
}

}  // namespace kasse::platform
