/*
 * Tests each register key's fiscal VAT key against its rate, given in whole hundredths of a
 * percent; the search finds the lowest mismatching key, and the text function words the warning
 * for it.
 */
#include "fiscal/vat_mapping.h"

#include <cstdio>

#include "platform/cp437.h"

namespace kasse::fiscal {

using platform::operator""_cp;

bool vat_key_fits(DsfinvkVatKey key, std::int16_t rate) {
  switch (key) {
    case DsfinvkVatKey::general: return rate == 1900 || rate == 1600;
    case DsfinvkVatKey::reduced: return rate == 700 || rate == 500;
    case DsfinvkVatKey::average_10_7:
    case DsfinvkVatKey::average_5_5: return rate > 0;
    case DsfinvkVatKey::not_taxable:
    case DsfinvkVatKey::tax_free:
    case DsfinvkVatKey::zero_rate: return rate == 0;
    case DsfinvkVatKey::not_determined: return true;
  }
  // Reached only by a value that is no enumerator, such as 0 or 9, which then fits no rate.
  return false;
}

int first_unfitting_vat_key(const FiscalSettings& settings, const config::VatTable& rates) {
  for (int key = 0; key < register_vat_key_count; ++key)
    if (!vat_key_fits(settings.vat_keys[key], rates.rates[key])) return key;
  return -1;
}

void unfitting_vat_key_text(const FiscalSettings& settings, const config::VatTable& rates, int key,
                            char* text, int size) {
  const int rate = rates.rates[key];
  // A rate of 1050 prints as 10,50: the quotient, then the remainder padded to two digits.
  std::snprintf(text, static_cast<std::size_t>(size), "%s %d (%d,%02d %%) passt nicht zu %s %d",
                "MWST-Schlüssel"_cp, key, rate / 100, rate % 100, "DSFinV-K-Schlüssel"_cp,
                static_cast<int>(settings.vat_keys[key]));
}

}  // namespace kasse::fiscal
