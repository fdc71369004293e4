// MWST.SYS as RUMO and BELVINAN load it: taken when it holds the ten rates (a longer file gives
// its first 20 bytes), refused when it is shorter or a rate of keys 1 to 9 lies outside 0 to
// 99.99 %.
#include <cstring>

#include "config/vat_table.h"
#include "fuzz/fuzz_shop.h"
#include "platform/codec.h"
#include "platform/cp437.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using kasse::Status;

namespace {
constexpr const char* vat_path = "C:/DATEN/MWST.SYS";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzShopVisit visit;
  write_shop_file(vat_path, data, size);
  Status result = load_vat_table();
  // A short file is a file error; a rate outside the range names the file and its key.
  const char* text = result.text().c_str();
  FUZZ_CHECK(result == 0 || result == error_read, "load_vat_table returned %d", result.code());
  FUZZ_CHECK(result == 0 || (std::strstr(text, vat_path) != nullptr &&
                             (std::strstr(text, error_texts[error_read]) != nullptr ||
                              std::strstr(text, "Schlüssel"_cp) != nullptr)),
             "load_vat_table refused with \"%s\"", text);
  // Taken when it holds ten rates and those of keys 1 to 9 are rates the editor gives.
  bool valid = size >= vat_table_size;
  for (int k = 1; valid && k < vat_key_count; ++k) {
    int rate = get_le16(data + 2 * k);
    valid = rate >= 0 && rate <= max_vat_rate;
  }
  FUZZ_CHECK((result == 0) == valid, "MWST.SYS of %zu bytes gave %d", size, result.code());
  if (result != 0) return 0;
  for (int k = 0; k < vat_key_count; ++k)
    FUZZ_CHECK(vat_table.rates[k] == get_le16(data + 2 * k), "rate %d loaded as %d", k,
               vat_table.rates[k]);
  return 0;
}
