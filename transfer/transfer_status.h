// The transfer's outcomes beside ok (Status::code()), numbered apart from the error table's and
// the journal's; the text names the day file (CP437).
#pragma once

#include "platform/status.h"

namespace kasse::vonrumo {

// The longest message and its terminator (a longer one is cut there).
inline constexpr int transfer_message_size = 240;

// A day file was refused (left untouched); the others went over.
inline constexpr int transfer_refused = 201;
// The journal or a day file write failed: stopped.
inline constexpr int transfer_failed = 202;
// A day file went over but needs a look: it is older than the journal, or positions of it are
// marked that the journal does not hold.
inline constexpr int transfer_noticed = 203;
// The shop number belongs to another installation in the journal: nothing was transferred.
inline constexpr int transfer_foreign_shop = 204;
// The evaluation's range holds more VAT rates than the report has keys.
inline constexpr int transfer_too_many_rates = 205;
// The export's file cannot be written.
inline constexpr int transfer_export_unwritten = 206;

// Whether a transfer stopped there (a failure, or the shop number of another installation),
// rather than going on past a refused or noticed day file.
inline bool transfer_stopped(const Status& status) {
  return status.code() == transfer_failed || status.code() == transfer_foreign_shop;
}

}  // namespace kasse::vonrumo
