#include "config/rate_records.h"

#include "config/rate_history.h"
#include "config/shop_settings.h"

namespace kasse::config {

// The change goes into the history first, so that MWST.SYS never shows rates it lacks.
Status save_vat_table() { return replace_vat_table(record_vat_table_change); }

Status create_vat_table() { return create_vat_table_of(created_vat_rates); }

Status create_vat_table_of(const VatTable& rates) {
  if (Status result = create_vat_table_file(rates); !result.ok()) return result;
  // A table made anew after the file was lost: its rates hold from now on.
  return record_created_rates(rates);
}

Status create_shop_settings(int decimal_places) {
  if (Status result = create_shop_settings_file(decimal_places); !result.ok()) return result;
  // Quantity decimals made anew after the file was lost hold from now on.
  return record_created_decimals(decimal_places);
}

}  // namespace kasse::config
