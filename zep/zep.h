// ZEP, the stock program: goods in, the sales of the journal taken into stock, hand-booked
// movements, the stock list, the reorder proposal, an article's stock card, its stock data and
// the check of every extension against the movements. On the screen from the launcher's entry
// "2  Lagerverwaltung", handing back to BELVIN.EXE when left; without a screen as ZEP.EXE /V,
// the take-over of the sales for the night run after VONRUMO.EXE /A.
#pragma once

#include "platform/status.h"

namespace kasse::zep {

// The program: no argument the screen, "/V" the take-over without one. Returns the exit status.
[[nodiscard]] int zep_main(int argc, const char* const* argv);

// The main routine on the running backend: start-up, main menu, hand-over to BELVIN.EXE.
void run_zep();

// Loads PARAM.SYS, BELVIN.SYS, DRUCK.SYS and VONRUMO.SYS; `retry` asks on the screen with each
// failure, otherwise the first failure ends it.
[[nodiscard]] Status load_stock_configuration(bool retry);

// "/V": the sales of the journal taken into stock; one summary line on standard output. Exit
// status 0 done, 1 positions without article kept for later, 2 the journal or an article file
// failed, 3 a configuration file or the journal cannot be opened.
[[nodiscard]] int run_batch_take_over();

}  // namespace kasse::zep
