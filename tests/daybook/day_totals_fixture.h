// A shop directory at the rates of the totals cases (14 % and 7 %), with the day file
// T_050391.DAT of given bytes open read only: the totals of a day and their layout.
#pragma once

#include <string>

#include "daybook/day_file.h"
#include "tests/config/config_fixture.h"
#include "tests/daybook/totals_cases.h"
#include "toolkit/messages.h"

class DayTotalsTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    set_case_rates(kasse::config::vat_table, {});
  }
  void TearDown() override {
    kasse::daybook::close_day_file().ignore();
    ConfigTest::TearDown();
  }
  // The day file T_050391.DAT with these bytes, open read only with its header in memory.
  void open_day(const std::string& bytes) {
    kasse::daybook::close_day_file().ignore();
    kasse::testing::write_host_file(data("T_050391.DAT"), bytes);
    kasse::daybook::day_file_name("050391");
    ASSERT_EQ(kasse::daybook::open_day_file(kasse::daybook::DayFileMode::read_only), 0);
  }
};
