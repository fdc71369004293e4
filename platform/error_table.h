// The error table of the programs: its numbers and German texts (CP437), and the message of a
// file error composed from them, so that whatever fails on a file, from the platform up, is one
// Status with the table's number, its message and the path.
#pragma once

#include <string>

#include "platform/status.h"

namespace kasse::platform {

// Error-message table, indexes 0 to 23 (an index without a text has the empty one).
inline constexpr int error_text_count = 24;
extern const char* const error_texts[error_text_count];

// Error numbers of the file operations.
inline constexpr int error_write = 11, error_read = 12, error_exists = 13, error_missing = 14,
                     error_create = 15, error_record_length = 16, error_no_entry = 18,
                     error_access = 19, error_blank = 3, error_command = 10, error_text_missing = 2;
// A file that another program of the shop is changing, and one that another program has changed
// since this one read it.
inline constexpr int error_in_use = 22, error_changed = 23;

// The longest text that fits into a message box of 80 columns.
inline constexpr int message_text_limit = 76;

// The message of a file error: the table text, then the full path; for 13 and 14 (and 22, 23)
// the path first; at most 80 characters. A path too long for the message box is shortened in
// its middle ("...") so that the file name and the verdict stay whole.
std::string format_file_error(int number, const char* name);
// The failure of a file operation: code `number` (the table's), its message for `path` as
// format_file_error composes it, and the path.
Status file_error(int number, const char* path);

}  // namespace kasse::platform
