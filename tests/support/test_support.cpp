/*
 * Gives tests a scratch working directory, raw host files, byte strings and control over setting
 * the clock. The fixture moves the whole process into its directory, so TearDown has to bring it
 * back before the next test.
 */
#include "tests/support/test_support.h"

#include "platform/clock.h"
#include "platform/cp437.h"
#include "tests/support/file_faults.h"
#include "tests/support/intercepts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kasse::testing {

using namespace platform;

void ShopDirectory::SetUp() {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  previous_ = here;
  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char pattern[] = "/tmp/kasse-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root = pattern;
  ASSERT_EQ(chdir(root.c_str()), 0);
}

void ShopDirectory::TearDown() {
  // Leaves the directory before removing it; if that fails, the removal still runs.
  if (chdir(previous_.c_str()) != 0) std::perror("chdir");
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

std::string read_host_file(const std::string& path) {
  // A file that can't be opened reads as "", just like an empty one.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_host_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool host_file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Low byte first: 0x1234 gives 34 12, and -1 gives FF FF.
std::string le16(int value) { return bytes({value & 0xFF, (value >> 8) & 0xFF}); }

std::string le32(std::int64_t value) {
  return bytes({static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 24) & 0xFF)});
}

std::string escaped(const std::string& data) {
  std::string out;
  char hex[8];
  for (unsigned char ch : data) {
    // A backslash is escaped too, as \x5C, so it can't be taken for the start of an escape.
    if (ch >= 32 && ch < 127 && ch != '\\') {
      out += static_cast<char>(ch);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      out += hex;
    }
  }
  return out;
}

namespace {
// The probe is a plain function pointer and can't carry an object, so the answer lives here and
// overlapping seams share it.
bool seam_keeps_time = false;
bool seam_probe() { return seam_keeps_time; }
}  // namespace

ClockSettingSeam::ClockSettingSeam(bool permitted, bool keeps_time) {
  seam_keeps_time = keeps_time;
  clock_sync_intercept(seam_probe);
  clock_permit_setting(permitted);
}

ClockSettingSeam::~ClockSettingSeam() {
  clock_permit_setting(false);
  clock_sync_intercept(nullptr);
}

void ClockSettingSeam::system_keeps_time(bool keeps) { seam_keeps_time = keeps; }

}  // namespace kasse::testing

namespace kasse {
void PrintTo(const Status& status, std::ostream* out) {
  *out << "Status " << status.code();
  if (!status.text().empty()) *out << " \"" << platform::cp437_to_utf8(status.text()) << '"';
}
}  // namespace kasse
