// The output channel of RUMO and VONRUMO: receipts and reports go to the screen or to the printer
// through the current device record (config/device_record.h), which counts the lines of the page.
#pragma once

#include <cstddef>

#include "platform/status.h"
#include "toolkit/menus.h"

namespace kasse::reports {

// On the screen a report waits at each full page: a line end that reaches the last row is
// followed, before anything else is written, by "Weiter mit beliebiger Taste, Abbruch mit ESC"
// there; a key begins the next page at the top of a cleared screen, Esc (key_char) stops the
// report: nothing more of it is written until the screen is selected or a page started again.
// The printer's output is not paged here.

// Selects the screen (clearing it first when asked to); a print job that runs is ended and
// given up: what printed takes the job's outcome with end_printing first.
void select_screen_output(bool clear);
// Ends the print job that runs (" Wird gedruckt ... " stands while the destination or the
// command takes the rest) and selects the screen, not cleared: ok, or the job's failure (its
// text what the print command said of it, or empty). Ok when no job runs.
Status end_printing();
// Selects the printer and begins a print job; it runs until the screen is selected again. From
// its first byte to its end " Wird gedruckt ... " stands at the start of row 25; the cells under
// it come back when the job has ended.
void select_printer_output();
// After a print job that failed (`job`, from end_printing): `message` in a message box, then
// what the print command said of the failure ("Drucker meldet: " and the first line of its
// error output), when it said something.
void report_print_failure(const char* message, const Status& job);
// The end of a report: one that went to the printer (`printed`) ends its print job and says
// "Bericht nicht gedruckt (Drucker)" when the job failed; the screen is selected either way.
void end_report(bool printed);

// The items of "Ausgabe über: ".
inline constexpr int channel_screen = 1, channel_printer = 2;

// "Ausgabe über: " Bildschirm/Drucker at (row, column) with `preselected` item and the choice
// line's finish; channel_screen selects the screen (not cleared), channel_printer the printer.
// Without `ask_page_end` returns YesNo::yes at once; otherwise asks "Bis Blattende " for a
// printer and then "Eingabe richtig: ": YesNo::yes go on, YesNo::no choose again.
toolkit::YesNo ask_output_channel(int row, int column, int preselected,
                                  toolkit::ChoiceFinish finish, bool ask_page_end);

// n line ends (slot 1) with the line counter and the Esc poll: n, or 27 when Esc stopped it.
int output_new_lines(int n);
// Line ends to the top of the next sheet; nothing on an endless page (0 lines per page).
int output_to_page_end();
// After a report: the feed to the top of the next sheet when the printer values ask for it
// ("Bis Blattende"). An Esc that stopped the report has been answered; it does not cut the feed
// short.
void feed_to_sheet_end();
// Clears the screen and starts the count at line 1.
void start_screen_page();
// The end of a report on the screen: "Weiter: Bitte eine Taste drücken " at the cursor, unless
// the report was stopped at a full page (that Esc has answered it). Nothing on the printer.
void wait_at_screen_report_end();
// Writes a control-sequence slot of the current record.
void output_control(int slot);
// n blanks; n < 0: as many as the left margin.
void output_blanks(int n);
// Writes the text; with `convert` and the Epson character set the German letters become the
// Epson German bytes (the caller's text is not changed).
void output_text(const char* text, bool convert);
// A line composed with a format string, written unconverted to the current stream (cut to
// 255 bytes).
void output_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Bytes to the current stream, unchanged.
void output_bytes(const char* bytes, std::size_t count);

}  // namespace kasse::reports
