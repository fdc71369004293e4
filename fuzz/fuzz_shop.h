// The shop in which a fuzz target loads its file: a temporary installation directory (drive C:)
// with its data directory DATEN, the headless console, the toolkit started and the configuration
// in its start state. A target writes its input as one whole file of the shop, calls the real
// load operation as the programs call it, and checks that the file is either taken or refused
// with its message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/status.h"
#include "tests/support/status_compare.h"

// Once per process (LLVMFuzzerInitialize, defined with the shop for every target): the shop
// directory is created below $TMPDIR (or /tmp) and removed again when the process ends. A finding
// is written where libFuzzer was started (an -artifact_prefix is added to the arguments unless
// one is given), not into the shop.

// One input: enters the shop directory and sets the console, the toolkit and the configuration
// as at a program start, with the data directory C:/DATEN/; leaves the directory again at the
// end, so that libFuzzer's corpus paths keep their meaning.
class FuzzShopVisit {
 public:
  FuzzShopVisit();
  ~FuzzShopVisit();
  FuzzShopVisit(const FuzzShopVisit&) = delete;
  FuzzShopVisit& operator=(const FuzzShopVisit&) = delete;
};

// The input as the whole file `dos_path` of the shop ("PARAM.SYS", "C:/DATEN/DATEN.SCH"), and a
// whole file of the shop read back.
void write_shop_file(const char* dos_path, const std::uint8_t* data, std::size_t size);
std::string read_shop_file(const char* dos_path);

// A broken expectation: the message on stderr and an abort, which libFuzzer keeps as a finding.
[[noreturn]] void fuzz_failure(const char* format, ...) __attribute__((format(printf, 1, 2)));
#define FUZZ_CHECK(condition, ...)               \
  do {                                           \
    if (!(condition)) fuzz_failure(__VA_ARGS__); \
  } while (0)

// The result of a file operation: ok, or one of the `refusals` with its error text and `name`
// (the file's full DOS path) in its message.
void check_result(const char* operation, const kasse::Status& result,
                  std::initializer_list<int> refusals, const char* name);

// The whole of a target for a loader without arguments: writes the input as `dos_path`, calls
// `load` (named `operation` in the messages), checks its result as check_result does with the
// path as the name, and returns it.
kasse::Status load_input(const char* dos_path, const std::uint8_t* data, std::size_t size,
                         kasse::Status (*load)(), const char* operation,
                         std::initializer_list<int> refusals);

// A value of a text configuration file after it was saved and loaded again: the value loaded
// first, up to a CR in it (the writer ends every value there, so that it stays on its line).
void check_saved_text(const char* what, const char* loaded, const char* reloaded);
