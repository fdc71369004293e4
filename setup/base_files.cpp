#include "setup/base_files.h"

#include <cstdlib>

#include "articles/article_files.h"
#include "config/device_record.h"
#include "config/path_settings.h"
#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "platform/files.h"
#include "setup/directories.h"
#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

namespace {

inline constexpr int decimals_max = 3;
inline constexpr int decimals_input_column = 48;
inline constexpr int decimals_type = field_digits;

// The number of decimal places of quantities, as confirmed for BELVIN.SYS.
int quantity_decimals = 0;

int create_index_file() { return create_article_index(article_index_path); }
int create_data_file() { return create_article_data(article_data_path); }
int create_settings_file() { return create_shop_settings(quantity_decimals); }

// The base files in the order of their creation.
int (*const creations[])() = {create_index_file, create_data_file, create_device_record,
                              create_vat_table, create_settings_file};

// Asks for the decimal places until the user confirms them; false after ESC.
bool ask_decimals() {
  for (;;) {
    set_shared_field("Anzahl der Nachkomma-Stellen bei Menge ", "0", 3, 1, decimals_input_column,
                     1, decimals_type);
    if (input_in_range(shared_field, 0, decimals_max) == input_escape) return false;
    int decimals = std::atoi(shared_field.text);  // an empty input counts as 0
    if (ask_input_correct(5, 1, choice_yes, finish_keep) == choice_yes) {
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
  // An existing file stops the creation: the user ends it with ESC, the files created so far
  // remain.
  // Each creation returns with its file and its directory entry on the device, or reports
  // that they are not, so nothing is left to make sure of afterwards.
  for (int (*create)() : creations)
    if (!run_with_retry(create)) break;
}
