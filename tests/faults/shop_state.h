// The files of a shop for the fault suites: old states written byte for byte, and each kind of
// file read back as the programs read it, as a text that names everything a program would see
// (or why it refuses the file). Two states are the same exactly when their texts are.
#pragma once

#include <string>
#include <vector>

#include "daybook/day_file.h"
#include "tests/config/config_fixture.h"
#include "tests/register/sale_fixture.h"

// A shop directory with PARAM.SYS naming C:/ and C:/DATEN/, the article paths formed and the
// day file of 05.03.91 named; every file closed again after the test.
class ShopFiles : public ConfigTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// BELVIN.SYS, MWST.SYS and DRUCK.SYS of the sale tests; DATEN.SCH and DATEN.DAT with articles.
void write_configuration();
void write_articles(const std::vector<TestArticle>& articles);

// "DATEN/" + name, below the shop directory (the current directory of a test).
std::string data_path(const char* name);
// The names in a host directory, without "." and "..".
std::vector<std::string> directory_entries(const std::string& directory);

// A day file (05.03.91) with one receipt of one position (Brot, 2.50, paid cash).
std::string one_receipt_day_file();
// The receipt that the suites book: two positions in line records 1 and 2, its header.
void fill_receipt_positions();
kasse::daybook::ReceiptHeader test_receipt_header();

// The day file of 05.03.91: its counts and totals and every receipt, walked from slot 1; "torn"
// where the counts do not describe the receipts.
std::string day_file_state();
// DATEN.SCH and DATEN.DAT as the sale reads them: every entry with its article record, in the
// index's order; "torn" where the order, a record number or a record does not fit. The opening
// for update (which finishes an interrupted deletion) must work too.
std::string article_state();
// PARAM.SYS, BELVIN.SYS, MWST.SYS and DRUCK.SYS through their loaders.
std::string configuration_state();
// The five base files: missing, or what their loader takes from them.
std::string base_file_state();
