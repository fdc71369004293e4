// RUMO's main-menu function: the output of receipts and day values.
#pragma once

// Called by the main menu with its entry text without the key character ("Werte ausgeben"); returns when
// the user leaves it.
void output_values(const char* title);
