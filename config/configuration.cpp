/*
 * Puts the global configuration records back to their start state in memory, reading no
 * configuration file.
 */
#include "config/configuration.h"

#include "config/config_files.h"
#include "toolkit/text.h"

namespace kasse::config {

using namespace toolkit;

void reset_configuration() {
  path_settings = PathSettings{};
  shop_settings = ShopSettings{};
  copy_cut(default_sale_sequence, "1111100000", sale_sequence_width);
  vat_table = VatTable{};
  printer_record = DeviceRecord{};
  article_index_path[0] = '\0';
  article_data_path[0] = '\0';
  fill_screen_record();
  // Copies the screen record into the current one, so the record must be built first.
  select_screen_record();
  forget_loaded_files();
}

}  // namespace kasse::config
