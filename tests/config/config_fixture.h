// A shop directory with its data directory DATEN, the toolkit started and the configuration
// records in their start state.
#pragma once

#include <cstring>
#include <string>

#include "config/configuration.h"
#include "platform/files.h"
#include "tests/support/headless.h"
#include "tests/support/test_support.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

class ConfigTest : public kasse::testing::ShopDirectory {
 protected:
  void SetUp() override {
    kasse::testing::ShopDirectory::SetUp();
    kasse::testing::headless_start();
    kasse::toolkit::start_toolkit();
    kasse::config::reset_configuration();
    ASSERT_TRUE(kasse::platform::dos_make_directory("C:/DATEN"));
    std::strcpy(kasse::config::path_settings.data_directory, "C:/DATEN/");
  }
  std::string data(const char* name) const { return root + "/DATEN/" + name; }
};

// Text lines joined with CR LF after each.
inline std::string crlf_lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\r\n";
  return out;
}
