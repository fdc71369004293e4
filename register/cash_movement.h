// "Ein-/Auszahlung" of RUMO's main menu (the legal mode on): a movement of cash into or out of
// the drawer (Anfangsbestand, Einlage, Entnahme, Geldtransit, Einzahlung, Auszahlung) with its
// amount and text, recorded under the till's next number and printed as a receipt of its kind.
#pragma once

#include "fiscal/fiscal_records.h"

namespace kasse::rumo {

// The kind preselected in its menu, 1 to 6; it survives every call (RUMO's start sets it to 1).
extern int movement_menu_entry;

// The kind menu, then amount, text and the confirmation, until ESC leaves the kind menu.
void cash_movement(const char* title);

// The name of a cash movement's kind as the till shows and prints it.
const char* movement_name(fiscal::Kind kind);

}  // namespace kasse::rumo
