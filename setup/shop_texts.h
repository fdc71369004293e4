// The editors of the text values of BELVIN.SYS: the three address lines printed at the head of
// every receipt, the five receipt texts, and the currency printed with amounts. Each loads the
// shop settings when it opens and writes the whole file only after "Speichern".
#pragma once

namespace kasse::belvinan {

// Rows row to row + 8 (the save line on row + 8).
void edit_address_lines(int row, int column);
// Rows row to row + 12 (the save line on row + 12).
void edit_receipt_texts(int row, int column);
// Rows row to row + 3.
void edit_currency(int row, int column);

}  // namespace kasse::belvinan
