#include "config/configuration.h"

#include <cstdio>

void reset_configuration() {
  path_settings = PathSettings{};
  shop_settings = ShopSettings{};
  std::snprintf(default_sale_sequence, sizeof default_sale_sequence, "%s", "1111100000");
  vat_table = VatTable{};
  printer_record = DeviceRecord{};
  article_index_path[0] = '\0';
  article_data_path[0] = '\0';
  fill_screen_record();
  select_screen_record();
}
