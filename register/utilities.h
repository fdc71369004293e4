// RUMO's main-menu function: the utilities.
#pragma once

// Called by the main menu with its entry text without the key character ("Dienstprogramme"); returns when
// the user leaves it.
void run_utilities(const char* title);
