// The saves and creations of the files whose values MWST.HIS follows (config/rate_history.h):
// each writes its file and keeps the history of its values, so that the data transfer books a
// receipt with the values in force when it was sold.
#pragma once

#include "config/vat_table.h"
#include "platform/status.h"

namespace kasse::config {

// Ok; 19 cannot be opened for writing; 11 writing or replacing failed (old file kept). A change
// of the rates is first recorded in MWST.HIS: 11 or 12 (a damaged history, named in the
// message) then leave MWST.SYS as it was.
Status save_vat_table();
// Ok; 13 already there (left unchanged); 19 cannot be created; 11. Rates 0, 1400, 700, 0 ...
// A table made anew whose rates differ from the last ones of MWST.HIS is recorded there (11, 12
// or 22 when that fails; MWST.SYS is made then).
Status create_vat_table();
// The same with the rates of `rates`: a shop whose first table has other rates never had the
// default ones (no change is recorded when there is no history yet).
Status create_vat_table_of(const VatTable& rates);
// BELVIN.SYS made anew with the given quantity decimals (config/shop_settings.h); decimals that
// differ from the last ones of MWST.HIS are recorded there (11, 12 or 22 when that fails; the
// file is made).
Status create_shop_settings(int decimal_places);

}  // namespace kasse::config
