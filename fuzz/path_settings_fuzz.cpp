// PARAM.SYS as RUMO and BELVINAN load it at their start, and as BELVINAN's directory editor
// saves it again: loaded, the data file names formed from it, saved and loaded once more.
#include <cstring>

#include "config/path_settings.h"
#include "fuzz/fuzz_shop.h"
#include "toolkit/messages.h"

using namespace kasse::toolkit;
using namespace kasse::config;
using kasse::Status;

namespace {

void check_directory(const char* what, const char* directory) {
  FUZZ_CHECK(std::memchr(directory, 0, directory_width + 1) && !std::strchr(directory, '\n'),
             "%s loaded longer than %d characters or with a line end", what, directory_width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzShopVisit visit;
  Status result = load_input(path_settings_name, data, size, load_path_settings,
                             "load_path_settings", {error_read});
  if (result != 0) return 0;
  check_directory("program directory", path_settings.program_directory);
  check_directory("data directory", path_settings.data_directory);
  form_article_paths();
  char path[data_path_size];
  make_data_path(path, sizeof path, "T_050391.DAT");

  const PathSettings loaded = path_settings;
  result = save_path_settings();
  check_result("save_path_settings", result, {}, path_settings_name);
  path_settings = PathSettings{};
  result = load_path_settings();
  check_result("load_path_settings after saving", result, {}, path_settings_name);
  check_saved_text("program directory", loaded.program_directory, path_settings.program_directory);
  check_saved_text("data directory", loaded.data_directory, path_settings.data_directory);
  return 0;
}
