// RUMO, the cash register: start-up, the main menu "Programmwahl" and the hand-over to the
// launcher.
#pragma once

namespace kasse::rumo {

// The main-menu entry shown preselected, 1 to 5 (7 in the legal mode); it survives every
// function call.
extern int main_menu_entry;

// The main routine on the running backend: start-up, main menu, end sequence (exec of
// BELVIN.EXE, or the reminder when that fails). Returns only when the launcher was not started.
void run_rumo();

}  // namespace kasse::rumo
