// The host's standard output and standard error for a program run without a screen (a batch run
// from a scheduler): whole lines, CP437 in memory, UTF-8 on the stream.
#pragma once

#include <functional>
#include <string>

namespace kasse::platform {

enum class HostStream { output, error };

// Writes the CP437 text as UTF-8 followed by a line end; false when the stream refused it.
[[nodiscard]] bool host_write_line(HostStream stream, const char* cp437_text);

// Runs `work` with the host's standard error going into memory instead of to the terminal, where
// a host library's own warning would land between the cells of the screen and stay there; returns
// what was written meanwhile (its first 4 KiB). When standard error cannot be caught, `work` runs
// as it is and nothing is returned.
std::string capture_host_errors(const std::function<void()>& work);

}  // namespace kasse::platform
