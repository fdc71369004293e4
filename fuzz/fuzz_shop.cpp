#include "fuzz/fuzz_shop.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/configuration.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tests/support/test_support.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

namespace {

std::string shop_root;

void remove_shop() {
  if (shop_root.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(shop_root, ignored);
}

}  // namespace

void fuzz_failure(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::fputs("fuzz check failed: ", stderr);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  va_end(arguments);
  std::abort();
}

void start_fuzz_shop() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kasse-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) fuzz_failure("cannot create %s", pattern.c_str());
  shop_root = pattern;
  std::atexit(remove_shop);
  if (chdir(shop_root.c_str()) != 0) fuzz_failure("cannot enter %s", shop_root.c_str());
  if (!dos_make_directory("C:/DATEN")) fuzz_failure("cannot create C:/DATEN");
}

void reset_fuzz_shop() {
  headless_start();
  start_toolkit();
  reset_configuration();
  std::strcpy(path_settings.data_directory, "C:/DATEN/");
}

void write_shop_file(const char* dos_path, const std::uint8_t* data, std::size_t size) {
  write_host_file(host_path(dos_path), std::string(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(dos_file_size(dos_path) == static_cast<long>(size), "cannot write %s", dos_path);
}

void check_result(const char* operation, int result, std::initializer_list<int> refusals,
                  const char* name) {
  FUZZ_CHECK(result == error_number, "%s returned %d with error_number %d", operation, result,
             error_number);
  if (result == 0) return;
  bool known = false;
  for (int refusal : refusals) known = known || result == refusal;
  FUZZ_CHECK(known, "%s refused with the unexpected error %d: %s", operation, result,
             message_buffer);
  FUZZ_CHECK(std::strstr(message_buffer, error_texts[result]) != nullptr &&
                 std::strstr(message_buffer, name) != nullptr,
             "%s refused with %d, but the message is \"%s\"", operation, result, message_buffer);
}

void check_saved_text(const char* what, const char* loaded, const char* reloaded) {
  std::size_t kept = std::strcspn(loaded, "\r");
  FUZZ_CHECK(std::strlen(reloaded) == kept && std::strncmp(loaded, reloaded, kept) == 0,
             "%s loaded as \"%s\", saved and loaded again as \"%s\"", what, loaded, reloaded);
}
