// The DOS standard printer. DOSPRN names the destination: a device or file path (appended to),
// or "|command", to which each print job is piped. Unset: the file LPT1.PRN in the current
// directory. A print job runs from selecting the printer to selecting the screen again: the
// destination is opened at the start of a job and flushed and closed at its end. What a print
// command writes itself never reaches the terminal: its standard output is discarded, and the
// first line of its error output is kept as the reason when the job fails.
#pragma once

#include <cstddef>

namespace kasse::platform {

// Opens the destination or starts the command; false when that fails (the job has failed then,
// and its bytes are lost).
bool printer_begin_job();
// Bytes go out unchanged. Outside a job they start one of their own.
void printer_write(const char* bytes, std::size_t count);
// Ends the job: closes the destination and waits for the command. False when the job failed: the
// destination could not be opened, a write failed, or the command did not end with status 0.
bool printer_end_job();
bool printer_in_job();
// Whether the last job that ended failed.
bool printer_job_failed();
// The first line that the print command of the last job wrote to its error output, when that
// job failed (CP437, at most 160 characters); empty otherwise.
const char* printer_failure_reason();

}  // namespace kasse::platform
