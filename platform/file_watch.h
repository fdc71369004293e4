// Whether a file that a program keeps open may have changed since it last looked: the system's
// file notifications (inotify) on the file and on every directory of its path. The watch tells of
// every write to the file (also by another program, through any open file), of a change of its
// permissions, and of any name on the way to it that is made, removed or given to another file
// (a file replaced by name, a directory renamed). A change is reported by the first look after
// the system call that made it has returned, however many there were; a look may also report
// one that does not concern the file (another file of the same name in another case), which
// costs no more than a fresh opening.
//
// Where the system cannot watch (no inotify, its limits reached, a path too deep), the watch is
// blind: changed() says true at every look, and the caller opens the file afresh each time. The
// notifications see the changes made through this machine's kernel only, so a program that keeps
// a file open on a network drive is told nothing of another machine's writes; a shop keeps its
// data directory on a drive of its own machine.
#pragma once

#include <string>

namespace kasse::platform {

class FileWatch {
 public:
  FileWatch() = default;
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Watches the file that `dos_path` names now, and the directories on its path, from this
  // moment on; forgets what was watched before. It is to be called before the file is opened by
  // its name, so that a replacement between the two is a change. False when the watch is blind.
  [[nodiscard]] bool start(const char* dos_path);
  // Whether anything may have changed since start() or the last look: reads the notifications
  // that have come; true when one concerns the file, or when the watch is blind.
  [[nodiscard]] bool changed();
  void stop();
  bool blind() const { return !watching_; }

 private:
  // A watch of the file itself (empty child) or of a directory, for the name of the one part of
  // the path that lies in it.
  struct Watched {
    int descriptor = -1;
    std::string child;
  };
  static constexpr int max_watched = 24;
  bool concerns(int descriptor, const char* name) const;

  int fd_ = -1;  // the instance, kept from one start to the next
  bool watching_ = false;
  Watched watched_[max_watched];
  int count_ = 0;
};

}  // namespace kasse::platform
