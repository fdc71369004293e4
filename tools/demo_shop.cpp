// demo-shop-files SHOPDIR: lays out the base files of a demo shop through the programs' own create
// operations. SHOPDIR is the installation directory (drive C:) with its PARAM.SYS and the data
// directory it names. Files that are there already are left as they are; the tool can be run
// again at any time.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "config/configuration.h"
#include "platform/cp437.h"
#include "toolkit/menus.h"

namespace {

// Quantities without decimal places, as most shops sell them.
constexpr int demo_quantity_decimals = 0;

int failures = 0;

// Reports the result of one create operation; an existing file is no failure.
void report(const char* name, int result) {
  if (result == 0) {
    std::printf("%s angelegt\n", name);
  } else if (result == error_exists) {
    std::printf("%s ist schon vorhanden\n", name);
  } else {
    std::fprintf(stderr, "%s\n", cp437_to_utf8(message_buffer).c_str());
    ++failures;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SHOPDIR\n", argv[0]);
    return 2;
  }
  if (::chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  install_menu_texts();
  reset_configuration();
  if (load_path_settings() != 0) {
    std::fprintf(stderr, "%s\n", cp437_to_utf8(message_buffer).c_str());
    return 1;
  }

  report(shop_settings_name, create_shop_settings(demo_quantity_decimals));
  report(vat_table_name, create_vat_table());
  report(device_record_name, create_device_record());

  // The article files DATEN.SCH and DATEN.DAT with the demo articles go here, through the
  // create operations of articles/ on article_index_path and article_data_path.
  form_article_paths();

  return failures == 0 ? 0 : 1;
}
