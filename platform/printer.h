// The DOS standard printer. DOSPRN names the destination: a device or file path (appended to),
// or "|command", to which each print job is piped. Unset: the file LPT1.PRN in the current
// directory. A print job runs from selecting the printer to selecting the screen again: the
// destination is opened at the start of a job and flushed and closed at its end.
#pragma once

#include <cstddef>

bool printer_begin_job();
// Bytes go out unchanged. Outside a job they start one of their own.
void printer_write(const char* bytes, std::size_t count);
void printer_end_job();
bool printer_in_job();
