// BELVIN.SYS as RUMO and BELVINAN load it (a file of an older release is repaired by saving it in
// the full format), then saved as the editors and RUMO's utilities save it and loaded again: the
// saved file must load complete, unchanged, with the same values.
#include <cstring>
#include <string>

#include "config/path_settings.h"
#include "config/setting_line.h"
#include "config/shop_settings.h"
#include "fuzz/fuzz_shop.h"
#include "platform/files.h"
#include "toolkit/messages.h"

using namespace kasse::toolkit;
using namespace kasse::config;
using kasse::Status;

namespace {

constexpr const char* settings_path = "C:/DATEN/BELVIN.SYS";

// Looks for the terminator within width + 1 bytes, so a text that fills its field passes and one
// without a terminator fails before strchr could run past the field.
void check_width(const char* what, const char* value, int width) {
  FUZZ_CHECK(std::memchr(value, 0, static_cast<std::size_t>(width) + 1) &&
                 !std::strchr(value, '\n'),
             "%s loaded longer than %d characters or with a line end", what, width);
}

void check_widths(const ShopSettings& s) {
  check_width("currency", s.currency, currency_width);
  for (const auto& line : s.address) check_width("address line", line, address_width);
  for (const auto& text : s.texts) check_width("receipt text", text, receipt_text_width);
  check_width("sale sequence", s.sale_sequence, sale_sequence_width);
  // Slot 0 holds the number of coded presets in its code field, so that field is checked against a
  // width of its own, and before it is parsed as a number.
  check_width("number of coded presets", s.presets[0].code, preset_count_width);
  FUZZ_CHECK(parse_setting_number(s.presets[0].code) <= max_coded_presets,
             "%s coded presets loaded into %d slots", s.presets[0].code, max_coded_presets);
  for (const PresetSlot& slot : s.presets) {
    check_width("preset", slot.preset, preset_width);
    // Slot 0 is told apart by its address, which is why the loop takes the slots by reference; a
    // copy would never match.
    if (&slot != &s.presets[0]) check_width("preset code", slot.code, preset_code_width);
  }
}

void check_saved(const ShopSettings& a, const ShopSettings& b) {
  check_saved_text("currency", a.currency, b.currency);
  FUZZ_CHECK(a.decimal_places == b.decimal_places && a.receipt_format == b.receipt_format,
             "decimals %d and receipt format %d saved and loaded again as %d and %d",
             a.decimal_places, a.receipt_format, b.decimal_places, b.receipt_format);
  for (int i = 0; i < address_line_count; ++i)
    check_saved_text("address line", a.address[i], b.address[i]);
  for (int i = 0; i < receipt_text_count; ++i)
    check_saved_text("receipt text", a.texts[i], b.texts[i]);
  // The save cuts the sequence at a carriage return, the load completes it from the default.
  char expected[sale_sequence_width + 1];
  // For a loaded "31\r2", kept is 2: expected takes "31" from the loaded value and the default's
  // characters from index 2 on. A sequence of full width without a CR gives kept equal to the
  // width, and the second copy moves nothing. check_widths has already ensured that kept does not
  // exceed the width, so both copies fit.
  std::size_t kept = std::strcspn(a.sale_sequence, "\r");
  std::memcpy(expected, a.sale_sequence, kept);
  std::memcpy(expected + kept, default_sale_sequence + kept, sale_sequence_width - kept);
  expected[sale_sequence_width] = '\0';
  FUZZ_CHECK(std::strcmp(expected, b.sale_sequence) == 0,
             "sale sequence loaded as \"%s\", saved and loaded again as \"%s\"", a.sale_sequence,
             b.sale_sequence);
  // Slot 0 is included, so the number of coded presets is compared here too, as text.
  for (int i = 0; i < preset_slot_count; ++i) {
    check_saved_text("preset code", a.presets[i].code, b.presets[i].code);
    check_saved_text("preset", a.presets[i].preset, b.presets[i].preset);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzShopVisit visit;
  Status result = load_input(settings_path, data, size, load_shop_settings, "load_shop_settings",
                             {error_read});
  if (result != 0) return 0;
  // Must come before check_saved, which reads the loaded fields as terminated strings.
  check_widths(shop_settings);

  const ShopSettings loaded = shop_settings;
  result = save_shop_settings();
  check_result("save_shop_settings", result, {}, settings_path);
  std::string saved = read_shop_file(settings_path);
  // Cleared so that a value missing from the saved file cannot survive from the first load and
  // compare as equal.
  shop_settings = ShopSettings{};
  result = load_shop_settings();
  check_result("load_shop_settings after saving", result, {}, settings_path);
  // Loading can itself save the file, so the bytes are compared as well as the values: a rewrite
  // that changed the file would not show in check_saved if the values stayed the same.
  FUZZ_CHECK(read_shop_file(settings_path) == saved,
             "a file just saved was rewritten when it was loaded again");
  check_saved(loaded, shop_settings);
  return 0;
}
