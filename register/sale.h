// RUMO's main-menu function: the sale (positions, totals, payment, booking).
#pragma once

// Called by the main menu with its entry text without the key character ("Barverkauf"); returns when
// the user leaves it.
void run_sale(const char* title);
