// FISKAL.SYS as BELVINAN and the programs load it, then saved as the fiscal form saves it and
// loaded again: a file is either taken with values that pass the settings' check, or refused
// with its path and line; the saved file loads with the same values.
#include <cstring>
#include <string>

#include "fiscal/fiscal_settings.h"
#include "fuzz/fuzz_shop.h"
#include "toolkit/messages.h"

using namespace kasse::toolkit;
using namespace kasse::fiscal;
using kasse::Status;

namespace {

constexpr const char* settings_path = "C:/DATEN/FISKAL.SYS";

// The search covers width + 1 bytes, so a value of exactly width characters passes with its
// terminator in the last byte. It comes before strchr because that call needs a terminator to stop
// at.
void check_width(const char* what, const char* value, int width) {
  FUZZ_CHECK(std::memchr(value, 0, static_cast<std::size_t>(width) + 1) &&
                 !std::strchr(value, '\n'),
             "%s loaded longer than %d characters or with a line end", what, width);
}

// The VAT keys are compared as raw bytes over the whole array, the texts just up to their
// terminators, so leftover bytes behind a shorter text do not count as a change.
void check_same(const FiscalSettings& a, const FiscalSettings& b) {
  FUZZ_CHECK(a.legal_mode == b.legal_mode && a.receipt_exempt == b.receipt_exempt &&
                 std::memcmp(a.vat_keys, b.vat_keys, sizeof a.vat_keys) == 0,
             "the switch, the exemption or a VAT key changed by saving and loading again");
  // Both lists must name the fields in the same order, and the 6 in the loop is their length; a
  // text added here needs all three changed.
  const char* texts_a[] = {a.shop_name, a.street, a.postcode, a.town, a.tax_number, a.till_serial};
  const char* texts_b[] = {b.shop_name, b.street, b.postcode, b.town, b.tax_number, b.till_serial};
  for (int i = 0; i < 6; ++i)
    FUZZ_CHECK(std::strcmp(texts_a[i], texts_b[i]) == 0, "\"%s\" saved and loaded as \"%s\"",
               texts_a[i], texts_b[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzShopVisit visit;
  write_shop_file(settings_path, data, size);
  Status result = load_fiscal_settings();
  if (!result.ok()) {
    // rfind from position 0 can match at the start alone, so the message has to begin with the
    // path, not merely contain it.
    FUZZ_CHECK(result.code() == error_read && result.text().rfind(settings_path, 0) == 0 &&
                   result.text().find(", Zeile ") != std::string::npos,
               "load_fiscal_settings refused with %d: %s", result.code(), result.text().c_str());
    FUZZ_CHECK(!legal_mode_on(), "a refused file left the legal mode on");
    return 0;
  }
  // A copy, because the second load writes into the same global that the first one filled.
  const FiscalSettings loaded = fiscal_settings;
  check_width("shop name", loaded.shop_name, shop_name_width);
  check_width("street", loaded.street, street_width);
  check_width("postcode", loaded.postcode, postcode_width);
  check_width("town", loaded.town, town_width);
  check_width("tax number", loaded.tax_number, tax_number_width);
  check_width("serial number", loaded.till_serial, till_serial_width);
  FUZZ_CHECK(check_fiscal_settings(loaded).ok(), "a file taken that its own check refuses");

  result = save_fiscal_settings();
  check_result("save_fiscal_settings", result, {}, settings_path);
  std::string saved = read_shop_file(settings_path);
  // The defaults wipe the first load's values; otherwise a field that the second load skipped
  // would keep its old value and pass check_same unnoticed.
  fiscal_settings = default_fiscal_settings();
  result = load_fiscal_settings();
  check_result("load_fiscal_settings after saving", result, {}, settings_path);
  FUZZ_CHECK(read_shop_file(settings_path) == saved, "a file just saved changed when loaded");
  check_same(loaded, fiscal_settings);
  return 0;
}
