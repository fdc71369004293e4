#include "transfer/vonrumo.h"

#include <cstring>

#include "config/configuration.h"
#include "fiscal/fiscal_settings.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "reports/output_channel.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "transfer/batch.h"
#include "transfer/evaluation.h"
#include "transfer/transfer_screen.h"
#include "transfer/transfer_settings.h"
#include "transfer/tse_screen.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace reports;

int vonrumo_menu_entry = 1;

namespace {

constexpr int menu_count = 5;
constexpr int entry_transfer = 1;
const char* const menu_entries[menu_count] = {
    "1  Übertragen"_cp, "2  Auswerten", "3  Exportieren", "4  Journal prüfen"_cp, "E  Ende",
};
// In the legal mode the signing device's entry stands before "E  Ende".
const char* const legal_menu_entries[menu_count + 1] = {
    "1  Übertragen"_cp,     "2  Auswerten", "3  Exportieren",
    "4  Journal prüfen"_cp, "5  TSE",       "E  Ende",
};
const char* const menu_title = "Daten übertragen"_cp;
// The function of each entry but the last, called with the entry's text as its title.
void (*const menu_functions[menu_count])(const char* title) = {
    transfer_dialog, evaluate_dialog, export_dialog, check_dialog, tse_menu,
};

// The menu as FISKAL.SYS has it: a file that does not read leaves the mode off here, as in
// "Auswerten" (the transfer and the check do not depend on it).
MenuEntries menu_entries_of_mode() {
  if (fiscal::load_fiscal_settings().ok() && fiscal::legal_mode_on()) return legal_menu_entries;
  return menu_entries;
}

// The entry text from its fourth character on: without the key and the two blanks.
const char* function_title(MenuEntries entries, int entry) {
  return entry_text(entries, entry) + 3;
}

// The retry loop of the screen, or the first failure without one.
Status load(Status (*operation)(), bool retry) {
  if (!retry) return operation();
  return run_with_retry(operation) ? Status() : Status::failure(keys::esc.ch, "");
}

bool is_option(const char* argument, char letter) {
  return argument[0] == '/' && (argument[1] == letter || argument[1] == letter - 'A' + 'a') &&
         argument[2] == 0;
}

}  // namespace

Status load_transfer_configuration(bool retry) {
  Status (*const loads[])() = {load_path_settings, load_shop_settings, load_vat_table,
                               load_device_record, load_transfer_settings};
  // A file that loaded is not read again; only the failed one is retried.
  for (auto operation : loads)
    if (Status result = load(operation, retry); !result.ok()) return result;
  return Status();
}

void run_vonrumo() {
  start_toolkit();
  reset_configuration();
  vonrumo_menu_entry = entry_transfer;
  tse_menu_entry = 1;
  reset_evaluation_state();
  if (load_transfer_configuration(true).ok()) {
    const MenuEntries entries = menu_entries_of_mode();
    const int entry_end = static_cast<int>(entries.size());
    for (;;) {
      select_screen_output(false);
      int entry = vertical_menu(vonrumo_menu_entry, menu_first_row, menu_column, menu_step,
                                menu_title, entries, MenuEscape::to_last_entry);
      if (entry <= no_entry) continue;
      if (entry == entry_end) break;
      vonrumo_menu_entry = entry;
      menu_functions[entry - 1](function_title(entries, entry));
    }
  }
  hand_back_to_launcher();
}

int vonrumo_main(int argc, const char* const* argv) {
  // Also without a screen: a file beyond the host's size limit is a write error, as in RUMO.
  process_ignore_write_signals();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "/?") == 0))
    return batch_help();
  if (argc == 2 && is_option(argv[1], 'A')) return run_batch_transfer(UnheldMarked::name);
  if (argc == 3 && is_option(argv[1], 'A') && is_option(argv[2], 'N'))
    return run_batch_transfer(UnheldMarked::take);
  if (argc >= 2 && is_option(argv[1], 'P')) return run_batch_check(argv + 2, argc - 2);
  if (argc == 2 && is_option(argv[1], 'S')) return run_batch_schema();
  if (argc == 5 && is_option(argv[1], 'T')) return run_batch_tse_export(argv[2], argv[3], argv[4]);
  if (argc == 5 && is_option(argv[1], 'D'))
    return run_batch_dsfinvk_export(argv[2], argv[3], argv[4]);
  if (argc == 3 && is_option(argv[1], 'Q')) return run_batch_receipt_check(argv[2]);
  if (argc > 1) return batch_usage();
  if (!platform_start_terminal()) return 1;
  run_vonrumo();
  return 0;
}

}  // namespace kasse::vonrumo
