// The legal mode's settings FISKAL.SYS (fiscal/fiscal_settings.h): the switch, the shop's name
// and address as printed, the tax number, the till's serial number, the DSFinV-K VAT key of each
// of the register's ten VAT keys and the exemption from the receipt duty.
#pragma once

namespace kasse::belvinan {

// Rows 3 to 21; without the file the form shows the defaults (mode off), and saving makes it.
void edit_fiscal_data();

}  // namespace kasse::belvinan
