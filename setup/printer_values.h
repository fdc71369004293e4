// The receipt format of BELVIN.SYS and the printer record DRUCK.SYS: page and margin values,
// the nine control sequences and the character set of the printer.
#pragma once

namespace kasse::belvinan {

// Fixed format (lines per receipt page) or variable format (blank lines after a receipt);
// rows row to row + 5.
void edit_receipt_format(int row, int column);
// Rows 3 to 20.
void edit_printer_values();

}  // namespace kasse::belvinan
