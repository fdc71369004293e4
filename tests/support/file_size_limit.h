// A guard that limits how large the process's files may grow, for tests of failed writes.
#pragma once

#include <sys/resource.h>

namespace kasse::testing {

// While it lives, files may not grow beyond `bytes`: a write past it fails with EFBIG (SIGXFSZ is
// ignored). The previous limit and handler come back when it ends. ok() tells whether the limit
// was set.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*saved_handler_)(int) = nullptr;
  bool ok_ = false;
};

}  // namespace kasse::testing
