// The VAT-rate table MWST.SYS: the rates of keys 1 to 9 (key 0 means no VAT and stays 0).
#pragma once

namespace kasse::belvinan {

// Rows 3 to 17.
void edit_vat_rates();

}  // namespace kasse::belvinan
