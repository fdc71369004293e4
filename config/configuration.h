// The four configuration files of the shop, and the start state of their records.
#pragma once

#include "config/device_record.h"
#include "config/path_settings.h"
#include "config/shop_settings.h"
#include "config/vat_table.h"

namespace kasse::config {

// Program start: every record cleared, the default sale sequence "1111100000", the screen
// record built, standard output the current stream.
void reset_configuration();

}  // namespace kasse::config
