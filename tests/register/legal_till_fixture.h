// A shop of the sale tests in the legal mode, its till's records open, for the entries of the
// cash movements and the Kassenabschluss: VONRUMO's transfer in a stand-in that counts its calls
// and answers with the exit status the test sets.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fiscal/fiscal_records.h"
#include "fiscal/fiscal_settings.h"
#include "register/fiscal_till.h"
#include "tests/fiscal/fiscal_fixture.h"
#include "tests/register/sale_fixture.h"

// The transfers asked for, as the stand-in saw them, and what the next ones answer.
struct TransferCalls {
  std::vector<std::string> calls;  // host path and arguments, blank-separated
  std::vector<int> exit_statuses;  // one per call, in order; 0 after the last
};
inline TransferCalls transfer_calls;

inline kasse::Result<kasse::platform::ProgramRun> transfer_stand_in(
    const char* host_path, std::span<const char* const> args) {
  std::string call = host_path;
  for (const char* arg : args) call += std::string(" ") + arg;
  std::size_t k = transfer_calls.calls.size();
  transfer_calls.calls.push_back(call);
  int status = k < transfer_calls.exit_statuses.size() ? transfer_calls.exit_statuses[k] : 0;
  return kasse::platform::ProgramRun{status, status == 0 ? "Übertragen: 1 Tagesdatei\n"
                                                         : "T_050391.DAT: Journal gesperrt\n"};
}

class LegalTill : public SaleTest {
 protected:
  void SetUp() override {
    SaleTest::SetUp();
    transfer_calls = TransferCalls{};
    kasse::testing::write_host_file(data("FISKAL.SYS"), fiscal_file_of(shop_fiscal_lines()));
    ASSERT_TRUE(kasse::rumo::open_till_records()) << kasse::testing::headless_screen_utf8();
  }
  void TearDown() override {
    kasse::rumo::close_till_records();
    kasse::fiscal::fiscal_settings = kasse::fiscal::default_fiscal_settings();
    kasse::rumo::fiscal_receipt = kasse::rumo::FiscalReceipt{};
    SaleTest::TearDown();
  }
  kasse::testing::ScopedProgramRunner transfer{transfer_stand_in};

  kasse::fiscal::FiscalLog fiscal_log() {
    kasse::Result<kasse::fiscal::FiscalLog> log = kasse::fiscal::read_fiscal_log("C:/DATEN/");
    EXPECT_TRUE(log.ok()) << log.status().text();
    return log.ok() ? log.value() : kasse::fiscal::FiscalLog{};
  }
};

// A printed amount line: the label to 17 columns, the currency to 4, the amount to 12.
inline std::string amount_line(const char* label, const char* amount) {
  char line[64];
  std::snprintf(line, sizeof line, "%-17s%4s%12s", label, "DM", amount);
  return line;
}

// The positions of the texts in `text`, each after the one before; npos for the first missing.
inline std::string first_missing_in_order(const std::string& text,
                                          const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& part : parts) {
    std::size_t found = text.find(part, at);
    if (found == std::string::npos) return part;
    at = found + part.size();
  }
  return "";
}
