// What one wait for the device costs on this machine, for the benchmarks to print beside their
// figures: it varies from machine to machine and from hour to hour (a virtual disk may answer
// within tens of microseconds or take milliseconds), and every synced figure is mostly a count
// of such waits.
#pragma once

#include <string>

// The median time in microseconds of writing one byte of a small file in `directory` and
// syncing it; negative when the file cannot be written.
[[nodiscard]] double sync_wait_micros(const std::string& directory);
