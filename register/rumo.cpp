#include "register/rumo.h"


#include "config/configuration.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/process.h"
#include "platform/video.h"
#include "register/maintenance.h"
#include "register/reports.h"
#include "register/sale.h"
#include "register/startup.h"
#include "register/utilities.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

char business_date[business_date_size];
char business_date_display[display_date_size];
int main_menu_entry = 1;

namespace {

constexpr int main_menu_count = 5;
const char* const main_menu_entries[main_menu_count + 1] = {
    nullptr,
    "1  Barverkauf",
    "2  Werte ausgeben",
    "3  Artikel eingeben, ändern, löschen"_cp,
    "4  Dienstprogramme",
    "E  Ende",
};

// The entry text from its fourth character on: without the key and the two blanks.
const char* function_title(int entry) { return main_menu_entries[entry] + 3; }

void end_sequence() {
  clear_screen();
  show_cursor();
  // A real replacement does not return; a failed one gives -1.
  if (dos_major_version() >= 3 && dos_exec("BELVIN.EXE", "BELVIN") >= 0) return;
  // The screen is given back first, so that the reminder stays on the terminal.
  platform_end();
  if (error_number == 0) console_write_text("Vergessen Sie die Datensicherung nicht ! ! !");
}

}  // namespace

void format_date(const char* short_form, char* display) {
  display[0] = short_form[0];
  display[1] = short_form[1];
  display[2] = '.';
  display[3] = short_form[2];
  display[4] = short_form[3];
  display[5] = '.';
  display[6] = short_form[4];
  display[7] = short_form[5];
  display[8] = '\0';
}

void put_digit_pairs(const int* parts, int count, char* out) {
  for (int k = 0; k < count; ++k) {
    int value = parts[k] % 100;
    if (value < 0) value = -value;
    out[2 * k] = static_cast<char>('0' + value / 10);
    out[2 * k + 1] = static_cast<char>('0' + value % 10);
  }
}

void take_system_date() {
  DosDate date = clock_date();
  const int parts[3] = {date.day, date.month, date.year};
  put_digit_pairs(parts, 3, business_date);
  business_date[6] = '\0';
  format_date(business_date, business_date_display);
}

void run_rumo() {
  start_toolkit();
  reset_configuration();
  main_menu_entry = 1;
  if (load_startup_configuration() == 0) {
    take_system_date();
    for (;;) {
      int entry = vertical_menu(main_menu_count, main_menu_entry, 5, 10, 2, "Programmwahl",
                                main_menu_entries, 0);
      if (entry < 1) continue;
      main_menu_entry = entry;
      if (entry == 1) run_sale(function_title(1));
      else if (entry == 2) output_values(function_title(2));
      else if (entry == 3) article_maintenance(function_title(3));
      else if (entry == 4) run_utilities(function_title(4));
      else break;
    }
  }
  end_sequence();
}
