// VONRUMO, the data transfer: the day files into the journal database, the journal's totals of
// a date range, its positions as a CSV file, and the check of the journal. On the screen from
// the launcher's entry "3  Daten übertragen", handing back to BELVIN.EXE when left; without a
// screen as VONRUMO.EXE /A (transfer) and VONRUMO.EXE /P (check) for a scheduler. In the legal
// mode also the signing device (TSE): its export and the check of a receipt.
#pragma once

#include "platform/status.h"

namespace kasse::vonrumo {

// The main-menu entry shown preselected, 1 to 5 (6 in the legal mode).
extern int vonrumo_menu_entry;

// The program: no argument the screen, "/A" the batch transfer, "/P" the check (the others as
// transfer/batch.h says). Returns the
// exit status (the screen returns only when the launcher could not be started).
[[nodiscard]] int vonrumo_main(int argc, const char* const* argv);

// The main routine on the running backend: start-up, main menu, hand-over to BELVIN.EXE.
void run_vonrumo();

// Loads PARAM.SYS, BELVIN.SYS, MWST.SYS, DRUCK.SYS and VONRUMO.SYS; `retry` asks on the screen
// with each failure (ask_retry), otherwise the first failure ends it. Ok, or the failure (code
// 27 without a text when the user gave up on the screen).
Status load_transfer_configuration(bool retry);

}  // namespace kasse::vonrumo
