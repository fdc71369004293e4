// The DSFinV-K VAT key of each register key against its rate in MWST.SYS.
#include "fiscal/vat_mapping.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

using namespace kasse;
using namespace kasse::fiscal;
using kasse::platform::operator""_cp;

namespace {

// Rates are hundredths of a percent, so 1070 is 10,70 %. The cases pair keys with rates on both
// sides: general takes 1900 and 1600 but not 1400, while not_determined takes 1400 and 0 alike.
TEST(VatMapping, EachKeyFitsItsRates) {
  struct Case {
    DsfinvkVatKey key;
    std::int16_t rate;
    bool fits;
  } cases[] = {
      {DsfinvkVatKey::general, 1900, true},        {DsfinvkVatKey::general, 1600, true},
      {DsfinvkVatKey::general, 1400, false},       {DsfinvkVatKey::general, 700, false},
      {DsfinvkVatKey::reduced, 700, true},         {DsfinvkVatKey::reduced, 500, true},
      {DsfinvkVatKey::reduced, 1900, false},       {DsfinvkVatKey::average_10_7, 1070, true},
      {DsfinvkVatKey::average_5_5, 0, false},      {DsfinvkVatKey::not_taxable, 0, true},
      {DsfinvkVatKey::tax_free, 700, false},       {DsfinvkVatKey::zero_rate, 0, true},
      {DsfinvkVatKey::not_determined, 1400, true}, {DsfinvkVatKey::not_determined, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vat_key_fits(c.key, c.rate), c.fits) << static_cast<int>(c.key) << " at " << c.rate;
}

TEST(VatMapping, TheFirstUnfittingKeyIsNamed) {
  FiscalSettings settings = default_fiscal_settings();
  // The index is the register key: key 1 has 1900 and key 2 has 700. These fit the default
  // settings, as do the zeros of the other keys, and -1 says that no key is out of place.
  config::VatTable rates{{0, 1900, 700, 0, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(first_unfitting_vat_key(settings, rates), -1);
  // The table as the base files make it: 14 % is no general rate of today.
  EXPECT_EQ(first_unfitting_vat_key(settings, config::created_vat_rates), 1);
  // Key 1 keeps its 1900 and fits; of the two keys changed here the lower one must be reported.
  rates.rates[2] = 1900;
  rates.rates[3] = 1900;
  EXPECT_EQ(first_unfitting_vat_key(settings, rates), 2);
  char text[80];
  // The rate 1900 is written as 19,00 with a decimal comma.
  unfitting_vat_key_text(settings, rates, 2, text, sizeof text);
  EXPECT_EQ(std::string(text), "MWST-Schlüssel 2 (19,00 %) passt nicht zu DSFinV-K-Schlüssel 2"_cp);
}

}  // namespace
