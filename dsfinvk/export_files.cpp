/*
 * Carries an export from the journal to the directory. export_closings collects the tables in
 * memory and hands them to write_export, which checks them, clears the old index, writes the CSV
 * files and finishes with the new index. The first failure ends the run, and files written until
 * then stay.
 */
#include "dsfinvk/export_files.h"

#include <string>

#include "dsfinvk/csv_file.h"
#include "platform/files.h"

namespace kasse::dsfinvk {

namespace {

Status unwritten(const std::string& path) {
  return Status::failure(dsfinvk_unwritten, "Fehler beim Schreiben auf " + path, path);
}

Status write_whole(const std::string& path, const std::string& content) {
  platform::FileReplacement replacement;
  if (!replacement.begin(path.c_str(), false) ||
      !replacement.file().write(content.data(), content.size()) || !replacement.commit())
    return unwritten(path);
  return Status::success();
}

}  // namespace

Status write_export(const Export& e, const DataSupplier& supplier, const char* dos_directory,
                    CheckFault& fault) {
  Status checked = check_export(e, fault);
  if (!checked.ok()) return checked;
  std::string directory = dos_directory;
  // The file names are appended directly, so the directory must end in a separator; an empty name
  // becomes "/".
  if (directory.empty() || (directory.back() != '/' && directory.back() != '\\')) directory += '/';
  if (!platform::dos_directory_exists(directory.c_str()) &&
      !platform::dos_make_directory(directory.c_str()))
    return unwritten(directory);
  std::string index = directory + index_file_name;
  // The directory is synchronised so that the removal is on the device before the first CSV file
  // is replaced.
  if (platform::dos_file_exists(index.c_str()) && (!platform::dos_remove_file(index.c_str()) ||
                                                   !platform::dos_sync_directory_of(index.c_str())))
    return unwritten(index);
  for (const ExportFile& f : e.files) {
    std::string content = header_line(*f.table);
    for (const auto& row : f.rows) content += row_line(*f.table, row);
    Status written = write_whole(directory + f.table->file, content);
    if (!written.ok()) return written;
  }
  return write_whole(index, index_xml(supplier));
}

Result<long> export_closings(journal::Journal& journal, const ExportRange& range,
                             const fiscal::FiscalSettings& settings, const char* dos_directory,
                             CheckFault& fault) {
  // Cleared first, so that a failure while collecting does not leave an earlier fault to the
  // caller.
  fault = {};
  Export e;
  Status status = collect_export(journal, range, settings, e);
  if (!status.ok()) return status;
  DataSupplier supplier{settings.shop_name,
                        std::string(settings.street) + ", " + settings.postcode + " " +
                            settings.town,
                        "Kassenabschl\x81sse Z " + std::to_string(range.from_z) + " bis " +
                            std::to_string(range.to_z)};
  status = write_export(e, supplier, dos_directory, fault);
  if (!status.ok()) return status;
  // Counts one row per fiscal record, so aborted receipts and cash movements are included.
  return static_cast<long>(e.file("transactions.csv")->rows.size());
}

}  // namespace kasse::dsfinvk
