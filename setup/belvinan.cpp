#include "setup/belvinan.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "config/configuration.h"
#include "fiscal/fiscal_settings.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/process.h"
#include "setup/base_files.h"
#include "setup/directories.h"
#include "setup/fiscal_data.h"
#include "setup/printer_values.h"
#include "setup/shop_texts.h"
#include "setup/vat_rates.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

namespace kasse::belvinan {

using namespace platform;
using namespace toolkit;
using namespace config;

namespace {

inline constexpr int entry_base_files = 1, entry_address = 2, entry_texts = 3, entry_printer = 4,
                     entry_directories = 5, entry_vat_rates = 6, entry_currency = 7,
                     entry_receipt_format = 8, entry_fiscal_data = 9;
inline constexpr int setup_menu_first_row = 4;  // the entries from row 4
inline constexpr int entry_text_offset = 3;     // "1  Grund-Dateien anlegen": the title after "1  "

// The menu with the legal mode's master data before "E  Ende"; and the one of every shop.
const char* const fiscal_entries[] = {
    "1  Grund-Dateien anlegen",
    "2  Adresse ändern"_cp,
    "3  Text ändern"_cp,
    "4  Druckerwerte ändern"_cp,
    "5  Laufwerke/Pfadnamen ändern"_cp,
    "6  MwSt-Sätze ändern"_cp,
    "7  Währung ändern"_cp,
    "8  Bonformat ändern"_cp,
    "9  Fiskaldaten ändern"_cp,
    "E  Ende",
};
inline constexpr std::size_t shop_entry_count = std::size(fiscal_entries) - 1;
const std::array<const char*, shop_entry_count> shop_entries = [] {
  std::array<const char*, shop_entry_count> entries{};
  std::copy_n(std::begin(fiscal_entries), entry_fiscal_data - 1, entries.begin());
  entries.back() = fiscal_entries[std::size(fiscal_entries) - 1];
  return entries;
}();

// The menu state: the entry chosen last, preselected when the menu comes back.
struct SetupMenu {
  int last_entry = 1;
};
SetupMenu setup_menu;

void run_entry(int entry) {
  switch (entry) {
    case entry_base_files: create_base_files(); break;
    case entry_address: edit_address_lines(3, 1); break;
    case entry_texts: edit_receipt_texts(3, 1); break;
    case entry_printer: edit_printer_values(); break;
    case entry_directories: edit_directories(5, 1); break;
    case entry_vat_rates: edit_vat_rates(); break;
    case entry_currency: edit_currency(5, 1); break;
    case entry_receipt_format: edit_receipt_format(5, 1); break;
    case entry_fiscal_data: edit_fiscal_data(); break;
    default: break;
  }
}

}  // namespace

void start_belvinan() {
  start_toolkit();
  reset_configuration();
  setup_menu = SetupMenu{};
}

bool fiscal_entry_asked(int argument_count, const char* const* arguments) {
  for (int k = 1; k < argument_count; ++k) {
    const char* a = arguments[k];
    if ((a[0] == '/' || a[0] == '-') && (a[1] == 'F' || a[1] == 'f') && a[2] == '\0') return true;
  }
  return false;
}

void run_belvinan(bool fiscal_entry) {
  start_belvinan();
  if (!run_with_retry(load_path_settings)) {
    hand_back_to_launcher();
    return;
  }
  // A shop whose legal mode is on, or whose FISKAL.SYS cannot be read (to be mended), finds the
  // entry of its master data in the menu; every other shop the menu as it always was.
  Status fiscal = fiscal::load_fiscal_settings();
  if (!fiscal.ok() || fiscal::legal_mode_on()) fiscal_entry = true;
  const MenuEntries entries = fiscal_entry ? MenuEntries(fiscal_entries)
                                           : MenuEntries(shop_entries);
  const int entry_end = static_cast<int>(entries.size());
  for (;;) {
    int entry = vertical_menu(setup_menu.last_entry, setup_menu_first_row, menu_column, menu_step,
                              "Grundwerte eingeben/ändern"_cp, entries, MenuEscape::to_last_entry);
    if (entry <= no_entry || entry == entry_end) break;
    setup_menu.last_entry = entry;
    clear_screen();
    draw_title(1, entry_text(entries, entry) + entry_text_offset);
    run_entry(entry);
  }
  hand_back_to_launcher();
}

}  // namespace kasse::belvinan
