// TSE.SYS: which back end signs, and where it keeps its state.
#include "tse/backend_setting.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error_table.h"
#include "platform/files.h"
#include "tests/support/test_support.h"

using namespace kasse;
using namespace kasse::tse;
using namespace kasse::testing;

namespace {

// Writes TSE.SYS by hand and checks how it becomes a device. The first line names the back end and
// the second its directory; read_backend_setting turns them into a setting, which open_device
// turns into a Device. A missing file and an unusable one give different codes, and the refusal
// names the file.
class BackendSettingTest : public ShopDirectory {};

TEST_F(BackendSettingTest, TheSimulatorOfItsDirectory) {
  ASSERT_TRUE(platform::dos_make_directory("C:/DATEN"));
  write_host_file(root + "/DATEN/TSE.SYS", "SIM\r\nC:/DATEN/TSE/\r\n");
  Result<BackendSetting> setting = read_backend_setting("C:/DATEN/");
  ASSERT_TRUE(setting.ok()) << setting.status().text();
  EXPECT_EQ(setting.value().backend, "SIM");
  EXPECT_EQ(setting.value().place, "C:/DATEN/TSE/");
  Result<std::unique_ptr<Device>> device = open_device(setting.value());
  ASSERT_TRUE(device.ok()) << device.status().text();
  Result<DeviceStatus> status = device.value()->status(1000);
  ASSERT_TRUE(status.ok());
  EXPECT_FALSE(status.value().certified);
  EXPECT_TRUE(host_file_exists(root + "/DATEN/TSE/ZUSTAND.DAT"));
}

TEST_F(BackendSettingTest, SettingsThatNameNoDeviceAreRefused) {
  ASSERT_TRUE(platform::dos_make_directory("C:/DATEN"));
  // Nothing has been written yet, so this must run before the loop creates the file.
  EXPECT_EQ(read_backend_setting("C:/DATEN").status().code(), platform::error_missing);
  // In order: an empty file, no second line, an empty second line, an unknown back end, a control
  // character in the path.
  const char* contents[] = {"", "SIM\r\n", "SIM\r\n\r\n", "CLOUD\r\nC:/DATEN/TSE/\r\n",
                            "SIM\r\nC:/\x01/\r\n"};
  for (const char* content : contents) {
    write_host_file(root + "/DATEN/TSE.SYS", content);
    Result<BackendSetting> setting = read_backend_setting("C:/DATEN");
    EXPECT_EQ(setting.status().code(), error_refused) << escaped(content);
    EXPECT_NE(setting.status().text().find("TSE.SYS"), std::string::npos);
  }
  EXPECT_FALSE(open_device({"CLOUD", "C:/X/"}).ok());
}

}  // namespace
