// The layout of a day's totals through the output channel, on the screen and on the printer
// stream: the totals of small day files written byte for byte, line for line.
#include "reports/totals_layout.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/device_record.h"
#include "daybook/day_file.h"
#include "daybook/day_totals.h"
#include "platform/cp437.h"
#include "reports/output_channel.h"
#include "tests/daybook/day_totals_fixture.h"
#include "tests/daybook/totals_cases.h"
#include "tests/support/headless.h"
#include "tests/support/test_support.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::reports;
using namespace kasse::testing;
using kasse::Status;

namespace {

const char* const refused = "Ergebnis wird zu groß/klein"_cp;

// A refused sum shows its message and waits for CR.
void expect_refused_then_cr() {
  headless_check([] {
    EXPECT_EQ(headless_text(24, 3, static_cast<int>(std::strlen(refused))), cp437_to_utf8(refused))
        << headless_screen_utf8();
  });
  headless_key(keys::cr);
}

class TotalsLayout : public DayTotalsTest {
 protected:
  void SetUp() override {
    DayTotalsTest::SetUp();
    printer = root + "/PRN.OUT";
    ::setenv("DOSPRN", printer.c_str(), 1);
    fill_default_printer_record(printer_record);  // margin 2, CR LF
    fill_screen_record();
    select_screen_output(true);
  }
  void TearDown() override {
    close_day_file().ignore();
    select_screen_output(false);
    ::unsetenv("DOSPRN");
    DayTotalsTest::TearDown();
  }
  // A fresh console, the case's rates and day file; a refused sum is answered with CR.
  void start_case(const TotalsCase& c) {
    headless_start();
    set_case_rates(vat_table, c.rates);
    open_day(c.file);
    if (c.stops) expect_refused_then_cr();
  }
  // The totals of the open day file written through the channel: false when a sum was refused.
  bool total_and_write(Status& result) {
    DayTotals totals;
    result = total_day_file(totals, vat_table);
    if (result != 0) return false;
    return write_day_totals({day_file.name, "05.03.91", "12:34"}, day_file.header, totals,
                            vat_table);
  }
  std::string printer;
};

std::string screen_line(int row) {
  std::string text = headless_text(row, 1, 80);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

TEST_F(TotalsLayout, LinesOnThePrinter) {
  for (const TotalsCase& c : totals_cases()) {
    SCOPED_TRACE(c.what);
    ::unlink(printer.c_str());
    start_case(c);
    select_printer_output();
    Status result;
    EXPECT_EQ(total_and_write(result), !c.stops);
    EXPECT_EQ(result, c.stops && c.lines.empty() ? totals_overflow : 0);
    select_screen_output(false);
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(escaped(host_file_exists(printer) ? read_host_file(printer) : ""),
              escaped(printed_totals(c)));
  }
}

TEST_F(TotalsLayout, LinesOnTheScreen) {
  for (const TotalsCase& c : totals_cases()) {
    SCOPED_TRACE(c.what);
    start_case(c);
    start_screen_page();
    Status result;
    EXPECT_EQ(total_and_write(result), !c.stops);
    EXPECT_EQ(headless_keys_left(), 0u);
    for (std::size_t k = 0; k < c.lines.size(); ++k)
      EXPECT_EQ(screen_line(static_cast<int>(k) + 1), cp437_to_utf8(c.lines[k].c_str()))
          << "row " << k + 1 << "\n"
          << headless_screen_utf8();
    if (!c.stops) {
      // Every line counted; the cursor at the start of the line after the last.
      int rows = static_cast<int>(c.lines.size());
      EXPECT_EQ(current_record.current_line, rows + 1);
      EXPECT_EQ(headless_cursor_row(), rows + 1);
      EXPECT_EQ(headless_cursor_column(), 1);
    }
  }
  EXPECT_FALSE(host_file_exists(printer));
}
