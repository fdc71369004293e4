// The warning before a change that belongs at a Kassenabschluss (the VAT table, the fiscal data,
// an article's price or VAT key): the receipts since the last closing were taxed and priced as
// things stood, and a change now would run through the middle of the next closing.
#pragma once

#include "config/vat_table.h"
#include "fiscal/fiscal_settings.h"

namespace kasse::fiscal {

// In the legal mode, when FISKAL.DAT holds receipts booked since the last closing (or cannot be
// read, which is shown): "Seit dem letzten Kassenabschluss sind Bons gebucht" and "Trotzdem
// speichern ?" on `row` (Nein preselected). True to go on: "Ja", no such receipts, or the mode
// off (nothing read, nothing shown).
[[nodiscard]] bool confirm_change_since_closing(int row);

// With the mode on in `settings`: when a register key's DSFinV-K VAT key does not fit its rate
// in `rates` (fiscal/vat_mapping.h), the first such key is shown and "Trotzdem speichern ?"
// asked on `row` (Nein preselected). True to go on: "Ja", every key fitting, or the mode off.
[[nodiscard]] bool confirm_vat_mapping(const FiscalSettings& settings,
                                       const config::VatTable& rates, int row);

}  // namespace kasse::fiscal
