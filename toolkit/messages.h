// Messages: the error-message table, the error number of the last operation, the message and
// scratch buffers, and the composition of messages into them (file errors above all).
#pragma once

namespace kasse::toolkit {

// Error-message table, indexes 0 to 20.
inline constexpr int error_text_count = 24;
extern const char* error_texts[error_text_count];
extern int error_number;

// Error numbers of the file operations.
inline constexpr int error_write = 11, error_read = 12, error_exists = 13, error_missing = 14,
                     error_create = 15, error_record_length = 16, error_no_entry = 18,
                     error_access = 19, error_blank = 3, error_command = 10, error_text_missing = 2;
// A file that another program of the shop is changing, and one that another program has changed
// since this one read it.
inline constexpr int error_in_use = 22, error_changed = 23;

// The longest text that fits into a message box of 80 columns.
inline constexpr int message_text_limit = 76;

// Shared buffers: composed messages (80 characters) and short-lived results.
inline constexpr int message_buffer_size = 81;
inline constexpr int scratch_buffer_size = 162;
extern char message_buffer[message_buffer_size];
extern char scratch_buffer[scratch_buffer_size];

// Installs the error texts (part of start_toolkit).
void install_error_texts();

// Composes up to three texts (a null text counts as empty) into `target` of `size` bytes, cutting
// what does not fit (and at scratch_buffer_size - 1 characters); the parts may lie in target
// itself.
const char* compose_texts(char* target, int size, const char* a, const char* b, const char* c);

// The message of a file error in message_buffer: the table text, then the full path; for 13 and
// 14 (and 22, 23) the path first. A path too long for the message box is shortened in its
// middle ("...") so that the file name and the verdict stay whole.
const char* format_file_error(int number, const char* name);
// The failure of a file operation: sets error_number, composes its message for `path` in
// message_buffer and returns `number`.
int file_error(int number, const char* path);

const char* join_texts(const char* a, const char* b, const char* c);
const char* join_with_dots(const char* a, const char* b);

}  // namespace kasse::toolkit
