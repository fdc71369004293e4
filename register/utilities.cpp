#include "register/utilities.h"

#include <cstdio>

#include "config/clock_setting.h"
#include "config/path_settings.h"
#include "daybook/day_file.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/dos_commands.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "register/business_date.h"
#include "register/sale_settings.h"
#include "reports/day_file_prompt.h"
#include "toolkit/date_time.h"
#include "toolkit/edit_directory.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/numbers.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::rumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace daybook;
using namespace reports;

int utilities_menu_entry = 1;

namespace {

constexpr int utility_count = 7;
constexpr int entry_new_day = 1, entry_date = 2, entry_time = 3, entry_directory = 4,
              entry_delete = 5, entry_sequence = 6, entry_presets = 7;
const char* const utility_entries[utility_count] = {
    "1  Anderen Tag in Programm eingeben",
    "2  Datum in System eingeben",
    "3  Uhrzeit in System eingeben",
    "4  Platte/Diskette ansehen",
    "5  Tages-Datei löschen"_cp,
    "6  Ablauf ändern"_cp,
    "7  Menge vorbesetzen",
};

constexpr int title_size = 81;
constexpr int day_length = 2;
constexpr int day_input_column = 35;
constexpr int day_question_row = 7;
constexpr int command_row = 3;
constexpr int day_file_row = 3;
constexpr int booking_warning_row = day_file_row + 2;

// "Anderen Tag in Programm eingeben": the new day until "Ja" takes it, or Esc.
void enter_new_day() {
  char new_date[business_date_size];
  for (;;) {
    help_index = help_single_value;
    if (!ask_new_day(3, 1, "Aktuelles Datum:", 5, 1, day_input_column, new_date)) break;
    if (ask_input_correct(day_question_row, 1, YesNo::yes, finish_erase) == YesNo::yes) {
      copy_cut(business_date, new_date, business_date_size - 1);
      format_date(business_date, business_date_display);
      break;
    }
  }
  help_index = 0;
}

// DATE or TIME, which ask in their own dialog from row 3. A clock that may not be set is said by
// the command on the console; that stays on the screen until a key is pressed. The clock is set
// only while the command runs, and only when the shop's setting allows it.
void set_system_clock(const char* command) {
  show_cursor();
  set_cursor(command_row, 1);
  clock_permit_setting(clock_setting_allows());
  int result = run_dos_command(command);
  clock_permit_setting(false);
  if (result == -1)
    show_message(error_texts[error_command]);
  else if (result != 0)
    wait_any_key(25, 1);
  hide_cursor();
}

// DEL of the chosen day file from (row, 1). Whatever keeps the file in place is said: the
// command's message stays above the message box.
void remove_day_file(int row) {
  // Not while another program has it open for update: its next bookings would go into a file
  // that no longer has a name.
  FileLock lock;
  if (Status held = lock.acquire(day_file.path, day_file_lock_wait_ms, error_access); !held.ok()) {
    show_message(held.text().c_str());
    return;
  }
  set_cursor(row, 1);
  int result = run_dos_command_on_path("DEL ", day_file.path);
  if (result == -1)
    show_message(error_texts[error_command]);
  else if (result != 0 || dos_file_exists(day_file.path))
    show_message(format_file_error(error_access, day_file.path).c_str());
}

}  // namespace

// Reads digits 3 to 6 without checking them, so the caller must pass at least six digits. "150224"
// gives month 2 and year 24, hence 29. A month outside 1 to 12 returns 31 before the table is
// indexed.
int days_in_month(const char* short_form) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = (short_form[2] - '0') * 10 + (short_form[3] - '0');
  int year = (short_form[4] - '0') * 10 + (short_form[5] - '0');
  if (month < 1 || month > 12) return 31;
  if (month == 2 && year % 4 == 0) return 29;
  return days[month - 1];
}

bool ask_new_day(int row, int column, const char* caption, int input_row, int label_column,
                 int input_column, char* new_date) {
  char working[business_date_size];
  copy_cut(working, business_date, business_date_size - 1);
  print_at(row, column, caption);
  print_at(row, input_column, business_date_display);

  // The day digits without a leading "0".
  char day[day_length + 1] = {working[0], working[1], 0};
  const char* initial = day[0] == '0' ? day + 1 : day;
  set_shared_field("Bitte neuen Tag eingeben ", initial, input_row, label_column, input_column,
                   day_length, FieldKind::digits);
  if (input_in_range(shared_field, 1, days_in_month(working)) == input_escape) return false;

  const int parts[1] = {parse_decimal(shared_field.text)};
  put_digit_pairs(parts, 1, working);
  copy_cut(new_date, working, business_date_size - 1);
  return true;
}

void show_directory(int row, int column) {
  help_index = help_single_value;
  char path[edited_directory_width + 1];
  // Only a result of 0 leads to the listing; any other returns without running DIR.
  if (edit_directory(row, column, path_settings.data_directory, "Directory:  ", path) == 0) {
    clear_screen();
    set_cursor(row, column);
    if (run_dos_command_on_path("DIR ", path) == -1) show_message(error_texts[error_command]);
    wait_any_key(25, 1);
  }
  help_index = 0;
}

void delete_day_file() {
  // A damaged file is taken too: this is where the shop removes it.
  while (ask_day_file(day_file_row, 1, true, DamageTaken::any)) {
    int question_row = booking_warning_row;
    if (day_file.damage != DayFileDamage::none) {
      beep();
      char damage[81];
      std::snprintf(damage, sizeof damage, "Tages-Datei beschädigt: %s"_cp,
                    day_file_damage_text(day_file.damage));
      print_at(question_row, 1, damage);
      question_row += 2;
    }
    // The counts of a header that could be read.
    bool counted = day_file.damage == DayFileDamage::none ||
                   day_file.damage == DayFileDamage::cut_short;
    long positions = day_file_position_count();
    long booked = day_file.header.booked_count;
    if (counted && booked != positions) {
      beep();
      char warning[64];
      std::snprintf(warning, sizeof warning, "%ld von %ld Sätzen gebucht"_cp, booked, positions);
      print_at(question_row, 1, warning);
      question_row += 2;
    }
    DeleteAnswer choice = ask_delete(DeleteAnswer::keep, question_row, 1, finish_erase);
    if (choice == DeleteAnswer::repeat) {
      if (question_row > booking_warning_row) clear_rows(booking_warning_row, question_row - 1);
      continue;
    }
    if (choice == DeleteAnswer::erase) remove_day_file(question_row);
    break;
  }
  help_index = 0;
}

void utilities_menu(const char* title) {
  for (;;) {
    help_index = 0;
    int entry = vertical_menu(utilities_menu_entry, menu_first_row, menu_column, menu_step, title,
                              utility_entries, MenuEscape::leaves);
    if (entry == no_entry) return;
    utilities_menu_entry = entry;
    char screen_title[title_size];
    copy_cut(screen_title, join_with_dots(title, entry_text(utility_entries, entry) + 3),
             title_size - 1);
    clear_with_title(screen_title);
    switch (entry) {
      case entry_new_day: enter_new_day(); break;
      case entry_date: set_system_clock("date"); break;
      case entry_time: set_system_clock("time"); break;
      case entry_directory:
        show_cursor();
        show_directory(3, 1);
        hide_cursor();
        break;
      case entry_delete: delete_day_file(); break;
      case entry_sequence: edit_sale_sequence(); break;
      case entry_presets: edit_quantity_presets(); break;
      default: break;
    }
  }
}

}  // namespace kasse::rumo
