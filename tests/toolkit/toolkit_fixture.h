// The screen tests of the toolkit: a fresh headless console and a fresh toolkit for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "tests/support/headless.h"
#include "toolkit/screen.h"

class ToolkitScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    kasse::testing::headless_start();
    kasse::toolkit::start_toolkit();
  }
};

// The attributes of the cells from column to column + length - 1 of a row, all equal to `want`?
inline ::testing::AssertionResult cells_have_attribute(int row, int column, int length, int want) {
  for (int c = column; c < column + length; ++c)
    if (kasse::testing::headless_attribute(row, c) != want)
      return ::testing::AssertionFailure()
             << "row " << row << " column " << c << " has attribute "
             << int(kasse::testing::headless_attribute(row, c)) << ", want " << want << "\n"
             << kasse::testing::headless_screen_utf8();
  return ::testing::AssertionSuccess();
}

// Row 25 (or any row) blank over all 80 columns with attribute 7.
inline bool row_blank(int row) {
  return kasse::testing::headless_row_utf8(row) == std::string(80, ' ') &&
         cells_have_attribute(row, 1, 80, 7);
}
