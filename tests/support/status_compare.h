// The tests' and fuzz targets' comparison of a Status with the number it stands for in the
// error table, 0 for ok: EXPECT_EQ(load_vat_table(), error_read), `result != 0`.
#pragma once

#include "platform/status.h"

namespace kasse {
inline bool operator==(const Status& status, int code) { return status.code() == code; }
}  // namespace kasse
