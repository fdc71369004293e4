// The utilities that change how a sale runs, in BELVIN.SYS: the sale sequence and the quantity
// presets. Both read the file again first and write it at once, and the sale follows the
// settings that they leave in memory from its next position on.
#pragma once

namespace kasse::rumo {

// "Ablauf ändern": the discount, payment-kind, receipt-text and payment questions and the
// preselected closing entry, from row 3.
void edit_sale_sequence();

// "Menge vorbesetzen": the general preset and each coded preset with its code, from row 3, in
// the text form of the quantity decimal places.
void edit_quantity_presets();

}  // namespace kasse::rumo
