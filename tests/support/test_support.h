// Shared test helpers: a scratch shop directory, file bytes, readable screen rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/status.h"
#include "tests/support/file_faults.h"
#include "tests/support/status_compare.h"

namespace kasse {
// A failed comparison of a Status prints its code and text.
void PrintTo(const Status& status, std::ostream* out);
}  // namespace kasse

namespace kasse::testing {

// Runs each test in a fresh empty directory (the shop's installation directory, drive C:) and
// returns to the previous one afterwards; a plan of the file layer's seam ends with the test.
class ShopDirectory : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string root;  // host path of the directory

 private:
  std::string previous_;
  ScopedFileFaults file_faults_;
};

// Whole host files, byte for byte.
std::string read_host_file(const std::string& path);
void write_host_file(const std::string& path, const std::string& content);
bool host_file_exists(const std::string& path);

// Bytes from a list of values: bytes({0x48, 0, 'A'}).
std::string bytes(std::initializer_list<int> values);
// Little-endian 16- and 32-bit values.
std::string le16(int value);
std::string le32(std::int64_t value);

// Readable bytes for failure messages: printable ASCII as is, the rest as \xNN.
std::string escaped(const std::string& data);

// The clock's permission to be set and the system's own timekeeping as a test wants them (the
// host is never asked whether a time service runs); both back to off and the host's answer at
// the end of the scope.
class ClockSettingSeam {
 public:
  ClockSettingSeam(bool permitted, bool keeps_time);
  ~ClockSettingSeam();
  ClockSettingSeam(const ClockSettingSeam&) = delete;
  ClockSettingSeam& operator=(const ClockSettingSeam&) = delete;
  void system_keeps_time(bool keeps);
};

}  // namespace kasse::testing
