#include "reports/output_channel.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/device_record.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/video.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace kasse::reports {

using namespace platform;
using namespace toolkit;
using namespace config;

namespace {

// The Epson German character set: the letters and the bytes that stand for them.
struct EpsonLetter {
  char letter;
  char epson;
};
const EpsonLetter epson_letters[] = {
    {"ä"_cp[0], '{'}, {"Ä"_cp[0], '['}, {"ö"_cp[0], '|'}, {"Ö"_cp[0], '\\'},
    {"ü"_cp[0], '}'}, {"Ü"_cp[0], ']'}, {"ß"_cp[0], '~'},
};

char epson_byte(char ch) {
  for (const EpsonLetter& e : epson_letters)
    if (e.letter == ch) return e.epson;
  return ch;
}

// The note on the bottom row while a print job goes to the printer (a slow print command or
// device holds the screen still), and the cells it covers until it is taken away.
constexpr int note_row = video_rows - 1;  // the platform counts from 0
const char note_text[] = " Wird gedruckt ... ";
constexpr int note_length = sizeof note_text - 1;
VideoCell covered_cells[note_length];
bool note_shown = false;

void show_print_note() {
  if (note_shown) return;
  int row, column;
  video_get_cursor(&row, &column);
  for (int k = 0; k < note_length; ++k) {
    covered_cells[k] = video_cell(note_row, k);
    video_set_cursor(note_row, k);
    video_write_char_attribute(static_cast<std::uint8_t>(note_text[k]), attribute_selected, 1);
  }
  video_set_cursor(row, column);
  note_shown = true;
  platform_present();
}

void remove_print_note() {
  if (!note_shown) return;
  int row, column;
  video_get_cursor(&row, &column);
  for (int k = 0; k < note_length; ++k) {
    // A cell that the screen has written since (a page cleared meanwhile) keeps what it shows.
    VideoCell now = video_cell(note_row, k);
    if (now.ch != static_cast<std::uint8_t>(note_text[k]) || now.attribute != attribute_selected)
      continue;
    video_set_cursor(note_row, k);
    video_write_char_attribute(covered_cells[k].ch, covered_cells[k].attribute, 1);
  }
  video_set_cursor(row, column);
  note_shown = false;
}

// The screen's pages. A line end that brings the cursor to the last row fills the page: the next
// output first waits there for a key, so that nothing scrolls away unread. A page begun after
// such a wait starts with its first text, not with line ends; Esc at the wait stops the report on
// the screen, whatever its layout still writes.
struct ScreenPage {
  bool full = false;     // the cursor stands on the last row after a line end
  bool at_top = false;   // a new page after a wait, nothing written on it yet
  bool stopped = false;  // Esc at a full page
};
ScreenPage screen_page;

void begin_screen_pages() { screen_page = ScreenPage{}; }

bool on_screen() { return current_stream == OutputStream::screen; }

// At a full page: "Weiter mit beliebiger Taste, Abbruch mit ESC" on its last row, then a new page
// from the top, or the report stopped with key_char Esc.
void wait_at_full_page() {
  screen_page.full = false;
  print_text("Weiter mit beliebiger Taste, Abbruch mit ESC");
  flush_keyboard();
  read_key();
  if (key_char == keys::esc.ch) {
    screen_page.stopped = true;
    return;
  }
  clear_screen();
  screen_page.at_top = true;
}

void note_screen_line_end() {
  int row = 0, column = 0;
  video_get_cursor(&row, &column);
  if (row == video_rows - 1) screen_page.full = true;
}

}  // namespace

void output_bytes(const char* bytes, std::size_t count) {
  if (count == 0) return;
  if (current_stream == OutputStream::printer) {
    show_print_note();
    printer_write(bytes, count);
    return;
  }
  if (screen_page.stopped) return;
  if (screen_page.full) wait_at_full_page();
  if (screen_page.stopped) return;
  screen_page.at_top = false;
  console_write(bytes, count);
}

Status end_printing() {
  // The job ends here: the note stands while the destination or the command takes the rest.
  Status job;
  if (printer_in_job()) {
    show_print_note();
    job = printer_end_job();
  }
  remove_print_note();
  select_screen_record();
  begin_screen_pages();
  return job;
}

void select_screen_output(bool clear) {
  // A job still running here was given up (Esc, a choice taken back, an error shown instead).
  end_printing().ignore();
  if (clear) clear_screen();
}

void report_print_failure(const char* message, const Status& job) {
  show_message(message);
  if (!job.text().empty()) show_message(join_texts("Drucker meldet: ", job.text().c_str(), ""));
}

void end_report(bool printed) {
  if (!printed) {
    select_screen_output(false);
    return;
  }
  // A report that did not reach the printer is never lost without a word: it can be printed
  // again once the printer is there.
  Status job = end_printing();
  if (!job.ok()) report_print_failure("Bericht nicht gedruckt (Drucker)", job);
}

void select_printer_output() {
  begin_screen_pages();
  printer_record.current_line = 1;
  current_record = printer_record;
  current_stream = OutputStream::printer;
  // A job that cannot begin fails at its end, where it is reported.
  printer_begin_job().ignore();
}

YesNo ask_output_channel(int row, int column, int preselected, ChoiceFinish finish,
                         bool ask_page_end) {
  static const char* const items[] = {"Bildschirm", "Drucker"};
  int item = choice_line(preselected, row, column, "Ausgabe über: "_cp, items, finish,
                         no_escape_choice);
  if (item == channel_printer)
    select_printer_output();
  else
    select_screen_output(false);
  if (!ask_page_end) return YesNo::yes;
  int answer_row = row + 2;
  if (current_record.character_set != charset_screen) {
    YesNo to_sheet_end = ask_yes_no(YesNo::no, row + 2, 1, "Bis Blattende ", finish);
    current_record.end_of_sheet = to_sheet_end == YesNo::yes ? 1 : 0;
    answer_row = row + 4;
  }
  return ask_input_correct(answer_row, 1, YesNo::yes, finish);
}

int output_new_lines(int n) {
  for (int i = 0; i < n; ++i) {
    if (!on_screen()) {
      output_control(control_new_line);
    } else {
      if (screen_page.full && !screen_page.stopped) wait_at_full_page();
      if (!screen_page.stopped && !screen_page.at_top) {
        output_control(control_new_line);
        note_screen_line_end();
      }
    }
    int line = current_record.current_line + 1;
    int page = current_record.lines_per_page;
    if (page > 0) {
      // Lines count from 1: the line after the last of the page is line 1 of the next, also
      // on a page of a single line.
      if (line > page) line = (line - 1) % page + 1;
    } else if (line > INT16_MAX) {
      line = INT16_MAX;  // an endless page: the count stops at its limit
    }
    current_record.current_line = static_cast<std::int16_t>(line);
    poll_for_escape();
    if (key_char == keys::esc.ch) return 27;
  }
  return n;
}

int output_to_page_end() {
  if (current_record.lines_per_page <= 0) return 0;
  return output_new_lines(current_record.lines_per_page - current_record.current_line + 1);
}

void feed_to_sheet_end() {
  if (current_record.end_of_sheet != 1) return;
  if (key_char == keys::esc.ch) key_char = 0;
  output_to_page_end();
}

void start_screen_page() {
  clear_screen();
  current_record.current_line = 1;
  begin_screen_pages();
}

void wait_at_screen_report_end() {
  if (!on_screen() || screen_page.stopped) return;
  wait_any_key_more(0, 0);
}

void output_control(int slot) {
  if (slot < 0 || slot >= control_slot_count) return;
  const std::uint8_t* codes = current_record.control[slot];
  std::size_t n = 0;
  while (n < control_code_max && codes[n] != 0) ++n;
  output_bytes(reinterpret_cast<const char*>(codes), n);
}

void output_blanks(int n) {
  if (n < 0) n = current_record.left_margin;
  static const char blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (n > 0) {
    int part = n < 16 ? n : 16;
    output_bytes(blanks, static_cast<std::size_t>(part));
    n -= part;
  }
}

void output_text(const char* text, bool convert) {
  if (!convert || current_record.character_set != charset_epson) {
    output_bytes(text, std::strlen(text));
    return;
  }
  char converted[128];
  std::size_t n = 0;
  for (const char* p = text; *p; ++p) {
    converted[n++] = epson_byte(*p);
    if (n == sizeof converted) {
      output_bytes(converted, n);
      n = 0;
    }
  }
  output_bytes(converted, n);
}

void output_formatted(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  int n = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (n < 0) return;
  std::size_t length = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n)
                                                                 : sizeof line - 1;
  output_bytes(line, length);
}

}  // namespace kasse::reports
