// The shop in which a fuzz target loads its file: a temporary installation directory (drive C:)
// with its data directory DATEN, the headless console, the toolkit started and the configuration
// in its start state. A target writes its input as one whole file of the shop, calls the real
// load operation, and checks that the file is either taken or refused with its message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Once per process (LLVMFuzzerInitialize): creates the shop directory below $TMPDIR (or /tmp),
// makes it the current directory and removes it again when the process ends.
void start_fuzz_shop();
// Before every input: the console, the toolkit and the configuration as at a program start, the
// data directory C:/DATEN/.
void reset_fuzz_shop();

// The input as the whole file `dos_path` of the shop ("PARAM.SYS", "C:/DATEN/DATEN.SCH").
void write_shop_file(const char* dos_path, const std::uint8_t* data, std::size_t size);

// A broken expectation: the message on stderr and an abort, which libFuzzer keeps as a finding.
[[noreturn]] void fuzz_failure(const char* format, ...) __attribute__((format(printf, 1, 2)));
#define FUZZ_CHECK(condition, ...) \
  do {                             \
    if (!(condition)) fuzz_failure(__VA_ARGS__); \
  } while (0)

// The result of a file operation: 0, or one of the `refusals` with error_number set to it and
// message_buffer holding its error text and `name` (the file's full DOS path).
void check_result(const char* operation, int result, std::initializer_list<int> refusals,
                  const char* name);

// A value of a text configuration file after it was saved and loaded again: the value loaded
// first, up to a CR in it (the writer ends every value there, so that it stays on its line).
void check_saved_text(const char* what, const char* loaded, const char* reloaded);
