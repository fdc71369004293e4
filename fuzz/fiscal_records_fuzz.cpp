// FISKAL.DAT as the programs read it and write on: read whole (taken, or refused as damaged with
// its path); when taken, opened (which cuts a torn last frame), one cash movement recorded and
// the file read again: what was there reads as before, a receipt left in flight settled, and the
// movement under the number after the last.
#include <cstring>
#include <string>

#include "fiscal/fiscal_records.h"
#include "fuzz/fuzz_shop.h"
#include "platform/error_table.h"

using namespace kasse::platform;
using namespace kasse::fiscal;
using kasse::Result;
using kasse::Status;

namespace {
constexpr const char* records_path = "C:/DATEN/FISKAL.DAT";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzShopVisit visit;
  write_shop_file(records_path, data, size);
  Result<FiscalLog> before = read_fiscal_log("C:/DATEN/");
  // A damaged file is refused under 16 with a text of its own, naming it.
  if (before.status().code() == error_record_length)
    FUZZ_CHECK(before.status().text().rfind("Aufzeichnungen besch", 0) == 0 &&
                   before.status().text().find(records_path) != std::string::npos,
               "damaged records refused with \"%s\"", before.status().text().c_str());
  else
    check_result("read_fiscal_log", before.status(), {error_read}, records_path);
  if (!before.ok()) return 0;
  const FiscalLog& old = before.value();

  FiscalRecords records;
  Status opened = records.open("C:/DATEN/");
  FUZZ_CHECK(opened.ok(), "a file read whole was not opened: %s", opened.text().c_str());
  FUZZ_CHECK(records.log().transactions.size() == old.transactions.size() &&
                 records.log().closings.size() == old.closings.size(),
             "opened with other records than read");
  Result<std::int32_t> number = records.record_cash_movement(Kind::einlage, {2027, 1, 2, 9, 30, 5},
                                                             100, "Fuzz");
  if (old.last_number() == INT32_MAX) {
    FUZZ_CHECK(!number.ok(), "a number past the last one given");
    return 0;
  }
  FUZZ_CHECK(number.ok() && number.value() == old.last_number() + 1,
             "movement recorded as %d after %d: %s", number.ok() ? number.value() : -1,
             old.last_number(), number.status().text().c_str());
  Result<FiscalLog> after = read_fiscal_log("C:/DATEN/");
  FUZZ_CHECK(after.ok(), "written on, the file is refused: %s", after.status().text().c_str());
  const FiscalLog& now = after.value();
  FUZZ_CHECK(now.transactions.size() == old.transactions.size() + 1 &&
                 now.closings.size() == old.closings.size(),
             "%zu transactions after %zu", now.transactions.size(), old.transactions.size());
  for (std::size_t k = 0; k < old.transactions.size(); ++k) {
    const Transaction& a = old.transactions[k];
    const Transaction& b = now.transactions[k];
    FUZZ_CHECK(a.number == b.number && a.kind == b.kind && a.amount == b.amount &&
                   a.total() == b.total() &&
                   (a.outcome == b.outcome ||
                    (a.outcome == Outcome::pending && b.outcome == Outcome::undecided)),
               "transaction %d read otherwise after writing on", a.number);
  }
  for (std::size_t k = 0; k < old.closings.size(); ++k)
    FUZZ_CHECK(old.closings[k] == now.closings[k], "closing %d read otherwise",
               old.closings[k].z_number);
  return 0;
}
