/*
 * Creates one temporary directory per process and runs each input inside it. LLVMFuzzerInitialize
 * sets shop_root and start_directory before the first visit; the visit's constructor enters the
 * one and its destructor returns to the other. Within a visit a target writes its input, calls a
 * loader and hands the status to check_result. A broken expectation ends in fuzz_failure, which
 * prints the message and aborts.
 */
#include "fuzz/fuzz_shop.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/files.h"
#include "tests/support/headless.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::testing;
using kasse::Status;

namespace {

std::string shop_root;
std::string start_directory;
// The arguments handed back to libFuzzer, with the artifact prefix added.
std::vector<char*> arguments;
// The argument list given to libFuzzer points into this string after LLVMFuzzerInitialize has
// returned, so it must live as long as the process and stay unchanged.
std::string artifact_argument;

void remove_shop() {
  if (shop_root.empty()) return;
  // With an error_code, remove_all reports a failed removal without a filesystem exception, which
  // must not escape from an exit handler.
  std::error_code ignored;
  std::filesystem::remove_all(shop_root, ignored);
}

}  // namespace

void fuzz_failure(const char* format, ...) {
  std::va_list list;
  va_start(list, format);
  std::fputs("fuzz check failed: ", stderr);
  std::vfprintf(stderr, format, list);
  std::fputc('\n', stderr);
  va_end(list);
  std::abort();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::error_code error;
  start_directory = std::filesystem::current_path(error).string();
  if (error) fuzz_failure("cannot read the current directory");
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kasse-fuzz-XXXXXX";
  // mkdtemp overwrites the six X in place, so pattern holds the real directory name afterwards.
  if (!mkdtemp(pattern.data())) fuzz_failure("cannot create %s", pattern.c_str());
  shop_root = pattern;
  std::atexit(remove_shop);
  {
    // The visit lasts for this block alone: once DATEN is made, the process is back in the start
    // directory before libFuzzer goes on.
    FuzzShopVisit visit;
    if (!dos_make_directory("C:/DATEN")) fuzz_failure("cannot create C:/DATEN");
  }

  bool has_prefix = false;
  for (int k = 0; k < *argc; ++k)
    has_prefix = has_prefix || std::strncmp((*argv)[k], "-artifact_prefix=", 17) == 0;
  if (has_prefix) return 0;
  arguments.assign(*argv, *argv + *argc);
  artifact_argument = "-artifact_prefix=" + start_directory + "/";
  // libFuzzer takes the flags in any place among the corpus directories.
  arguments.insert(arguments.begin() + 1, artifact_argument.data());
  // argv ends in a null pointer that argc does not count: 3 arguments become 4 here, with 5
  // entries in the vector.
  arguments.push_back(nullptr);
  *argc += 1;
  *argv = arguments.data();
  return 0;
}

FuzzShopVisit::FuzzShopVisit() {
  if (chdir(shop_root.c_str()) != 0) fuzz_failure("cannot enter %s", shop_root.c_str());
  headless_start();
  start_toolkit();
  reset_configuration();
  std::strcpy(path_settings.data_directory, "C:/DATEN/");
}

FuzzShopVisit::~FuzzShopVisit() {
  if (chdir(start_directory.c_str()) != 0)
    fuzz_failure("cannot return to %s", start_directory.c_str());
}

void write_shop_file(const char* dos_path, const std::uint8_t* data, std::size_t size) {
  DosFile file;
  bool written = file.open(dos_path, FileMode::create_binary) && file.write(data, size);
  // close() stands first so that it also runs after a failed write; the other way round, && would
  // skip it.
  written = file.close() && written;
  FUZZ_CHECK(written && dos_file_size(dos_path) == static_cast<long>(size), "cannot write %s",
             dos_path);
}

std::string read_shop_file(const char* dos_path) {
  DosFile file;
  FUZZ_CHECK(file.open(dos_path, FileMode::read_binary), "cannot open %s", dos_path);
  std::string content;
  char part[4096];
  long n;
  while ((n = file.read(part, sizeof part)) > 0) content.append(part, static_cast<std::size_t>(n));
  // The loop ends on 0 as well as on a negative count; just 0 is accepted as the end of the file.
  FUZZ_CHECK(n == 0, "cannot read %s", dos_path);
  return content;
}

// An empty list of refusals means that the operation has to succeed.
void check_result(const char* operation, const Status& result, std::initializer_list<int> refusals,
                  const char* name) {
  if (result.ok()) return;
  const int code = result.code();
  const char* text = result.text().c_str();
  bool known = false;
  for (int refusal : refusals) known = known || code == refusal;
  FUZZ_CHECK(known, "%s refused with the unexpected error %d: %s", operation, code, text);
  // The range test stands before the lookup, so that an unknown code cannot index outside
  // error_texts.
  FUZZ_CHECK(code > 0 && code < error_text_count &&
                 std::strstr(text, error_texts[code]) != nullptr &&
                 std::strstr(text, name) != nullptr,
             "%s refused with %d, but the message is \"%s\"", operation, code, text);
}

Status load_input(const char* dos_path, const std::uint8_t* data, std::size_t size,
                  Status (*load)(), const char* operation, std::initializer_list<int> refusals) {
  write_shop_file(dos_path, data, size);
  Status result = load();
  check_result(operation, result, refusals, dos_path);
  return result;
}

void check_saved_text(const char* what, const char* loaded, const char* reloaded) {
  // Without a CR this is the whole length. "AB\rC" gives 2, so the reloaded value must be "AB";
  // the length test is needed because strncmp over 2 characters would also accept "ABX".
  std::size_t kept = std::strcspn(loaded, "\r");
  FUZZ_CHECK(std::strlen(reloaded) == kept && std::strncmp(loaded, reloaded, kept) == 0,
             "%s loaded as \"%s\", saved and loaded again as \"%s\"", what, loaded, reloaded);
}
