// The host's standard output and standard error for a program run without a screen (a batch run
// from a scheduler): whole lines, CP437 in memory, UTF-8 on the stream.
#pragma once

enum class HostStream { output, error };

// Writes the CP437 text as UTF-8 followed by a line end; false when the stream refused it.
bool host_write_line(HostStream stream, const char* cp437_text);
