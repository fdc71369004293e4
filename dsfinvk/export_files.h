// The export written into a directory: the 20 CSV files and index.xml. The rows pass the
// self-check before anything is written; an index.xml already there is removed first and the
// new one written last, each file whole (a temporary that gets its name once it is on the
// device), so that a directory with an index.xml holds a complete export that passed, and an
// interrupted or failed export leaves files without an index.xml.
#pragma once

#include "dsfinvk/export_tables.h"
#include "dsfinvk/index_xml.h"
#include "dsfinvk/self_check.h"
#include "platform/status.h"

namespace kasse::dsfinvk {

inline constexpr const char* index_file_name = "index.xml";

// The DOS directory ("C:/EXPORT/", made when missing, one level) gets the export: ok;
// dsfinvk_check_failed (fault filled in, nothing written); dsfinvk_unwritten naming the file.
[[nodiscard]] Status write_export(const Export& e, const DataSupplier& supplier,
                                  const char* dos_directory, CheckFault& fault);

// The closings of the range from the journal, checked and written: collect_export and
// write_export. The number of transactions written, or the first failure.
[[nodiscard]] Result<long> export_closings(journal::Journal& journal, const ExportRange& range,
                                           const fiscal::FiscalSettings& settings,
                                           const char* dos_directory, CheckFault& fault);

}  // namespace kasse::dsfinvk
