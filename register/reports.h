// RUMO's main-menu function "Werte ausgeben": the receipts of a day file one by one, or the
// totals of the whole day, on the screen or the printer.
#pragma once

namespace kasse::rumo {

// The report last chosen, 1 or 2, preselected the next time the menu is shown.
extern int report_menu_entry;

// Called by the main menu with its entry text without the key character ("Werte ausgeben");
// returns when the user leaves its menu with Esc.
void report_menu(const char* title);

}  // namespace kasse::rumo
