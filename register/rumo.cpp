/*
 * Runs the register from start-up to the hand-over to the launcher. Once the configuration is
 * loaded and the till records are open, a loop shows the main menu, starts the chosen function and
 * shows the menu again when it returns. The legal mode selects one of two entry lists; the menu,
 * the function titles and the dispatch each ask for it, so their numbering must agree.
 */
#include "register/rumo.h"

#include "config/configuration.h"
#include "fiscal/fiscal_settings.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/process.h"
#include "platform/video.h"
#include "register/business_date.h"
#include "register/cash_movement.h"
#include "register/fiscal_till.h"
#include "register/maintenance.h"
#include "register/reports.h"
#include "register/sale.h"
#include "register/startup.h"
#include "register/till_closing.h"
#include "register/utilities.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace kasse::rumo {

using namespace platform;
using namespace toolkit;
using namespace config;

int main_menu_entry = 1;

namespace {

constexpr int main_menu_count = 5;
// Positions in both lists below, so the first four entries must keep the same order in each.
constexpr int entry_sale = 1, entry_output = 2, entry_articles = 3, entry_utilities = 4;
const char* const main_menu_entries[main_menu_count] = {
    "1  Barverkauf",      "2  Werte ausgeben", "3  Artikel eingeben, ändern, löschen"_cp,
    "4  Dienstprogramme", "E  Ende",
};
// In the legal mode the cash movements and the closing stand before "E  Ende".
constexpr int entry_movement = 5, entry_closing = 6;
const char* const legal_menu_entries[] = {
    "1  Barverkauf",
    "2  Werte ausgeben",
    "3  Artikel eingeben, ändern, löschen"_cp,
    "4  Dienstprogramme",
    "5  Ein-/Auszahlung",
    "6  Kassenabschluss",
    "E  Ende",
};

MenuEntries menu_entries() {
  if (fiscal::legal_mode_on()) return legal_menu_entries;
  return main_menu_entries;
}

// The entry text from its fourth character on: without the key and the two blanks.
const char* function_title(int entry) { return entry_text(menu_entries(), entry) + 3; }

}  // namespace

void run_rumo() {
  start_toolkit();
  reset_configuration();
  main_menu_entry = entry_sale;
  report_menu_entry = 1;
  utilities_menu_entry = 1;
  movement_menu_entry = 1;
  // The till records are opened only after the configuration load returns 0. If either step fails,
  // the menu is skipped and the closing steps below still run.
  if (load_startup_configuration() == 0 && open_till_records()) {
    take_system_date();
    for (;;) {
      int entry = vertical_menu(main_menu_entry, menu_first_row, menu_column, menu_step,
                                "Programmwahl", menu_entries(), MenuEscape::to_last_entry);
      if (entry <= no_entry) continue;
      main_menu_entry = entry;
      // The mode is tested beside the number because 5 is the cash movement in the legal mode but
      // "E  Ende" in the shorter list. There 5 reaches the break, as 7 does in the legal mode.
      if (entry == entry_sale)
        run_sale(function_title(entry_sale));
      else if (entry == entry_output)
        report_menu(function_title(entry_output));
      else if (entry == entry_articles)
        article_maintenance(function_title(entry_articles));
      else if (entry == entry_utilities)
        utilities_menu(function_title(entry_utilities));
      else if (entry == entry_movement && fiscal::legal_mode_on())
        cash_movement(function_title(entry_movement));
      else if (entry == entry_closing && fiscal::legal_mode_on())
        till_closing(function_title(entry_closing));
      else
        break;
    }
  }
  close_till_records();
  hand_back_to_launcher("Vergessen Sie die Datensicherung nicht ! ! !");
}

}  // namespace kasse::rumo
