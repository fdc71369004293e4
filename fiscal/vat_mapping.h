// Whether the DSFinV-K VAT key that FISKAL.SYS gives a register key fits the rate MWST.SYS gives
// it: the general rate is 19 % (16 % in the second half of 2020), the reduced rate 7 % (5 %),
// the average rates of § 24 UStG are rates above 0, not taxable, tax-free and § 12 (3) are 0 %;
// "nicht ermittelbar" fits any rate.
#pragma once

#include <cstdint>

#include "config/vat_table.h"
#include "fiscal/fiscal_settings.h"

namespace kasse::fiscal {

bool vat_key_fits(DsfinvkVatKey key, std::int16_t rate);

// The first register key (0 to 9) whose DSFinV-K key does not fit its rate, or -1.
int first_unfitting_vat_key(const FiscalSettings& settings, const config::VatTable& rates);

// The warning for that key, e.g. "MWST-Schlüssel 1 (14,00 %) passt nicht zu DSFinV-K-Schlüssel 1"
// (CP437, at most a message line).
void unfitting_vat_key_text(const FiscalSettings& settings, const config::VatTable& rates, int key,
                            char* text, int size);

}  // namespace kasse::fiscal
