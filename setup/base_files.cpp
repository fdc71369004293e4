#include "setup/base_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "articles/article_files.h"
#include "config/device_record.h"
#include "config/path_settings.h"
#include "config/rate_records.h"
#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "setup/directories.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::belvinan {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace articles;

namespace {

inline constexpr int decimals_input_column = 48;
inline constexpr FieldType decimals_type = FieldKind::digits;

// The number of decimal places of quantities, as confirmed for BELVIN.SYS.
int quantity_decimals = 0;

Status create_index_file() { return create_article_index(article_index_path); }
Status create_data_file() { return create_article_data(article_data_path); }
Status create_settings_file() { return create_shop_settings(quantity_decimals); }

// The base files in the order of their creation.
struct BaseFile {
  const char* name;  // in the data directory
  Status (*create)();
};
const BaseFile base_files[] = {{"DATEN.SCH", create_index_file},
                               {"DATEN.DAT", create_data_file},
                               {"DRUCK.SYS", create_device_record},
                               {"MWST.SYS", create_vat_table},
                               {"BELVIN.SYS", create_settings_file}};

// The data directory of a fresh shop, when it is not there yet: one level, in a directory that
// exists. 15 with the directory's name when it cannot be made.
Status make_data_directory() {
  char directory[data_path_size];
  copy_cut(directory, path_settings.data_directory, data_path_size - 1);
  if (directory[0] == 0 || dos_directory_exists(directory)) return Status();
  if (!dos_make_directory(directory)) return file_error(error_create, directory);
  // The new directory's entry reaches the disk with its parent; if it cannot, the directory
  // may be gone after a power cut together with everything created in it.
  int end = static_cast<int>(std::strlen(directory));
  while (end > 0 && (directory[end - 1] == '/' || directory[end - 1] == '\\')) directory[--end] = 0;
  if (!dos_sync_directory_of(directory)) return file_error(error_create, directory);
  return Status();
}

enum class Creation { made, already_there, given_up };

// One base file, with the retry question after a failure. A file that is there already is left
// as it is.
Creation create_base_file(const BaseFile& file) {
  for (;;) {
    Status result = file.create();
    if (result.ok()) return Creation::made;
    if (result.code() == error_exists) return Creation::already_there;
    ask_retry(result.text().c_str());
    if (key_char == keys::esc.ch) return Creation::given_up;
  }
}

// Asks for the decimal places until the user confirms them; false after ESC.
bool ask_decimals() {
  for (;;) {
    set_shared_field("Anzahl der Nachkomma-Stellen bei Menge ", "0", 3, 1, decimals_input_column, 1,
                     decimals_type);
    if (input_in_range(shared_field, 0, max_quantity_decimals) == input_escape) return false;
    int decimals = std::atoi(shared_field.text);  // an empty input counts as 0
    if (ask_input_correct(5, 1, YesNo::yes, finish_keep) == YesNo::yes) {
      quantity_decimals = decimals;
      return true;
    }
    clear_rows(5, 5);
  }
}

}  // namespace

void create_base_files() {
  help_index = help_single_value;
  if (!ask_decimals()) {
    help_index = 0;
    return;
  }
  help_index = 0;
  if (!edit_directories(8, 1)) return;
  form_article_paths();
  if (!run_with_retry(make_data_directory)) return;
  // Every missing file is created and every existing one left untouched, so that a shop that
  // lost one of them gets it back; the files made are listed.
  char made[message_buffer_size] = "Angelegt:";
  bool any = false, given_up = false;
  for (const BaseFile& file : base_files) {
    Creation result = create_base_file(file);
    if (result == Creation::given_up) {
      given_up = true;
      break;
    }
    if (result != Creation::made) continue;
    std::size_t length = std::strlen(made);
    std::snprintf(made + length, sizeof made - length, "%s %s", any ? "," : "", file.name);
    any = true;
  }
  // Each creation returned with its file and its directory entry on the device, or reported
  // that they are not, so nothing is left to make sure of afterwards.
  if (any)
    show_message(made);
  else if (!given_up)
    show_message("Alle Grund-Dateien sind schon vorhanden");
}

}  // namespace kasse::belvinan
