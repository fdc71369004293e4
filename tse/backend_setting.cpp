/*
 * Reads the choice of signing device from a short text file and turns it into an opened device.
 * read_backend_setting builds the path, reads three lines and checks them before it gives out a
 * setting; open_device takes such a setting and returns the device behind the common interface.
 * Both report failure through their result, so the caller tests ok() before it uses the value.
 */
#include "tse/backend_setting.h"

#include "config/setting_line.h"
#include "platform/cp437.h"
#include "platform/error_table.h"
#include "platform/files.h"
#include "tse/simulator.h"

namespace kasse::tse {

namespace {

Status setting_refused(const std::string& path, const char* why) {
  return Status::failure(error_refused, path + ": " + why, path);
}

}  // namespace

Result<BackendSetting> read_backend_setting(const std::string& data_directory) {
  std::string path = data_directory;
  // "C:/DATEN" becomes "C:/DATEN/TSE.SYS"; an empty directory leaves the bare file name.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += backend_file_name;
  platform::DosFile file;
  if (!file.open(path.c_str(), platform::FileMode::read_text)) {
    return platform::file_error(file.not_found() ? platform::error_missing : platform::error_read,
                                path.c_str());
  }
  config::SettingReader reader{&file};
  char backend[backend_line_width + 1];
  char place[backend_line_width + 1];
  read_setting_line(reader, backend, backend_line_width);
  // One reader serves all three lines, so its flags are kept here before the next line is read.
  const bool backend_cut = reader.cut || reader.not_text;
  read_setting_line(reader, place, backend_line_width);
  const bool place_cut = reader.cut || reader.not_text;
  char printer[backend_line_width + 1];
  read_setting_line(reader, printer, backend_line_width);
  // A read error is reported before the lines are judged, so that it does not appear as a
  // malformed line.
  if (file.error()) return platform::file_error(platform::error_read, path.c_str());
  if (backend_cut || place_cut || reader.cut || reader.not_text) {
    return setting_refused(path, "Zeile zu lang oder kein Text");
  }
  // Any third line other than the exact printer word just leaves escpos_printer false and refuses
  // nothing.
  BackendSetting setting{backend, place, std::string(printer) == backend_escpos_printer};
  if (setting.backend != backend_simulator) {
    return setting_refused(path, "TSE-Anschluss unbekannt");
  }
  if (setting.place.empty()) return setting_refused(path, "Verzeichnis der TSE fehlt");
  return setting;
}

Result<std::unique_ptr<Device>> open_device(const BackendSetting& setting) {
  if (setting.backend == backend_simulator) {
    Result<std::unique_ptr<Simulator>> simulator = Simulator::open(setting.place);
    if (!simulator.ok()) return simulator.status();
    // Ownership passes to the caller, now as the base class.
    return std::unique_ptr<Device>(std::move(simulator).value());
  }
  return Status::failure(error_refused, "TSE-Anschluss unbekannt: " + setting.backend);
}

}  // namespace kasse::tse
