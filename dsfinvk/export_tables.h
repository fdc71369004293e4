// The rows of the DSFinV-K tables for a range of Kassenabschlüsse (Z numbers) of a shop, made
// from the journal's legal records as they were stored: a closing's figures, each numbered
// transaction and a booked receipt's positions with their VAT.
//
// A receipt's head carries its printed amounts (sum and discount), never sums made again from its
// lines. BON_TYP: a booked receipt "Beleg", a booked Storno "AVBelegstorno" (its original in
// references), an abandoned sale or a receipt not booked "AVBelegabbruch" (amounts 0); a cash
// movement is a "Beleg" of one line whose GV_TYP is its business case, not taxable (key 5). The
// closing's business cases count the receipts of type Beleg only; the cash movements come from
// the closing's own figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsfinvk/tables.h"
#include "fiscal/fiscal_settings.h"
#include "journal/journal.h"
#include "platform/status.h"

namespace kasse::dsfinvk {

// The failures of the export: nothing to export, a row the self-check refuses, a file that
// cannot be written.
inline constexpr int dsfinvk_refused = 220;
inline constexpr int dsfinvk_check_failed = 221;
inline constexpr int dsfinvk_unwritten = 222;

struct ExportRange {
  std::int32_t shop;
  std::int32_t from_z, to_z;  // both included
};

struct ExportFile {
  const Table* table;
  std::vector<std::vector<std::string>> rows;  // fields in CP437, as row_line takes them
};

// One file per table, in the order of tables().
struct Export {
  std::vector<ExportFile> files;
  ExportFile* file(const char* name);
  const ExportFile* file(const char* name) const;
};

// An export with every table and no rows.
Export empty_export();

// The rows of the closings from_z to to_z of the shop, with the master data and VAT keys of
// `settings`. dsfinvk_refused when the journal holds none of them or not all; the journal's
// failure when it cannot be read.
[[nodiscard]] Status collect_export(journal::Journal& journal, const ExportRange& range,
                                    const fiscal::FiscalSettings& settings, Export& out);

}  // namespace kasse::dsfinvk
