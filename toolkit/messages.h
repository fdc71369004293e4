// Messages: the error table (platform/error_table.h, where the failures of the file operations
// are made), the message and scratch buffers and the composition of screen texts into them.
#pragma once

#include "platform/error_table.h"

namespace kasse::toolkit {

using platform::error_access;
using platform::error_blank;
using platform::error_changed;
using platform::error_command;
using platform::error_create;
using platform::error_exists;
using platform::error_in_use;
using platform::error_missing;
using platform::error_no_entry;
using platform::error_read;
using platform::error_record_length;
using platform::error_text_count;
using platform::error_text_missing;
using platform::error_texts;
using platform::error_write;
using platform::file_error;
using platform::format_file_error;
using platform::message_text_limit;

// Shared buffers for composing screen texts (80 characters) and short-lived results; no failure
// travels through them.
inline constexpr int message_buffer_size = 81;
inline constexpr int scratch_buffer_size = 162;
extern char message_buffer[message_buffer_size];
extern char scratch_buffer[scratch_buffer_size];

// Composes up to three texts (a null text counts as empty) into `target` of `size` bytes, cutting
// what does not fit (and at scratch_buffer_size - 1 characters); the parts may lie in target
// itself.
const char* compose_texts(char* target, int size, const char* a, const char* b, const char* c);

const char* join_texts(const char* a, const char* b, const char* c);
const char* join_with_dots(const char* a, const char* b);

}  // namespace kasse::toolkit
