/*
 * Shows the opening screens and then a menu that replaces the launcher with the chosen program.
 * run_belvin gives the order: toolkit, title, philosophy, notice, menu. The menu loop ends when a
 * program has taken over, when a start fails or when the user leaves; in the last two cases
 * leave_launcher gives the screen back. The menu texts and program names are parallel tables
 * joined by the choice's number, and launcher_state keeps the last choice.
 */
#include "launcher/belvin.h"

#include <cstring>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/process.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace kasse::belvin {

using namespace platform;
using namespace toolkit;

// Choices count from 1, so choice 2 is the second text here and launcher_programs[1]. An entry
// added or moved here must be added or moved there too.
const char* const launcher_entries[launcher_entry_count] = {
    "1  Computer-Kasse"_cp,
    "2  Lagerverwaltung"_cp,
    "3  Daten übertragen"_cp,
    "4  Grundwerte anlegen/ändern"_cp,
    "E  Ende"_cp,
};

// The null belongs to "Ende". start_program takes the length of its name and must not get it, so
// run_program_menu leaves the loop before it looks up that entry.
const char* const launcher_programs[launcher_entry_count] = {
    "RUMO", "ZEP", "VONRUMO", "BELVINAN", nullptr,
};

const char* const launcher_title = "K A S S E   -   Das Kassensystem für den Einzelhandel"_cp;
const char* const launcher_version = "Version 1.04"_cp;
const char* const launcher_maker_lines[launcher_maker_line_count] = {
    "Kassen-Team Nordlicht"_cp, "Software für Handel und Handwerk"_cp, "Am Leuchtturm 7"_cp,
    "D-99999 Fiktivhafen"_cp,   "Telefon (00000) 12 34 56"_cp,
};

const char* const philosophy_heading = "Software-Philosophie"_cp;
// Line breaks stand only between the lines of a paragraph. show_information adds the one after the
// last line, so a paragraph ending in its own break would get an extra blank line.
const char* const philosophy_paragraphs[philosophy_paragraph_count] = {
    "Alles, was auf dem Bildschirm nicht unbedingt nötig ist, lenkt von der Arbeit\r\n"
    "ab. Darum zeigen unsere Programme keinen Rahmen um den Bildschirm, keine\r\n"
    "überlappenden Fenster und keine Eingabefelder, die mit inversen Leerzeichen\r\n"
    "markiert sind."_cp,
    "So bleibt die Arbeit sicher, übersichtlich und ruhig, und die Augen werden\r\n"
    "geschont."_cp,
    "Mit der ESC-Taste kommen Sie im allgemeinen einen Schritt zurück. In einer\r\n"
    "waagerechten Auswahlzeile setzt ESC die Auswahl auf einen neutralen Eintrag\r\n"
    "wie \"Abbrechen\" oder \"Nicht speichern\", wo es einen solchen Eintrag gibt."_cp,
    "Die Taste F1 ist die Hilfe-Taste: sie zeigt in der untersten Zeile, welche\r\n"
    "Tasten gerade gelten."_cp,
};

const char* const notice_heading = "Hinweis"_cp;
const char* const notice_paragraphs[notice_paragraph_count] = {
    "Auf Wunsch passen wir die Software an Ihre Wünsche an."_cp,
    "Anregungen von allgemeinem Interesse sind uns jederzeit willkommen; wir nehmen\r\n"
    "sie gern in die nächsten Updates auf."_cp,
    "Unsere weiteren Produkte finden Sie in unserer Produktübersicht. Zu jedem\r\n"
    "Produkt senden wir Ihnen gern ausführliche Informationen."_cp,
};

const char* const launcher_closing_line =
    "Wir würden uns freuen, wenn das Programm auch Ihr Interesse fände."_cp;

LauncherState launcher_state;

namespace {

// The double-line box characters of CP437, written as codes.
constexpr int box_top_left = 201, box_horizontal = 205, box_top_right = 187, box_vertical = 186,
              box_bottom_left = 200, box_bottom_right = 188;

// A double-line box whose corners lie at the given rows and columns.
void draw_double_box(int top, int left, int bottom, int right) {
  // The columns between the corners: for 2 and 79 that is 76. repeat_char is given no position, so
  // each horizontal line has to follow directly on the printing of its left corner.
  int inner = right - left - 1;
  print_char_at(top, left, box_top_left);
  repeat_char(box_horizontal, inner);
  print_char_at(top, right, box_top_right);
  for (int row = top + 1; row < bottom; ++row) {
    print_char_at(row, left, box_vertical);
    print_char_at(row, right, box_vertical);
  }
  print_char_at(bottom, left, box_bottom_left);
  repeat_char(box_horizontal, inner);
  print_char_at(bottom, right, box_bottom_right);
}

// An information screen: the heading in the title line, the paragraphs from row 3 with a blank
// line after each, then the prompt at the cursor.
void show_information(const char* heading, const char* const* paragraphs, int count) {
  clear_with_title(heading);
  set_cursor(3, 1);
  for (int k = 0; k < count; ++k) {
    print_text(paragraphs[k]);
    // The first break ends the paragraph's last line, the second makes the blank line.
    print_text("\r\n\r\n");
  }
  wait_any_key(0, 0);
}

}  // namespace

void show_title_screen() {
  clear_screen();
  print_centred(4, launcher_title);
  print_at(8, 4, launcher_version);
  draw_double_box(2, 2, 9, 79);
  for (int k = 0; k < launcher_maker_line_count; ++k)
    print_centred(12 + k, launcher_maker_lines[k]);
  // The rows fit the five maker lines exactly: they stand in rows 12 to 16, between the borders in
  // 11 and 17. A sixth line would fall on the lower border, so the box would have to grow with it.
  draw_double_box(11, 20, 17, 59);
  wait_any_key(20, 28);
}

void show_philosophy_screen() {
  show_information(philosophy_heading, philosophy_paragraphs, philosophy_paragraph_count);
}

void show_notice_screen() {
  show_information(notice_heading, notice_paragraphs, notice_paragraph_count);
}

// For "RUMO" this looks for RUMO.COM and then RUMO.EXE. The first file found decides: if it cannot
// be started, the other extension is not tried.
StartResult start_program(const char* name) {
  // The loader's order: NAME.COM before NAME.EXE, in the current directory only.
  static const char* const extensions[] = {".COM", ".EXE"};
  for (const char* extension : extensions) {
    char file[16];  // eight characters, the dot and three
    std::size_t length = std::strlen(name);
    // Leaves room for the terminator: a name of 11 characters with its extension fills 15 of the
    // 16 bytes, and one of 12 is answered as missing.
    if (length + std::strlen(extension) >= sizeof file) return StartResult::program_missing;
    std::memcpy(file, name, length);
    std::strcpy(file + length, extension);
    if (!dos_file_exists(file)) continue;
    // Returns only when the replacement failed (or a stand-in took it and answered 0).
    if (dos_exec(file, name) == 0) return StartResult::program_replaced;
    return StartResult::start_failed;
  }
  return StartResult::program_missing;
}

void run_program_menu() {
  launcher_state.last_choice = 1;
  for (;;) {
    // Starts on the last choice, so after the message about a missing program the menu comes back
    // on the same entry.
    int choice = vertical_menu(launcher_state.last_choice, menu_first_row, menu_column, menu_step,
                               "Programmwahl", launcher_entries, MenuEscape::to_last_entry);
    show_cursor();
    if (choice <= no_entry || choice >= launcher_entry_end) break;
    launcher_state.last_choice = choice;
    StartResult result = start_program(launcher_programs[choice - 1]);
    // Returns without leave_launcher, because the other program has already had the screen and no
    // closing line belongs after it.
    if (result == StartResult::program_replaced) return;
    // A failed start ends the launcher, whereas a missing program only shows a message and returns
    // to the menu.
    if (result == StartResult::start_failed) break;
    show_message(join_texts(entry_text(launcher_entries, choice), " ist nicht vorhanden", ""));
  }
  leave_launcher();
}

void leave_launcher() {
  clear_screen();
  // The screen is given back first, so that the closing line stays on the terminal, followed by
  // the shell's prompt on a line of its own.
  platform_end();
  print_text(launcher_closing_line);
  print_text("\r\n");
}

void run_belvin() {
  // Has to come before the first screen. The matching platform_end is in leave_launcher.
  start_toolkit();
  show_title_screen();
  show_philosophy_screen();
  show_notice_screen();
  run_program_menu();
}

}  // namespace kasse::belvin
