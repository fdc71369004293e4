/*
 * Times repeated one-byte overwrites of a small probe file, each with its own flush, and returns
 * the middle time. A failure ends the whole process, so the caller gets no error value to check.
 */
#include "bench/sync_wait.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files.h"

using namespace kasse::platform;

double sync_wait_micros(const std::string& directory) {
  const std::string path = directory + "/sync-probe";
  DosFile file;
  if (!file.open_host(path, FileMode::create_binary) || !file.write("0123456789", 10) ||
      !file.flush_to_device()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::vector<double> times;
  for (int k = 0; k < 21; ++k) {
    auto start = std::chrono::steady_clock::now();
    // The offset stays within the ten bytes written above, so the timed writes never lengthen the
    // file: k = 9 hits the last byte, k = 10 the first again.
    if (!file.write_at(k % 10, "x", 1) || !file.flush_to_device()) {
      std::fprintf(stderr, "cannot sync %s\n", path.c_str());
      std::exit(1);
    }
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  static_cast<void>(file.close());  // a scratch file, removed at once
  std::remove(path.c_str());
  std::sort(times.begin(), times.end());
  // Of 21 sorted times, index 10 has ten on either side, so a few slow syncs hardly move it.
  return times[times.size() / 2];
}
