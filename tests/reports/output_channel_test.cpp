#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "config/configuration.h"
#include "platform/cp437.h"
#include "platform/printer.h"
#include "reports/output_channel.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/headless.h"
#include "tests/support/test_support.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::reports;
using namespace kasse::testing;
using kasse::Status;

namespace {

// The printer writes into a file of the test directory.
class OutputChannel : public ShopDirectory {
 protected:
  void SetUp() override {
    ShopDirectory::SetUp();
    headless_start();
    start_toolkit();
    reset_configuration();
    printer_file = root + "/printer.out";
    setenv("DOSPRN", printer_file.c_str(), 1);
    fill_default_printer_record(printer_record);
  }
  void TearDown() override {
    select_screen_output(false);
    unsetenv("DOSPRN");
    ShopDirectory::TearDown();
  }
  // What the printer received; the job is ended first.
  std::string printed() {
    select_screen_output(false);
    return read_host_file(printer_file);
  }
  std::string printer_file;
};

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(OutputChannel, ScreenLinesCountAndGoToTheConsole) {
  select_screen_output(true);
  EXPECT_EQ(current_stream, OutputStream::screen);
  output_blanks(-1);  // the screen has no margin
  output_text("Größe"_cp, true);
  EXPECT_EQ(output_new_lines(2), 2);
  output_formatted("%-6s|%5d", "Summe", 1234);
  EXPECT_EQ(headless_text(1, 1, 6), "Größe ");
  EXPECT_EQ(headless_text(3, 1, 12), "Summe | 1234");
  EXPECT_EQ(current_record.current_line, 3);
  EXPECT_FALSE(host_file_exists(printer_file));
}

TEST_F(OutputChannel, PrinterGetsMarginControlCodesAndFormattedLines) {
  printer_record.left_margin = 3;
  select_printer_output();
  EXPECT_EQ(current_stream, OutputStream::printer);
  output_blanks(-1);
  output_text("Kasse", false);
  output_new_lines(1);
  output_control(control_condensed_on);
  output_formatted("%7.2f", 12.5);
  output_control(control_condensed_off);
  output_blanks(20);
  output_new_lines(1);
  EXPECT_EQ(escaped(printed()),
            escaped("   Kasse\r\n\x0f  12.50\x12" + std::string(20, ' ') + "\r\n"));
  EXPECT_EQ(current_stream, OutputStream::screen);
  EXPECT_FALSE(printer_in_job());
}

// While a job goes to the printer its note stands at the start of row 25, from its first byte
// to its end; then the cells under it and the cursor are as they were, and the printer got the
// job's bytes only.
TEST_F(OutputChannel, AJobShowsItsNoteUntilItHasEnded) {
  print_at(25, 1, "Zeile 25 mit Text, der unter der Notiz steht");
  set_cursor(12, 7);
  select_printer_output();
  EXPECT_EQ(headless_text(25, 1, 20), "Zeile 25 mit Text, d");  // nothing printed yet
  output_text("Kasse", false);
  output_new_lines(1);
  EXPECT_EQ(headless_text(25, 1, 20), " Wird gedruckt ... d");
  EXPECT_EQ(headless_attribute(25, 1), attribute_selected);
  EXPECT_EQ(headless_attribute(25, 19), attribute_selected);
  EXPECT_EQ(headless_attribute(25, 20), attribute_normal);
  EXPECT_EQ(headless_cursor_row(), 12);
  EXPECT_EQ(headless_cursor_column(), 7);
  EXPECT_EQ(escaped(printed()), escaped("Kasse\r\n"));
  EXPECT_EQ(headless_text(25, 1, 20), "Zeile 25 mit Text, d");
  EXPECT_EQ(headless_attribute(25, 1), attribute_normal);
  EXPECT_EQ(headless_cursor_row(), 12);
  EXPECT_EQ(headless_cursor_column(), 7);
}

TEST_F(OutputChannel, EpsonCharacterSetConvertsGermanLettersOnlyWhenAsked) {
  struct {
    int character_set;
    bool convert;
    std::string want;
  } cases[] = {
      {charset_epson, true, "Gr|~e {[|\\}]~"},
      {charset_epson, false, "Größe äÄöÖüÜß"_cp},
      {charset_ibm, true, "Größe äÄöÖüÜß"_cp},
  };
  for (const auto& c : cases) {
    std::remove(printer_file.c_str());
    printer_record.character_set = static_cast<std::int16_t>(c.character_set);
    select_printer_output();
    char text[32];
    std::strcpy(text, "Größe äÄöÖüÜß"_cp);
    output_text(text, c.convert);
    EXPECT_EQ(escaped(printed()), escaped(c.want)) << c.character_set << c.convert;
    EXPECT_STREQ(text, "Größe äÄöÖüÜß"_cp);  // the caller's text is unchanged
  }
}

TEST_F(OutputChannel, LineCounterWrapsAndPageEndFeedsAWholeSheet) {
  select_printer_output();
  current_record.current_line = 72;
  EXPECT_EQ(output_new_lines(1), 1);
  EXPECT_EQ(current_record.current_line, 1);
  EXPECT_EQ(output_to_page_end(), 72);
  EXPECT_EQ(current_record.current_line, 1);
  current_record.current_line = 70;
  EXPECT_EQ(output_to_page_end(), 3);
  EXPECT_EQ(current_record.current_line, 1);
  std::string out = printed();
  EXPECT_EQ(out.size(), 2u * (1 + 72 + 3));
  EXPECT_EQ(count_of(out, "\r\n"), 1 + 72 + 3);
}

TEST_F(OutputChannel, OnAPageOfOneLineEveryLineEndStartsTheNextPage) {
  printer_record.lines_per_page = 1;
  select_printer_output();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(output_new_lines(1), 1);
    EXPECT_EQ(current_record.current_line, 1);
  }
  EXPECT_EQ(output_to_page_end(), 1);
  EXPECT_EQ(printed(), "\r\n\r\n\r\n\r\n");
}

TEST_F(OutputChannel, PageLengthZeroIsAnEndlessPage) {
  printer_record.lines_per_page = 0;
  select_printer_output();
  EXPECT_EQ(output_new_lines(3), 3);
  EXPECT_EQ(current_record.current_line, 4);
  EXPECT_EQ(output_to_page_end(), 0);
  current_record.current_line = 32767;
  EXPECT_EQ(output_new_lines(1), 1);
  EXPECT_EQ(current_record.current_line, 32767);
  EXPECT_EQ(printed(), "\r\n\r\n\r\n\r\n");
}

TEST_F(OutputChannel, EverySelectionStartsAtLineOne) {
  select_printer_output();
  output_new_lines(5);
  EXPECT_EQ(current_record.current_line, 6);
  select_printer_output();
  EXPECT_EQ(current_record.current_line, 1);
  EXPECT_EQ(printer_record.current_line, 1);
  output_new_lines(2);
  select_screen_output(false);
  EXPECT_EQ(current_record.current_line, 1);
  EXPECT_EQ(current_record.lines_per_page, 24);
  start_screen_page();
  EXPECT_EQ(current_record.current_line, 1);
}

TEST_F(OutputChannel, EscTypedAheadStopsAtTheNextLineEnd) {
  select_printer_output();
  headless_type_ahead(keys::esc);
  EXPECT_EQ(output_new_lines(10), 27);
  EXPECT_EQ(current_record.current_line, 2);
  // With Esc as the last key the output stops after the first line end again.
  EXPECT_EQ(output_new_lines(10), 27);
  EXPECT_EQ(printed(), "\r\n\r\n");
  // Other keys typed ahead do not stop it.
  key_char = 0;
  select_screen_output(true);
  headless_type_ahead(char_key('x'));
  headless_type_ahead(keys::cr);
  EXPECT_EQ(output_new_lines(3), 3);
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(OutputChannel, ControlSequencesEndAtTheirZeroByte) {
  std::uint8_t slot[control_slot_size] = {27, 0, 69, 0, 0};
  std::memcpy(printer_record.control[control_bold_on], slot, sizeof slot);
  std::memset(printer_record.control[control_special_on], 0x41, control_slot_size);
  select_printer_output();
  output_control(control_bold_on);
  output_control(control_special_on);  // no terminating 0: at most four codes
  output_control(0);                   // always empty
  EXPECT_EQ(escaped(printed()), escaped("\x1b"
                                        "AAAA"));
}

TEST_F(OutputChannel, AskingForTheScreenPutsTheConfirmationTwoRowsLower) {
  headless_keys({keys::esc});  // only the error tone
  headless_check([] {
    EXPECT_EQ(headless_text(20, 1, 37), "Ausgabe über:  Bildschirm  Drucker   ");
    EXPECT_EQ(headless_attribute(20, 15), attribute_selected);
  });
  headless_key(keys::cr);
  headless_check([] {
    EXPECT_EQ(headless_text(22, 1, 17), "Eingabe richtig: ");
    EXPECT_EQ(headless_row_utf8(24), std::string(80, ' '));
  });
  headless_key(keys::cr);
  EXPECT_EQ(ask_output_channel(20, 1, channel_screen, finish_erase, true), YesNo::yes);
  EXPECT_EQ(headless_beeps(), 1);
  EXPECT_EQ(current_stream, OutputStream::screen);
  EXPECT_EQ(current_record.end_of_sheet, 0);
}

TEST_F(OutputChannel, AskingForThePrinterAsksForTheSheetEnd) {
  headless_keys({keys::right, keys::cr});
  headless_check([] {
    EXPECT_EQ(headless_text(22, 1, 14), "Bis Blattende ");
    EXPECT_EQ(headless_attribute(22, 19), attribute_selected);  // "Nein" preselected
  });
  headless_keys({char_key('j'), keys::cr});
  headless_check([] { EXPECT_EQ(headless_text(24, 1, 17), "Eingabe richtig: "); });
  headless_keys({keys::right, keys::cr});
  EXPECT_EQ(ask_output_channel(20, 1, channel_screen, finish_erase, true), YesNo::no);
  EXPECT_EQ(current_stream, OutputStream::printer);
  EXPECT_EQ(current_record.end_of_sheet, 1);
  EXPECT_EQ(headless_keys_left(), 0u);

  // Without the page-end question the choice alone decides.
  headless_keys({keys::cr});
  EXPECT_EQ(ask_output_channel(20, 1, channel_printer, finish_erase, false), YesNo::yes);
  EXPECT_EQ(current_stream, OutputStream::printer);
  EXPECT_EQ(headless_keys_left(), 0u);
}

namespace {

const char* const page_prompt = "Weiter mit beliebiger Taste, Abbruch mit ESC";

// Lines "Zeile 1" to "Zeile n", one line end after each; the last result of output_new_lines.
int write_numbered_lines(int n) {
  int result = 0;
  for (int k = 1; k <= n; ++k) {
    output_formatted("Zeile %d", k);
    result = output_new_lines(1);
  }
  return result;
}

std::string row_text(int row) {
  std::string text = headless_text(row, 1, 80);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace

// A screen page is the 24 rows above the last: there the output waits before anything more is
// written, a key shows the rest from the top of a cleared screen, and a line end that would open
// the new page is not written.
TEST_F(OutputChannel, TheScreenWaitsAtEachFullPage) {
  select_screen_output(true);
  headless_check([] {
    for (int row = 1; row <= 24; ++row)
      EXPECT_EQ(row_text(row), "Zeile " + std::to_string(row)) << headless_screen_utf8();
    EXPECT_EQ(row_text(25), page_prompt);
  });
  headless_type(" ");
  headless_check([] {
    EXPECT_EQ(row_text(1), "Zeile 25") << headless_screen_utf8();
    EXPECT_EQ(row_text(24), "Zeile 48");
    EXPECT_EQ(row_text(25), page_prompt);
  });
  headless_type("x");
  EXPECT_EQ(write_numbered_lines(48), 1);
  output_new_lines(2);  // the new page does not begin with empty rows
  output_text("Ende", false);
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(row_text(1), "Ende") << headless_screen_utf8();
  EXPECT_EQ(row_text(2), "");
  // A page that is full only at the end of the report asks nothing: the caller's last question
  // stands on the last row.
  start_screen_page();
  write_numbered_lines(24);
  headless_type(" ");
  wait_at_screen_report_end();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(row_text(1), "Zeile 1");
  EXPECT_EQ(row_text(25), "Weiter: Bitte eine Taste drücken");
}

// Esc at a full page stops the report: what its layout still writes does not reach the screen,
// the report's own end asks nothing more, and the next screen output is shown again.
TEST_F(OutputChannel, EscAtAFullPageStopsTheReport) {
  select_screen_output(true);
  headless_key(keys::esc);
  EXPECT_EQ(write_numbered_lines(30), 27);
  EXPECT_EQ(key_char, keys::esc.ch);
  EXPECT_EQ(row_text(24), "Zeile 24") << headless_screen_utf8();
  EXPECT_EQ(row_text(25), page_prompt);
  EXPECT_EQ(row_text(1), "Zeile 1");
  wait_at_screen_report_end();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(row_text(25), page_prompt);
  key_char = 0;
  select_screen_output(true);
  output_text("Neu", false);
  EXPECT_EQ(row_text(1), "Neu");
}

// The printer's lines are not paged by the screen: no question, no key taken.
TEST_F(OutputChannel, ThePrinterIsNotPagedByTheScreen) {
  select_printer_output();
  EXPECT_EQ(write_numbered_lines(60), 1);
  wait_at_screen_report_end();
  std::string want;
  for (int k = 1; k <= 60; ++k) want += "Zeile " + std::to_string(k) + "\r\n";
  EXPECT_EQ(printed(), want);
  EXPECT_EQ(row_text(25), "");
}

// The end of a print job gives its outcome: a destination that could not be opened when the job
// began, or a write that did not reach it, fails the job; the screen is selected either way.
TEST_F(OutputChannel, PrintJobThatFailsIsTheOutcomeOfItsEnd) {
  EXPECT_EQ(end_printing(), 0);  // no job
  struct {
    const char* what;
    std::string destination;
    rlim_t size_limit;  // 0: none
    bool fails;
  } cases[] = {
      {"printed", printer_file, 0, false},
      {"destination that cannot be opened", root + "/FEHLT/PRN.OUT", 0, true},
      {"write that does not reach the destination", printer_file, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(printer_file.c_str());
    setenv("DOSPRN", c.destination.c_str(), 1);
    Status job;
    {
      std::unique_ptr<FileSizeLimit> limit;
      if (c.size_limit > 0) {
        limit = std::make_unique<FileSizeLimit>(c.size_limit);
        ASSERT_TRUE(limit->ok());
      }
      select_printer_output();
      output_text("Kassenbon", false);
      output_new_lines(1);
      job = end_printing();
    }
    EXPECT_EQ(current_stream, OutputStream::screen);
    EXPECT_FALSE(printer_in_job());
    if (c.fails) {
      EXPECT_EQ(job, print_job_failed);
      EXPECT_EQ(job.text(), "");  // a destination, no command: nothing said of the failure
    } else {
      EXPECT_EQ(job, 0);
      EXPECT_EQ(read_host_file(printer_file), "Kassenbon\r\n");
    }
  }
}
