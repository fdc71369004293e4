/*
 * Offers a menu with three screens: exporting the device's log, checking a receipt's QR text, and
 * showing status and self test. Each screen collects its input, calls the matching function of the
 * audit module, shows the text it returns and waits for a key before the menu comes back. Input
 * goes through shared editor state (key_char and shared_field), which has to be read right after
 * each edit. Export and status open the device for their own duration, while the receipt check
 * works without one.
 */
#include "transfer/tse_screen.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/path_settings.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "toolkit/edit_directory.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "toolkit/text_area.h"
#include "transfer/tse_audit.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace toolkit;

// Lives outside the menu function, so the menu opens again on the entry used last.
int tse_menu_entry = 1;

namespace {

// These numbers are the 1-based positions in tse_entries, so the two must be changed together.
constexpr int entry_export = 1, entry_check = 2, entry_status = 3;
const char* const tse_entries[] = {"1  TSE-Export", "2  Beleg prüfen"_cp,
                                   "3  Status und Selbsttest"};
constexpr int title_size = 81;

constexpr int range_row = 3, directory_row = 6, written_row = 9;
// The text area takes rows 5 to 10. A receipt gives at most eight lines, which from row 13 end at
// row 20, above the key prompt.
constexpr int source_row = 3, text_row = 5, text_rows = 6, verdict_row = 13;
constexpr int status_row = 3;
constexpr int wait_row = 23;
// Exactly the length of "TT.MM.JJJJ"; transaction numbers are thereby limited to ten digits.
constexpr int number_width = 10;
constexpr int file_width = 60;

const char* const source_choices[] = {"Eingeben", "Aus Datei", "Abbrechen"};
constexpr int source_typed = 1, source_file = 2, source_back = 3;

void show_lines(int row, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    char cut[81];
    copy_cut(cut, line.c_str(), 80);
    print_at(row++, 1, cut);
  }
}

// One end of the range; false on ESC.
bool ask_range_end(int row, const char* label, char* value) {
  edit_shared(label, "", row, 1, input_after_label, number_width, FieldKind::decimal);
  if (key_char == keys::esc.ch) return false;
  // The caller's buffer needs number_width + 1 characters. The text is copied at once because the
  // next edit uses the same shared field.
  copy_cut(value, shared_field.text, number_width);
  return true;
}

void export_screen() {
  char first[number_width + 1], last[number_width + 1];
  tse::ExportRange range;
  for (;;) {
    print_at(range_row - 1, 1, "Transaktionsnummern oder Daten TT.MM.JJJJ (UTC)");
    // ESC at the first end leaves without asking for the second.
    if (!ask_range_end(range_row, "Von: ", first) || !ask_range_end(range_row + 1, "Bis: ", last))
      return;
    // A refused range shows its reason and both ends are asked again; only ESC leaves this loop
    // without a range.
    Result<tse::ExportRange> read = export_range_of(first, last);
    if (read.ok()) {
      range = read.value();
      break;
    }
    show_message(read.status().text().c_str());
  }
  char directory[edited_directory_width + 1];
  if (edit_directory(directory_row, 1, config::path_settings.data_directory, "den Export",
                     directory) != 0)
    return;
  // Opened only when range and directory are settled, so the device is not held while the user
  // types. The pointer releases it on every way out.
  Result<std::unique_ptr<tse::Device>> device = open_shop_device();
  if (!device.ok()) {
    show_message(device.status().text().c_str());
    return;
  }
  // Printed before the call because the export can wait up to a minute; the row is cleared whether
  // it succeeds or not.
  print_at(written_row, 1, "Export läuft ..."_cp);
  Result<std::string> written = export_device_log(*device.value(), range, directory);
  clear_rows(written_row, written_row);
  if (!written.ok()) {
    show_message(written.status().text().c_str());
    return;
  }
  char line[160];
  std::snprintf(line, sizeof line, "Geschrieben: %s", written.value().c_str());
  char cut[81];
  copy_cut(cut, line, 80);
  print_at(written_row, 1, cut);
  wait_any_key(wait_row, 1);
}

void check_screen() {
  int source = choice_line(source_typed, source_row, 1, "QR-Text: ", source_choices, finish_keep,
                           source_back);
  std::string text;
  if (source == source_back) return;
  if (source == source_file) {
    edit_shared("Datei: ", "", text_row, 1, input_after_label, file_width, FieldKind::text);
    // An empty file name is treated like ESC and leads back to the menu without a message.
    if (key_char == keys::esc.ch || shared_field.text[0] == 0) return;
    Result<std::string> read = read_qr_text_file(shared_field.text);
    if (!read.ok()) {
      show_message(read.status().text().c_str());
      return;
    }
    text = read.value();
  } else {
    print_at(text_row - 1, 1, "QR-Text (V0;...), CR = Prüfen:"_cp);
    if (!edit_text_area(TextArea{text_row, text_rows, 78}, text)) return;
  }
  // An invalid receipt is shown here like a valid one, as lines with the verdict; no message box
  // appears for it.
  show_lines(verdict_row, check_receipt(text).lines);
  wait_any_key(wait_row, 1);
}

void status_screen() {
  Result<std::unique_ptr<tse::Device>> device = open_shop_device();
  if (!device.ok()) {
    show_message(device.status().text().c_str());
    return;
  }
  Result<std::vector<std::string>> lines = device_status_lines(*device.value());
  if (!lines.ok()) {
    show_message(lines.status().text().c_str());
    return;
  }
  show_lines(status_row, lines.value());
  // Leaves one blank row under the status: five lines from row 3 end at row 7, and the test stands
  // in row 9.
  const int test_row = status_row + static_cast<int>(lines.value().size()) + 1;
  print_at(test_row, 1, "Selbsttest läuft ..."_cp);
  // Uses the device opened for the status, and waits up to ten seconds.
  Status tested = device.value()->self_test(tse_wait_ms);
  clear_rows(test_row, test_row);
  std::string result = tested.ok() ? std::string("Selbsttest: bestanden")
                                   : "Selbsttest: FEHLER - " + tested.text();
  // Goes through show_lines so that a long error text is cut to the screen's width.
  show_lines(test_row, {result});
  wait_any_key(wait_row, 1);
}

}  // namespace

void tse_menu(const char* title) {
  for (;;) {
    help_index = 0;
    int entry = vertical_menu(tse_menu_entry, menu_first_row, menu_column, menu_step, title,
                              tse_entries, MenuEscape::leaves);
    if (entry == no_entry) return;
    tse_menu_entry = entry;
    char screen_title[title_size];
    // Adding 3 skips the digit and two blanks, so "1  TSE-Export" adds "TSE-Export" to the title.
    // An entry without that prefix would lose its first letters.
    copy_cut(screen_title, join_with_dots(title, entry_text(tse_entries, entry) + 3),
             title_size - 1);
    clear_with_title(screen_title);
    switch (entry) {
      case entry_export: export_screen(); break;
      case entry_check: check_screen(); break;
      case entry_status: status_screen(); break;
      default: break;
    }
  }
}

}  // namespace kasse::vonrumo
