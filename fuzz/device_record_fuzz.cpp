// DRUCK.SYS as RUMO and BELVINAN load it: taken when it holds the 64-byte record (a longer file
// gives its first 64 bytes), refused when it is shorter; a load selects the screen.
#include <cstring>

#include "config/device_record.h"
#include "fuzz/fuzz_shop.h"
#include "platform/codec.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using kasse::Status;

namespace {
constexpr const char* device_path = "C:/DATEN/DRUCK.SYS";

// A character set other than Epson's is loaded as IBM's.
std::int16_t loaded_character_set(std::uint16_t stored) {
  return static_cast<std::int16_t>(stored) == charset_epson ? charset_epson : charset_ibm;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzShopVisit visit;
  Status result = load_input(device_path, data, size, load_device_record, "load_device_record",
                             {error_read});
  FUZZ_CHECK((result == 0) == (size >= device_record_size), "DRUCK.SYS of %zu bytes gave %d", size,
             result.code());
  if (result != 0) return 0;
  FUZZ_CHECK(printer_record.lines_per_page == get_le16(data) &&
                 printer_record.character_set == loaded_character_set(get_le16(data + 56)) &&
                 printer_record.end_of_sheet == get_le16(data + 62) &&
                 std::memcmp(printer_record.control, data + 6, sizeof printer_record.control) == 0,
             "DRUCK.SYS loaded with other values than its bytes");
  FUZZ_CHECK(current_stream == OutputStream::screen &&
                 std::memcmp(&current_record, &screen_record, sizeof current_record) == 0,
             "loading DRUCK.SYS did not select the screen");
  return 0;
}
