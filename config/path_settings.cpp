#include "config/path_settings.h"

#include <cstdio>

#include "config/config_files.h"
#include "config/setting_line.h"
#include "toolkit/messages.h"

namespace kasse::config {

using namespace platform;
using namespace toolkit;

PathSettings path_settings;
char article_index_path[data_path_size];
char article_data_path[data_path_size];

void make_data_path(char* out, std::size_t size, const char* name) {
  std::snprintf(out, size, "%s%s", path_settings.data_directory, name);
}

void form_article_paths() {
  make_data_path(article_index_path, sizeof article_index_path, "DATEN.SCH");
  make_data_path(article_data_path, sizeof article_data_path, "DATEN.DAT");
}

Status load_path_settings() {
  DosFile file;
  // Only a file that is not there is missing; one that cannot be opened (no permission, a
  // failing device) is an access error.
  if (!file.open(path_settings_name, FileMode::read_text))
    return file_error(file.not_found() ? error_missing : error_access, path_settings_name);
  remember_loaded_file(path_settings_name, file);
  PathSettings loaded{};
  SettingReader reader{&file};
  read_setting_line(reader, loaded.program_directory, directory_width);
  read_setting_line(reader, loaded.data_directory, directory_width);
  if (reader.at_end) return file_error(error_read, path_settings_name);
  static_cast<void>(file.close());  // read whole: nothing is lost at its close
  path_settings = loaded;
  return Status();
}

namespace {
bool write_path_settings(DosFile& file) {
  return write_setting_line(file, path_settings.program_directory, directory_width) &&
         write_setting_line(file, path_settings.data_directory, directory_width);
}
}  // namespace

Status save_path_settings() {
  return replace_config_file(path_settings_name, true, error_missing, write_path_settings);
}

}  // namespace kasse::config
