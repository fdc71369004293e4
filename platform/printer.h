// The DOS standard printer. DOSPRN names the destination: a device or file path (appended to),
// or "|command", to which each print job is piped. Unset: the file LPT1.PRN in the current
// directory. A print job runs from selecting the printer to selecting the screen again: the
// destination is opened at the start of a job and flushed and closed at its end. What a print
// command writes itself never reaches the terminal: its standard output is discarded, and the
// first line of its error output is kept as the reason when the job fails.
#pragma once

#include <cstddef>

#include "platform/status.h"

namespace kasse::platform {

// The code of a failed print job.
inline constexpr int print_job_failed = 1;

// Opens the destination or starts the command; a failure when that fails (the job has failed
// then, and its bytes are lost: its end fails as well).
Status printer_begin_job();
// Bytes go out unchanged. Outside a job they start one of their own.
void printer_write(const char* bytes, std::size_t count);
// Ends the job: closes the destination and waits for the command. A failure when the job failed:
// the destination could not be opened, a write failed, or the command did not end with status 0;
// its text is the first line that the print command wrote to its error output (CP437, at most
// 160 characters), empty when it wrote none. Ok outside a job.
Status printer_end_job();
bool printer_in_job();

}  // namespace kasse::platform
