// The export's check of itself before it reports success: every row against its table's
// description (number of fields, type, length, places), the closed value lists, the mandatory
// fields, and the sums (each receipt's VAT rows and payments against its gross, the business
// cases against the lines of the receipts of type Beleg, the payments of a closing against its
// receipts' payments, the closing's totals against its payments).
#pragma once

#include <string>

#include "dsfinvk/export_tables.h"
#include "platform/status.h"

namespace kasse::dsfinvk {

// Where the first fault stands: the file, its row as the file counts them (the column names are
// row 1, the data begin at row 2) and the column; empty when the export passed.
struct CheckFault {
  std::string file;
  int row = 0;
  std::string column;
  std::string text;  // CP437
};

// ok, or dsfinvk_check_failed with "lines.csv, Zeile 3, MENGE: ..." (fault filled in).
[[nodiscard]] Status check_export(const Export& e, CheckFault& fault);

}  // namespace kasse::dsfinvk
