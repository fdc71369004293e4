/*
 * Caps file growth through RLIMIT_FSIZE for one scope, then restores the saved state.
 */
#include "tests/support/file_size_limit.h"

#include <csignal>

namespace kasse::testing {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &saved_);
  saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved_;
  // Only the soft limit changes; an unprivileged process could not raise a lowered hard limit
  // again.
  limit.rlim_cur = bytes;
  ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved_);
  std::signal(SIGXFSZ, saved_handler_);
}

}  // namespace kasse::testing
