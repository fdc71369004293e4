#include "register/startup.h"

#include <cstdio>

#include "config/configuration.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

int load_startup_configuration() {
  std::snprintf(default_sale_sequence, sizeof default_sale_sequence, "%s", "1111100000");
  current_stream = OutputStream::screen;
  int (*const loads[])() = {load_path_settings, load_shop_settings, load_vat_table,
                            load_device_record};
  for (auto load : loads) {
    // A file that loaded is not read again; only the failed one is retried.
    while (load() != 0) {
      ask_retry(message_buffer);
      if (key_char == 27) return 27;
    }
  }
  form_article_paths();
  return 0;
}
