#include "register/startup.h"

#include "config/configuration.h"
#include "platform/keyboard.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"

namespace kasse::rumo {

using namespace platform;
using namespace toolkit;
using namespace config;

int load_startup_configuration() {
  copy_cut(default_sale_sequence, "1111100000", sale_sequence_width);
  current_stream = OutputStream::screen;
  Status (*const loads[])() = {load_path_settings, load_shop_settings, load_vat_table,
                               load_device_record};
  // A file that loaded is not read again; only the failed one is retried.
  for (auto load : loads)
    if (!run_with_retry(load)) return keys::esc.ch;
  form_article_paths();
  return 0;
}

}  // namespace kasse::rumo
